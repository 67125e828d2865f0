#include "mac/windows/LDragDrop.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "library/core/LCFString.h"
#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "library/core/LSandboxBookmarks.h"
#include "library/core/LSettings.h"
#include "library/core/LVector.h"
#include "mac/dialogs/LAlertChoice.h"
#include "mac/windows/LClipboard.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/menus/LToolBar.h"
#include "platform/windows/PDragging.h"
#include "platform/windows/PPasteboard.h"
#include "platform/core/PURL.h"
#include "platform/windows/PView.h"

const char* const kLDragTypePromiseItem = "com.apple.UXCollectionView.draggingitem";

// --- Format ids -------------------------------------------------------------------------------

namespace {

struct LDragFormatRegistry {
    LStringListTemplate<char> names;
    LVector<unsigned> ids;
    unsigned next = 1; // idDragSourceAutoValue
};

LDragFormatRegistry& LDragFormats()
{
    static LDragFormatRegistry* registry = new LDragFormatRegistry;
    return *registry;
}

} // namespace

unsigned GetDragFormatIdFromString(const char* type)
{
    if (!type)
        return 0;
    LDragFormatRegistry& r = LDragFormats();
    const int64_t found = r.names.Find(type);
    if (found >= 0)
        return r.ids[static_cast<uint64_t>(found)];
    if (!r.names.Add(type))
        return 0;
    if (!r.ids.Add(r.next)) {
        r.names.Clear(); // keep the two lists in step
        r.ids.SetCount(0);
        return 0;
    }
    return r.next++;
}

const char* GetStringFromDragFormatId(unsigned id)
{
    if (id == 0)
        return "";
    LDragFormatRegistry& r = LDragFormats();
    if (id == kLDragFormatFiles) {
        const int64_t found = r.names.Find(kPPasteboardTypeFileURL);
        if (found >= 0)
            r.ids[static_cast<uint64_t>(found)] = kLDragFormatFiles;
        else if (r.names.Add(kPPasteboardTypeFileURL) && !r.ids.Add(kLDragFormatFiles))
            r.names.Clear(), r.ids.SetCount(0);
        return kPPasteboardTypeFileURL;
    }
    for (uint64_t i = 0; i < r.ids.GetCount(); ++i)
        if (r.ids[i] == id)
            return r.names[i];
    return "";
}

void LDragFormatRegistryReset()
{
    LDragFormatRegistry& r = LDragFormats();
    r.names.Clear();
    r.ids.SetCount(0);
    r.next = 1;
}

// --- Reading dragged items -------------------------------------------------------------------

namespace {

// The path of an item's file URL; false when the item has none, the URL
// is not a file URL or the path would not fit.
bool LDragItemFilePath(const PPasteboard* pasteboard, PPasteboard::ItemID item, char* out, PRef<PURL>* urlOut)
{
    out[0] = 0;
    size_t length = 0;
    const unsigned char* bytes = pasteboard->GetItemFlavorData(item, kPPasteboardTypeFileURL, &length);
    if (!bytes || length == 0 || length > 16384)
        return false;
    LStringLongTemplate<char> text;
    text.Append(reinterpret_cast<const char*>(bytes), length);
    PRef<PURL> url = PURLCreateWithString(text.GetString());
    if (!url)
        return false;
    const char* path = PURLGetPath(url.Get());
    const size_t n = std::strlen(path);
    // A path cut short would name another file.
    if (n == 0 || n > 259)
        return false;
    std::memcpy(out, path, n + 1);
    if (urlOut)
        *urlOut = url;
    return true;
}

bool LDragItemHasType(const PPasteboard* pasteboard, PPasteboard::ItemID item, const char* type)
{
    const size_t n = pasteboard->GetItemFlavorCount(item);
    for (size_t i = 0; i < n; ++i) {
        const char* t = pasteboard->GetItemFlavorType(item, i);
        if (t && std::strcmp(t, type) == 0)
            return true;
    }
    return false;
}

} // namespace

// --- Routing ------------------------------------------------------------------------------------

void LCocoaViewBase::SetDragDropHandler(LDragDropHandler* handler)
{
    m_dragDropHandler = handler;
    if (!handler)
        UnregisterDraggedTypes();
    else {
        const char* const types[] = {kPPasteboardTypeFileURL, kPPasteboardTypePromisedFileURL};
        RegisterForDraggedTypes(types, sizeof types / sizeof types[0]);
    }
}

unsigned LCocoaViewBase::DraggingSourceOperationMask() const
{
    return GetDragSource() ? (PDragOperationCopy | PDragOperationMove) : PDragOperationNone;
}

bool LCocoaViewBase::DropTargetTakes(PDraggingInfo* info) const
{
    return m_dropTarget && info && (info->HasLocalSource() || m_dropTarget->GetOwnFormat() == kLDragFormatFiles);
}

unsigned LCocoaViewBase::DraggingEntered(PDraggingInfo* info)
{
    if (DropTargetTakes(info))
        return m_dropTarget->EvDraggingEntered(info, this) ? PDragOperationCopy : PDragOperationNone;
    return m_dragDropHandler ? PDragOperationCopy : PDragOperationNone;
}

unsigned LCocoaViewBase::DraggingUpdated(PDraggingInfo* info)
{
    if (DropTargetTakes(info)) {
        m_dropTarget->EvDragMove(m_dropTarget->GetWindowMousePosition(info));
        return PDragOperationCopy;
    }
    return m_dragDropHandler ? PDragOperationCopy : PDragOperationNone;
}

void LCocoaViewBase::DraggingExited(PDraggingInfo* info)
{
    if (!DropTargetTakes(info))
        return;
    m_dropTarget->EvDragLeave();
    m_dropTarget->EvDraggingEnded();
}

void LCocoaViewBase::DraggingEnded(PDraggingInfo* info)
{
    if (DropTargetTakes(info))
        m_dropTarget->EvDraggingEnded();
}

bool LCocoaViewBase::PrepareForDragOperation(PDraggingInfo* info)
{
    return m_dragDropHandler || DropTargetTakes(info);
}

bool LCocoaViewBase::PerformDragOperation(PDraggingInfo* info)
{
    if (DropTargetTakes(info))
        return m_dropTarget->EvPerformDragOperation(info, this);
    if (!m_dragDropHandler)
        return false;
    LDroppedFileData data;
    data.info = info;
    data.view = this;
    m_dragDropHandler->EvDropFiles(data);
    return true;
}

// --- LDragDropHandler ---------------------------------------------------------------------------

void LDragDropHandler::DragDropInit(LWindow& window)
{
    if (auto* view = dynamic_cast<LCocoaViewBase*>(window.GetRootView()))
        view->SetDragDropHandler(this);
}

void LDragDropHandler::DragDropDestroy(LWindow& window)
{
    if (auto* view = dynamic_cast<LCocoaViewBase*>(window.GetRootView()))
        view->SetDragDropHandler(nullptr);
}

// --- LDroppedFilesIterator ------------------------------------------------------------------------

LDroppedFilesIterator::LDroppedFilesIterator(const LDroppedFileData& data, bool) : m_data(&data)
{
    PPasteboard* pasteboard = data.info ? data.info->GetDraggingPasteboard() : nullptr;
    const size_t count = pasteboard ? pasteboard->GetItemCount() : 0;
    for (size_t index = 1; index <= count; ++index) {
        const PPasteboard::ItemID item = pasteboard->GetItemIdentifier(index);
        if (LDragItemHasType(pasteboard, item, kPPasteboardTypePromisedFileURL)) {
            if (LMacPasteBoardGetPromisedFilePaths(data.info, data.view, true, m_paths) != 0)
                m_paths.Clear();
            break;
        }
        char path[260];
        PRef<PURL> url;
        if (!LDragItemFilePath(pasteboard, item, path, &url))
            continue;
        if (!m_paths.Add(path))
            break;
        if (LSandboxBookmarkManager::pInstance)
            LSandboxBookmarkManager::pInstance->InstanceAddFilePath(path, url.Get(), false, false, nullptr);
    }
    if (m_paths.GetCount() > 0) {
        m_position = 1;
        std::snprintf(m_path, sizeof m_path, "%s", m_paths[0]);
    }
}

void LDroppedFilesIterator::Next()
{
    ++m_position;
    if (HasPath())
        std::snprintf(m_path, sizeof m_path, "%s", m_paths[m_position - 1]);
    else
        m_path[0] = 0;
}

// --- Drop data ----------------------------------------------------------------------------------

LDropDataFilePathList::~LDropDataFilePathList()
{
    while (m_first) {
        LStringListableTemplate<char>* next = m_first->next;
        delete m_first;
        m_first = next;
    }
}

void LDropDataFilePathList::Add(const char* path)
{
    auto* node = new LStringListableTemplate<char>(path);
    if (m_last)
        m_last->next = node;
    else
        m_first = node;
    m_last = node;
    ++m_count;
}

// --- LDropTarget --------------------------------------------------------------------------------

LDropTarget::~LDropTarget()
{
    if (m_dragPasteboard)
        m_dragPasteboard->Release();
}

PPoint LDropTarget::GetWindowMousePosition(PDraggingInfo* info) const
{
    if (!m_window || !info)
        return PPointMake(0, 0);
    PView* root = m_window->GetRootView();
    PPoint p = info->GetDraggingLocation();
    if (root)
        p = root->ConvertPointFromView(p, nullptr);
    const double scale = m_window->GetBackingScaleFactor();
    if (scale > 1) {
        p.x *= scale;
        p.y *= scale;
    }
    if (m_window->IsRealWindow())
        p.y += LToolBar::GetToolBarHeight(root);
    return PPointMake(static_cast<double>(static_cast<int>(p.x)), static_cast<double>(static_cast<int>(p.y)));
}

bool LDropTarget::GetItemFromPasteboard()
{
    m_acceptedFormat = 0;
    m_acceptedItem = 0;
    if (!m_dragPasteboard)
        return false;
    m_dragPasteboard->Synchronize();
    const size_t count = m_dragPasteboard->GetItemCount();
    for (size_t index = 1; index <= count; ++index) {
        const PPasteboard::ItemID item = m_dragPasteboard->GetItemIdentifier(index);
        if (item == 0)
            return false;
        const size_t flavors = m_dragPasteboard->GetItemFlavorCount(item);
        for (size_t i = 0; i < flavors; ++i) {
            const char* type = m_dragPasteboard->GetItemFlavorType(item, i);
            if (!type)
                return false;
            char name[260];
            utf8strlcpy(name, type, sizeof name);
            const unsigned id = GetDragFormatIdFromString(name);
            if (id != 0 && IsDropFormatAccepted(id)) {
                m_acceptedFormat = id;
                m_acceptedItem = static_cast<unsigned long>(index);
                return true;
            }
        }
    }
    return false;
}

bool LDropTarget::EvDraggingEntered(PDraggingInfo* info, PView* view)
{
    PView* root = m_window ? m_window->GetRootView() : nullptr;
    if (!info || !root || !root->IsInHierarchy() || m_window->IsClosing())
        return false;
    if (!m_dragPasteboard) {
        m_dragPasteboard = info->GetDraggingPasteboard();
        if (!m_dragPasteboard)
            return false;
        m_dragPasteboard->Retain();
    }
    if (!GetItemFromPasteboard()) {
        if (LMacPasteBoardGetPromisedFilePaths(info, root, true, m_promised) != 0) {
            m_promised.Clear();
            return false;
        }
        m_acceptedFormat = kLDragFormatFiles;
    }
    if (!IsDropFormatAccepted(m_acceptedFormat))
        return false;
    EvDragEnter(GetWindowMousePosition(info));
    return true;
}

bool LDropTarget::EvPerformDragOperation(PDraggingInfo* info, PView* view)
{
    LDropData* data = nullptr;
    if (m_acceptedFormat != kLDragFormatFiles) {
        if (!m_dragPasteboard)
            return false;
        m_dragPasteboard->Synchronize();
        const char* name = GetStringFromDragFormatId(m_acceptedFormat);
        if (!name || !*name)
            return false;
        LMacPasteBoard board;
        board.SetPasteBoard(m_dragPasteboard);
        LCFString type(name);
        const unsigned char* bytes = nullptr;
        unsigned long length = 0;
        if (!board.PasteAppleFormat(m_acceptedItem, type, bytes, length, false) || !bytes)
            return false;
        unsigned char* copy = new (std::nothrow) unsigned char[length ? length : 1];
        if (!copy)
            return false;
        if (length)
            std::memcpy(copy, bytes, length);
        data = new LDropDataByteArray(copy, length);
    } else if (m_promised.GetCount() > 0) {
        LVector<const char*> sorted;
        for (uint64_t i = 0; i < m_promised.GetCount(); ++i) {
            const char* path = m_promised[i];
            if (!sorted.Add(path))
                return false;
            uint64_t at = sorted.GetCount() - 1;
            for (; at > 0 && strcasecmp(sorted[at - 1], path) > 0; --at)
                sorted[at] = sorted[at - 1];
            sorted[at] = path;
        }
        auto* list = new LDropDataFilePathList;
        for (const char* path : sorted)
            list->Add(path);
        data = list;
    } else {
        auto* list = new LDropDataFilePathList;
        PPasteboard* pasteboard = info ? info->GetDraggingPasteboard() : nullptr;
        const size_t count = pasteboard ? pasteboard->GetItemCount() : 0;
        for (size_t index = 1; index <= count; ++index) {
            char path[260];
            if (LDragItemFilePath(pasteboard, pasteboard->GetItemIdentifier(index), path, nullptr))
                list->Add(path);
        }
        data = list;
    }
    EvDrop(m_acceptedFormat, data, GetWindowMousePosition(info));
    delete data;
    return true;
}

void LDropTarget::EvDraggingEnded()
{
    if (m_dragPasteboard)
        m_dragPasteboard->Release();
    m_dragPasteboard = nullptr;
    m_acceptedFormat = 0;
    m_acceptedItem = 0;
    m_promised.Clear();
}

// --- LDragSourceDataProvider ----------------------------------------------------------------------

LDragSourceDataProvider::LDragSourceDataProvider(const void* data, unsigned long length)
{
    if (!data || length == 0)
        return;
    m_dragData = new (std::nothrow) unsigned char[length];
    if (!m_dragData)
        return;
    std::memcpy(m_dragData, data, length);
    m_length = length;
}

LDragSourceDataProvider::~LDragSourceDataProvider() { delete[] m_dragData; }

bool LDragSourceDataProvider::ProvideDataForType(PPasteboard* pasteboard, uintptr_t item, const char* type)
{
    return PPasteboardPutItemFlavor(pasteboard, item, type, m_dragData, m_length);
}
