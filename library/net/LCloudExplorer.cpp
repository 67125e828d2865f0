/*
 * Shows a cloud service's folders as a tree beside the files of the selected folder, and builds a
 * download and an upload dialog on that browser. A new tree selection runs CmFolderListSelChange,
 * which turns the node into a path, lets UpdateList fetch the entries into fileList and has
 * FillListView bring tree and list into line with them. Rows and tree nodes carry entry IDs
 * instead of pointers, because each fetch replaces fileList. The tree knows only folders that a
 * listing has returned, so a start path is opened level by level once the window is ready.
 */
#include "library/net/LCloudExplorer.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/core/LVector.h"
#include "library/views/LGUILayoutBuilders.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/windows/LKey.h"
#include "mac/dialogs/LProgressDialog.h"
#include "mac/controls/LTextControls.h"
#include "mac/menus/LToolBar.h"
#include "mac/controls/LTreeView.h"
#include "platform/windows/PView.h"

namespace {

const char kRetrievingTitle[] = "Retrieving file information...";

const LVColDynamicGlobal kFileColumns[] = {
    {"File Name", 50, 0, 0},
    {"Size", 20, 1, 1},
    {nullptr, 0, 0, 0},
};

// A bounded copy that never leaves half a character behind.
void CopyText(char* out, const char* in, size_t size)
{
    // size counts the terminator and must be at least 1; a null source gives the empty text. A
    // non-zero in[n] after the first loop means the text was cut. With size 4 and "ab" followed by
    // a two-byte character, n stops at 3 on the continuation byte and steps back to 2, leaving
    // "ab".
    size_t n = 0;
    if (in)
        while (in[n] && n + 1 < size)
            ++n;
    if (in && in[n])
        while (n > 0 && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80)
            --n;
    if (n)
        std::memcpy(out, in, n);
    out[n] = 0;
}

bool EqualIgnoringCase(const char* a, const char* b)
{
    // Folds ASCII letters only; other bytes must match exactly. The end of one text differs from
    // any further byte of the other, so neither is read past its terminator.
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

using Table = LGUILayoutTableTemplate<LWindow>;
using Control = LGUILayoutControlTemplate<LWindow>;

LGUILayoutAttributes Attributes(int minWidth, int minHeight, int weightX, int weightY)
{
    LGUILayoutAttributes a;
    a.minWidth = minWidth;
    a.minHeight = minHeight;
    a.weightX = weightX;
    a.weightY = weightY;
    return a;
}

} // namespace

// --- The browser ---

LCloudExplorer::LCloudExplorer(LCloud& cloud, const char* caption, const char* startPath)
    : pCloud(&cloud), pszCaption(caption), bHideFiles(false), pWalkProgress(nullptr), dWalkSteps(0), dWalkDone(0)
{
    // The start path is copied, and a null one means the root. The caption is kept as a pointer,
    // so the caller's text must live until InitBrowser has used it.
    szFolderPath[0] = 0;
    CopyText(szStartPath, startPath ? startPath : "/", sizeof szStartPath);
}

LCloudExplorer::~LCloudExplorer() = default;

bool LCloudExplorer::Open(PView* parent, const char* settingsName)
{
    return LResizableDialog::Open(parent, settingsName, 100, 25, 85, 25, 0, 0);
}

void LCloudExplorer::InitDialog()
{
    // Without it the window shows through where no control lies.
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    // Controls are made first, then the layout that refers to them by ID. The download and upload
    // dialogs have their own InitDialog, which does its extra work between or after the same two
    // steps.
    InitBrowser();
    SetupResponsiveLayout();
}

void LCloudExplorer::InitBrowser()
{
    CoolButtonContainerInit(*this);
    if (pszCaption)
        SetCaption(pszCaption);

    LTreeFlags treeFlags;
    treeFlags.nFlags = 6;
    AddTreeView(kFolderTreeId, treeFlags);
    TVInit(kFolderTreeId);
    static const unsigned treeImages[] = {kTreeImages, 0};
    TVSetImages(kFolderTreeId, treeImages);
    HandleTVSelChange(kFolderTreeId, kCmFolderListSelChange);

    LListFlags listFlags;
    // Asked for before AddList, which takes the flags as it makes the control. The download dialog
    // has its own version, for selecting several files.
    FileListFlagsSet(listFlags);
    AddList(kFileListId, listFlags);
    if (PView* list = GetControlHandle(kFileListId))
        list->SetToolTip("Files already on Cloud");
    LVInit(kFileListId, kFileColumns);
    LVSetColumnName(kFileListId, 1, "Size");
    LVSorterInit(*this, kFileListId);
    static const unsigned listImages[] = {kListImages, 0};
    LVSetImages(kFileListId, listImages);
    HandleLVDoubleClick(kFileListId, kCmFileListDoubleClick);
    HandleLVSelChange(kFileListId, kCmFileListSelChange);

    AddHLine(kRuleId);
    AddOkCancel("Load File");
}

void LCloudExplorer::FileListFlagsSet(LListFlags& flags)
{
    flags.bSingleSelection = 1;
}

// Starts the root table and adds the rule and the row with tree and file list, but leaves the
// table open. The upload dialog puts its fields in at this point; FinishResponsiveLayout has to
// follow, as it adds the buttons and ends the table.
void LCloudExplorer::SetupBrowserLayout()
{
    LGUILayoutRootTableTemplate<LWindow>& root = GetRootTable();
    root.Clear();
    root.StartTable(*this);
    root.AddRowControl(kRuleId, Attributes(0, RoundCharHeight(1), 100, 0));

    auto* browser = new (std::nothrow) Table(this);
    // Without memory the browser row is left out, and FinishResponsiveLayout still adds the
    // buttons and closes the root table.
    if (!browser)
        return;
    browser->attributes = Attributes(0, 0, 100, 100);
    browser->StartTable(*this);
    browser->StartRow();
    browser->AddCell(new (std::nothrow) Control(kFolderTreeId, Attributes(0, 0, 60, 100)));
    browser->AddCell(new (std::nothrow) Control(kFileListId, Attributes(0, 0, 100, 100)));
    browser->EndTable(*this);
    browser->SetColumnVisibleBreakpoint(0, 0.6);
    root.StartRow();
    root.AddCell(browser);
    root.EndRow();
}

void LCloudExplorer::FinishResponsiveLayout()
{
    LGUILayoutRootTableTemplate<LWindow>& root = GetRootTable();
    root.AddOkCancelHelpSpecial(true, true, false, 0, -1, -1, -1);
    root.EndTable(*this);
    if (IsReadyToCallLayoutControls()) {
        int w = 0, h = 0;
        GetClientSize(w, h);
        LayoutControls(w, h);
    }
}

void LCloudExplorer::SetupResponsiveLayout()
{
    SetupBrowserLayout();
    FinishResponsiveLayout();
}

bool LCloudExplorer::LayoutControls(int w, int h)
{
    // The content starts below the toolbar. In a window lower than the toolbar the height is held
    // at 0: h 30 with top 40 gives 0, not -10.
    const int top = LToolBar::GetToolBarHeight(m_rootView);
    LResizableDialog::LayoutControls(0, top, w, h - top > 0 ? h - top : 0);
    return true;
}

void LCloudExplorer::EvWindowReady()
{
    LResizableDialog::EvWindowReady();
    TVClear(kFolderTreeId);
    // CmStartPathApply returns at once if the tree has no root, so the root item has to be there
    // before its command is posted.
    TVAddItemFirst(kFolderTreeId, "/", 0, 0, nullptr);
    LVSorterSort();
    PostCommand(kCmStartPathApply);
}

void LCloudExplorer::DestroyDialog()
{
    // The window size is stored before the base class takes the dialog down, and only if the
    // dialog was opened with a settings name.
    DestroyKeyHandler();
    ResizableHandlerSet(nullptr);
    if (m_settingsName)
        WindowSizeSettingsStore(m_settingsName);
    LResizableDialog::DestroyDialog();
}

void LCloudExplorer::Command(int id, int extra)
{
    switch (id) {
    case kCmFileListDoubleClick:
        CmFileListDoubleClick();
        break;
    case kCmFolderListSelChange:
        CmFolderListSelChange();
        break;
    case kCmStartPathApply:
        CmStartPathApply();
        break;
    default:
        LResizableDialog::Command(id, extra);
        break;
    }
}

LCloudFile* LCloudExplorer::FindEntry(uint64_t id) const
{
    // ID 0 matches nothing. Since the running number moves on with each entry made, an ID kept
    // from an earlier listing finds no entry here instead of a wrong one.
    for (LCloudFile* e = fileList.GetHead(); e; e = e->next)
        if (e->uID != 0 && uint64_t(e->uID) == id)
            return e;
    return nullptr;
}

LCloudFile* LCloudExplorer::SelectedFileGet()
{
    // With several rows selected this is the first of them; without a selection the result is
    // null. The entry belongs to fileList, so the pointer must not be kept across the next
    // UpdateList.
    const int row = LVGetFirstSel(kFileListId);
    if (row < 0)
        return nullptr;
    return FindEntry(LVGetItemData(kFileListId, row));
}

void LCloudExplorer::SelectFolderItem(PTreeNode* item)
{
    if (!item)
        return;
    // A listing normally follows from a change of selection. For the item already selected nothing
    // changes, so the handler is called directly and the folder is still fetched.
    if (TVGetSel(kFolderTreeId) == item)
        CmFolderListSelChange();
    else
        TVSelectItem(kFolderTreeId, item);
}

void LCloudExplorer::CmStartPathApply()
{
    PTreeNode* node = TVGetRoot(kFolderTreeId);
    if (!node)
        return;
    // The root needs no walk. pWalkProgress stays null here, so UpdateList shows a progress window
    // of its own.
    if (std::strcmp(szStartPath, "/") == 0) {
        SelectFolderItem(node);
        if (TVHasChildren(kFolderTreeId, node))
            TVExpand(kFolderTreeId, node);
        return;
    }

    LProcessDialogRunInterface progress(kRetrievingTitle, m_rootView);
    // One progress window serves the whole walk. The member points to a local object, so each way
    // out from here on must pass the reset at the end. bHideFiles keeps the files of the folders
    // passed on the way out of the list.
    pWalkProgress = &progress;
    bHideFiles = true;
    // One step for the root and one for each slash: "/a/b" gives 3, for the listings of the root,
    // a and b.
    dWalkSteps = 1;
    for (const char* p = szStartPath; *p; ++p)
        dWalkSteps += *p == '/';
    dWalkDone = 0;

    // The root is listed first, because its folders must be in the tree before the first part of
    // the path can be matched against them.
    SelectFolderItem(node);
    const char* p = szStartPath;
    if (*p == '/')
        ++p;
    while (*p && !progress.IsToStop()) {
        char part[kLCloudPathSize];
        size_t n = 0;
        while (p[n] && p[n] != '/')
            ++n;
        // CopyText counts the terminator, so n + 1 copies n bytes: for "docs/a", n is 4 and part
        // becomes "docs". Afterwards p passes the part and the slashes behind it, so *p is 0
        // exactly when this was the last part.
        CopyText(part, p, n + 1 < sizeof part ? n + 1 : sizeof part);
        p += n;
        while (*p == '/')
            ++p;
        // Comes up when the path starts with two slashes: n is 0, and the loop above has already
        // moved p on, so the walk still advances.
        if (!part[0])
            continue;
        PTreeNode* match = nullptr;
        char text[kLCloudPathSize];
        bool stopped = false;
        for (PTreeNode* child = TVGetFirstChild(kFolderTreeId, node); child;
             child = TVGetNextChild(kFolderTreeId, child)) {
            if (progress.IsToStop()) {
                stopped = true;
                break;
            }
            // The comparison is exact, so a part that differs from the folder's name in case is
            // not found.
            if (std::strcmp(TVGetText(kFolderTreeId, child, text), part) == 0) {
                match = child;
                break;
            }
        }
        if (stopped)
            break;
        if (!match) {
            // The deepest folder found is shown with its files.
            bHideFiles = false;
            SelectFolderItem(node);
            break;
        }
        // Must come before the selection, since selecting the folder is what fills the file list,
        // and the last folder should show its files.
        if (!*p)
            bHideFiles = false;
        SelectFolderItem(match);
        node = match;
    }

    if (TVHasChildren(kFolderTreeId, node))
        TVExpand(kFolderTreeId, node);
    // From here on a selection shows its files and opens its own progress window. pWalkProgress
    // has to be cleared before the local object it points to goes out of scope.
    bHideFiles = false;
    pWalkProgress = nullptr;
    dWalkDone = 0;
}

void LCloudExplorer::CmFolderListSelChange()
{
    PTreeNode* root = TVGetRoot(kFolderTreeId);
    PTreeNode* item = TVGetSel(kFolderTreeId);
    // Collects the nodes from the selected one upwards, without the root, and is then read
    // backwards to build the path from the top. Selecting b inside a gives the chain b, a and the
    // path "/a/b".
    LVector<PTreeNode*> chain;
    for (PTreeNode* i = item; i && i != root; i = TVGetParent(kFolderTreeId, i))
        chain.Add(i);

    char path[kLCloudPathSize] = "/";
    // With an empty chain the path stays "/". Otherwise writing starts at 0, so the first folder's
    // separator replaces that slash instead of doubling it.
    size_t length = chain.GetCount() ? 0 : 1;
    bool fits = true;
    for (uint64_t k = chain.GetCount(); k-- > 0 && fits;) {
        char text[kLCloudPathSize];
        TVGetText(kFolderTreeId, chain[k], text);
        const size_t n = std::strlen(text);
        // Counts the separator and keeps a byte for the terminator. At length 250 a name of 8
        // bytes still fits (259), while one of 9 makes 260 and does not.
        if (length + 1 + n >= sizeof path) {
            fits = false;
            break;
        }
        path[length++] = '/';
        std::memcpy(path + length, text, n);
        length += n;
        path[length] = 0;
    }
    if (fits) {
        UpdateList(path);
    } else {
        // A folder deeper than a remote path can name lists nothing.
        fileList.Clear();
    }
    FillListView();
}

void LCloudExplorer::UpdateList(const char* folder)
{
    char target[kLCloudPathSize];
    CopyText(target, folder, sizeof target);
    fileList.Clear();

    // Shows the last part of the path as the status: "b" for "/a/b". The root has nothing behind
    // its slash, so there the whole path is shown.
    const char* status = target;
    for (const char* p = target; *p; ++p)
        if (*p == '/' || *p == '\\')
            status = p + 1;
    if (!*status)
        status = target;

    int result;
    if (pWalkProgress) {
        pWalkProgress->SetStatus(status, 0);
        // During a walk each listing gets an equal share of the one progress bar. With 3 steps and
        // 1 done, this listing starts at 1/3 and covers another 1/3. The test keeps the divisor
        // above 0.
        const double steps = dWalkSteps > 0 ? dWalkSteps : 1;
        LProcessInterfaceSubProcess share(*pWalkProgress, dWalkDone / steps, 1 / steps);
        result = pCloud->GetFileList(share, target, fileList);
        dWalkDone += 1;
    } else {
        LProcessDialogRunInterface progress(kRetrievingTitle, m_rootView);
        progress.SetStatus(status, 0);
        result = pCloud->GetFileList(progress, target, fileList);
    }
    // What a failed listing may have left half-filled is not shown.
    if (result != LProcessResultDone)
        fileList.Clear();
    // Set even when the listing failed, so it names the folder last asked for. The upload dialog
    // builds its result path from it.
    CopyText(szFolderPath, target, sizeof szFolderPath);
}

void LCloudExplorer::FillListView()
{
    LVClear(kFileListId);
    // The tree is adjusted, not rebuilt: children of the selected node that are still listed stay,
    // together with whatever was opened below them, and only the others go. An empty fileList, as
    // after a failed listing, therefore removes all children of the node.
    if (TVGetCount(kFolderTreeId) == 0)
        TVAddItemFirst(kFolderTreeId, "/", 0, 0, nullptr);
    PTreeNode* parent = TVGetSel(kFolderTreeId);
    if (!parent)
        parent = TVGetRoot(kFolderTreeId);

    char text[kLCloudPathSize];
    for (PTreeNode* child = TVGetFirstChild(kFolderTreeId, parent); child;) {
        // Fetched before the child may be deleted, since a deleted item can't be asked for its
        // neighbour.
        PTreeNode* next = TVGetNextChild(kFolderTreeId, child);
        TVGetText(kFolderTreeId, child, text);
        bool listed = false;
        // Matched by name, because the entries of a new listing have new IDs.
        for (LCloudFile* e = fileList.GetHead(); e && !listed; e = e->next)
            listed = e->bFolder && std::strcmp(e->szName, text) == 0;
        if (!listed)
            TVDeleteItem(kFolderTreeId, child);
        child = next;
    }

    for (LCloudFile* e = fileList.GetHead(); e; e = e->next) {
        if (e->bFolder) {
            PTreeNode* found = nullptr;
            for (PTreeNode* child = TVGetFirstChild(kFolderTreeId, parent); child && !found;
                 child = TVGetNextChild(kFolderTreeId, child))
                if (std::strcmp(TVGetText(kFolderTreeId, child, text), e->szName) == 0)
                    found = child;
            // A folder that stayed in the tree still carries the ID from an earlier listing, so it
            // is given the current one. A new folder gets its ID as it is added.
            if (found)
                TVSetUserData(kFolderTreeId, found, static_cast<unsigned long>(e->uID));
            else
                TVAddItemSorted(kFolderTreeId, e->szName, 0, static_cast<unsigned long>(e->uID), parent);
        } else if (!bHideFiles) {
            FillListViewItem(e->szName, *e);
        }
    }
    LVSelectNone(kFileListId);
}

// The row carries the entry's ID as its data, so SelectedFileGet can find the entry whatever place
// sorting gives the row.
void LCloudExplorer::FillListViewItem(char* name, LCloudFile& entry)
{
    const int row = LVAddString(kFileListId, name, 0, static_cast<unsigned long>(entry.uID), 0);
    if (row < 0)
        return;
    char size[64];
    // The division drops the remainder: 1536 bytes show as "1 kB" and 1023 as "0 kB".
    std::snprintf(size, sizeof size, "%llu kB", static_cast<unsigned long long>(entry.uSize / 1024));
    LVSetColumnString(kFileListId, row, 1, size);
}

void LCloudExplorer::CmFileListDoubleClick()
{
    LCloudFile* entry = SelectedFileGet();
    if (entry && !entry->bFolder)
        PostCommand(kCmOk);
}

// --- Download ---

LCloudExplorerDownload::~LCloudExplorerDownload()
{
    // The dialog owns the array that CmOk makes. LCloudExplorerDownloadFileIterator reads it
    // through the dialog, so an iterator must not be used after the dialog is gone.
    delete[] pSelectedIDs;
}

void LCloudExplorerDownload::InitDialog()
{
    InitBrowser();
    if (!pszCaption)
        SetCaption("Download File");
    // Replaces the text that InitBrowser gave the button, so it has to come after that call.
    SetButtonText(kCmOk, bMultiSelect ? "Load File(s)" : "Load File");
    SetupResponsiveLayout();
}

void LCloudExplorerDownload::FileListFlagsSet(LListFlags& flags)
{
    flags.bSingleSelection = bMultiSelect ? 0 : 1;
}

bool LCloudExplorerDownload::CmOk()
{
    // Drops the result of an earlier OK first, so that a second one neither leaks the array nor
    // adds to it. IDs are kept instead of pointers and are looked up again in fileList. With
    // nothing selected the method succeeds with a count of 0.
    delete[] pSelectedIDs;
    pSelectedIDs = nullptr;
    nSelectedCount = 0;
    const int count = LVGetSelCount(kFileListId);
    if (count > 0) {
        pSelectedIDs = new (std::nothrow) int[size_t(count)];
        if (!pSelectedIDs)
            return false;
        // The count was taken before the iteration, so the second test keeps the writes inside the
        // array should the iterator yield more rows. Skipped rows can leave nSelectedCount below
        // count.
        for (LVSelectedIterator it(*this, kFileListId); it.IsValid() && nSelectedCount < uint64_t(count);
             it.Next()) {
            const int row = it.GetListViewID();
            if (row >= 0)
                pSelectedIDs[nSelectedCount++] = int(LVGetItemData(kFileListId, row));
        }
    }
    return true;
}

void LCloudExplorerDownload::EnableControls()
{
    LCloudFile* entry = SelectedFileGet();
    EnableControl(kCmOk, entry && !entry->bFolder);
}

bool LCloudExplorerDownload::EvKeyDown(LKey key)
{
    // Command+A is taken only where several files may be selected; other keys go on to the command
    // mapping. The OK button is updated directly after the selection.
    if (bMultiSelect && key.GetValue() == (unsigned('A') | kLKeyCommand)) {
        LVSelectAll(kFileListId);
        EnableControls();
        return true;
    }
    return MapKeyToCommand(*this, key, nullptr, 0);
}

void LCloudExplorerDownloadFileIterator::IterateToSelected()
{
    // An index outside the recorded selection leaves pCurrent as it was. An index inside it whose
    // ID is no longer in fileList sets pCurrent to null, so a caller has to allow for that.
    if (!pDialog || nIndex < 0 || uint64_t(nIndex) >= pDialog->nSelectedCount || !pDialog->pSelectedIDs)
        return;
    const int id = pDialog->pSelectedIDs[nIndex];
    pCurrent = nullptr;
    for (LCloudFile* e = pDialog->fileList.GetHead(); e; e = e->next)
        if (e->uID == id) {
            pCurrent = e;
            break;
        }
}

// --- Upload ---

void LCloudExplorerUpload::InitDialog()
{
    InitBrowser();
    if (!pszCaption)
        SetCaption("Upload File");
    LInputFlags input;
    AddInput(kFileNameId, input);
    if (PView* view = GetControlHandle(kFileNameId))
        view->SetToolTip("Please specify a file name you want to upload.");
    AddPullDownList(kFileTypeId);
    LStaticFlags right;
    right.nAlign = 2;
    AddStatic(kFileNameLabelId, "File name:", right);
    AddStatic(kFileTypeLabelId, "Save as type:", right);
    SetupResponsiveLayout();
    SetButtonText(kCmOk, "Upload");

    if (ppszFileTypes)
        PDLFill(kFileTypeId, ppszFileTypes);
    HandlePDLSelChange(kFileTypeId, kCmFileTypeChange);
    char format[kLCloudPathSize];
    // CmOk stores the type of the last accepted upload under this key. Without a stored one the
    // first type in the list is selected.
    if (!LUserSettingGetString("Cloud", "FileFormat", "", format))
        format[0] = 0;
    if (format[0])
        PDLSetCurSel(kFileTypeId, format);
    else
        PDLSetCurSel(kFileTypeId, 0);
    SetFocus(kFileNameId);
    SetText(kFileNameId, pszFileName ? pszFileName : "");
}

void LCloudExplorerUpload::SetupResponsiveLayout()
{
    SetupBrowserLayout();
    LGUILayoutRootTableTemplate<LWindow>& root = GetRootTable();
    auto* fields = new (std::nothrow) Table(this);
    // If there is no memory for the fields table its row is left out, but the layout is still
    // finished below, since the root table is open.
    if (fields) {
        fields->attributes = Attributes(0, 0, 100, 100);
        fields->StartTable(*this);
        const int gapRow = RoundCharHeight(0.59f), gap = RoundCharWidth(1.25f);
        // Each pair is a label and its field. The loop puts a spacer row above each pair, and one
        // more follows after the last.
        const int rows[][2] = {{kFileNameLabelId, kFileNameId}, {kFileTypeLabelId, kFileTypeId}};
        for (int r = 0; r < 2; ++r) {
            fields->StartRow();
            fields->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, gapRow, 100, 0));
            fields->EndRow();
            fields->StartRow();
            fields->AddCell(LGUILayoutNewFixedSpacer<LWindow>(gap, 0, 0, 0));
            LGUILayoutAttributes label = Attributes(RoundCharWidth(16), RoundCharHeight(1.23f), 0, 0);
            label.alignX = 2;
            label.alignY = 1;
            fields->AddCell(new (std::nothrow) Control(rows[r][0], label));
            fields->AddCell(LGUILayoutNewFixedSpacer<LWindow>(gap, 0, 0, 0));
            fields->AddCell(new (std::nothrow) Control(rows[r][1], Attributes(0, RoundCharHeight(1.23f), 100, 0)));
            fields->AddCell(LGUILayoutNewFixedSpacer<LWindow>(gap, 0, 0, 0));
            fields->EndRow();
        }
        fields->StartRow();
        fields->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, gapRow, 100, 0));
        fields->EndRow();
        fields->EndTable(*this);
        root.StartRow();
        root.AddCell(fields);
        root.EndRow();
    }
    FinishResponsiveLayout();
}

bool LCloudExplorerUpload::LayoutControls(int w, int h)
{
    return LCloudExplorer::LayoutControls(w, h);
}

void LCloudExplorerUpload::Command(int id, int extra)
{
    if (id == kCmFileListSelChange)
        CmFileListClick();
    else if (id == kCmFileTypeChange)
        CmFileTypeChange();
    // Commands handled above are passed on as well, so the base dialog sees each of them. The base
    // may close the window while it runs a command, which is why the window is tested before the
    // focus is set.
    LCloudExplorer::Command(id, extra);
    // The listing's progress window took the focus from the name.
    if (id == kCmStartPathApply && IsWindowValid())
        SetFocus(kFileNameId);
}

// Gives the cleaned form of the typed name and writes it back into the field when cleaning changed
// it, so the user sees the name that will be used. If nothing usable is left, the field is
// emptied, the result is false and out is not written.
bool LCloudExplorerUpload::ParseFileName(char* out)
{
    char typed[kLCloudPathSize];
    if (!GetText(kFileNameId, typed, sizeof typed) || !typed[0])
        return false;
    char clean[kLCloudPathSize];
    const bool left = LFile::PreprocessName(typed, clean);
    if (!left)
        clean[0] = 0;
    if (std::strcmp(clean, typed) != 0)
        SetText(kFileNameId, clean);
    if (left)
        CopyText(out, clean, kLCloudPathSize);
    return left;
}

bool LCloudExplorerUpload::FormatIsValid(const char* extension) const
{
    if (!ppszFileTypes || !extension)
        return false;
    // The list ends with a null pointer. Without a list no extension is valid, so CmOk then
    // appends the text of the pull-down list to the name.
    for (const char* const* type = ppszFileTypes; *type; ++type)
        if (EqualIgnoringCase(*type, extension))
            return true;
    return false;
}

bool LCloudExplorerUpload::CmOk()
{
    char name[kLCloudPathSize];
    bool valid = ParseFileName(name);
    if (valid) {
        char extension[kLCloudPathSize];
        LFile::_GetFileExtensionFromPath(extension, name);
        // An extension counts only if it is one of the offered types, whatever its case. With
        // ".txt" offered, "notes.TXT" stays as it is and "notes.v2" becomes "notes.v2.txt". The
        // type is appended as it stands, so it has to bring its own dot.
        if (!extension[0] || !FormatIsValid(extension)) {
            char type[kLCloudPathSize];
            PDLGetText(kFileTypeId, type);
            // A name that the type no longer fits would lose its type.
            valid = std::strlen(name) + std::strlen(type) < sizeof name;
            if (valid)
                std::strcat(name, type);
        }
    }
    char path[kLCloudPathSize];
    if (valid) {
        const size_t folder = std::strlen(szFolderPath);
        const bool separator = folder > 0 && (szFolderPath[folder - 1] == '/' || szFolderPath[folder - 1] == '\\');
        // The length is checked before anything is copied, because strcpy and strcat have no
        // bound. "/docs" and "a.txt" need 5 + 1 + 5 = 11 bytes and the terminator; the root "/"
        // ends in a separator already and gives "/a.txt".
        valid = folder + (separator ? 0 : 1) + std::strlen(name) < sizeof path;
        if (valid) {
            std::strcpy(path, szFolderPath);
            if (!separator)
                std::strcat(path, "/");
            std::strcat(path, name);
            for (char* p = path; *p; ++p)
                if (*p == '\\')
                    *p = '/';
        }
    }
    if (!valid) {
        LAlert alert(m_rootView, "Please enter a valid name for the file you are saving.",
                     "No valid file name provided.");
        alert.SetButtonText(0, "OK");
        alert.Run();
        // Returns the user to the name field, and false tells the dialog that OK did not succeed.
        // Nothing has been written to pszResultPath or the settings by then.
        SetFocus(kFileNameId);
        return false;
    }
    // The caller's buffer must hold kLCloudPathSize bytes. path is filled only for a valid name,
    // which the return above makes sure of.
    if (pszResultPath)
        CopyText(pszResultPath, path, kLCloudPathSize);
    char type[kLCloudPathSize];
    PDLGetText(kFileTypeId, type);
    LUserSettingSetString("Cloud", "FileFormat", type);
    return true;
}

void LCloudExplorerUpload::EnableControls()
{
    // Any text enables the button; CmOk still has to check the name, since cleaning may leave
    // nothing of it.
    EnableControl(kCmOk, GetTextLength(kFileNameId) > 0);
}

void LCloudExplorerUpload::CmFileListDoubleClick()
{
    // The name must be in the field first, because the base method posts kCmOk and CmOk reads the
    // name from there.
    CmFileListClick();
    LCloudExplorer::CmFileListDoubleClick();
}

void LCloudExplorerUpload::CmFileListClick()
{
    LCloudFile* entry = SelectedFileGet();
    if (!entry || entry->bFolder)
        return;
    char name[kLCloudPathSize];
    // An entry's path can be empty, in which case its name is used.
    LFile::_GetFileNameFromPath(name, entry->szPath[0] ? entry->szPath : entry->szName);
    SetText(kFileNameId, name);
}

void LCloudExplorerUpload::CmFileTypeChange()
{
    char name[kLCloudPathSize];
    if (!ParseFileName(name))
        return;
    char extension[kLCloudPathSize];
    LFile::_GetFileExtensionFromPath(extension, name);
    // Only an extension from the offered types is replaced. With ".txt" and ".pdf" offered,
    // choosing ".pdf" turns "a.txt" into "a.pdf", but "a.v2" into "a.v2.pdf", as ".v2" counts as
    // part of the name.
    if (extension[0] && FormatIsValid(extension))
        name[std::strlen(name) - std::strlen(extension)] = 0;
    char type[kLCloudPathSize];
    PDLGetText(kFileTypeId, type);
    char result[kLCloudPathSize];
    const size_t n = std::strlen(name);
    CopyText(result, name, sizeof result);
    // Starts on the terminator of the first copy and gets the room that is left, so a long name
    // cuts the type short instead of running over the buffer.
    CopyText(result + n, type, sizeof result - n);
    SetText(kFileNameId, result);
}
