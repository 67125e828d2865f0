/*
 * Moves text, RTF and custom flavours between the program and the current backend's general
 * pasteboard, and tells a receiver when that pasteboard changes. Copying and pasting share one
 * LMacPasteBoard, which is pointed at the current pasteboard and synchronised on each access. A
 * copy clears the pasteboard once through an LClipboard object, then adds its flavours to item 1;
 * a paste searches the items in order for a flavour name and copies the bytes out.
 * LCocoaPasteBoard holds its own reference to the pasteboard and compares change counts, on mouse
 * presses or on a timer.
 */
#include "mac/windows/LClipboard.h"

#include <cstring>

#include "library/core/LCFString.h"
#include "library/core/LCharsets.h"
#include "library/core/LSystem.h"
#include "mac/dialogs/LAlertChoice.h"
#include "mac/windows/LMacWindowManager.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PPasteboard.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"

const char* const kLClipboardTypeUTF8Text = "public.utf8-plain-text";
const char* const kLClipboardTypeUTF16Text = "public.utf16-plain-text";
const char* const kLClipboardTypeLegacyText = "com.apple.traditional-mac-plain-text";
const char* const kLClipboardTypeRTF = "public.rtf";

namespace {

// Flavours match when their type names are the same.
bool LClipboardTypeConforms(const char* flavor, const char* wanted)
{
    return flavor && wanted && std::strcmp(flavor, wanted) == 0;
}

// The length of the bytes up to the first zero byte or their end.
unsigned long LClipboardBytesTextLength(const unsigned char* data, unsigned long length)
{
    // With length 0 the data pointer is never read, so it may be null.
    const void* zero = length ? std::memchr(data, 0, length) : nullptr;
    return zero ? static_cast<unsigned long>(static_cast<const unsigned char*>(zero) - data) : length;
}

} // namespace

// --- LMacPasteBoard -------------------------------------------------------------------

LMacPasteBoard::~LMacPasteBoard() { SetPasteBoard(nullptr); }

// Holds one reference to the pasteboard it points at; passing null gives that reference up, which
// is how the destructor uses it.
void LMacPasteBoard::SetPasteBoard(PPasteboard* pasteboard)
{
    if (pasteboard == m_pasteboard)
        return;
    if (pasteboard)
        pasteboard->Retain();
    if (m_pasteboard)
        m_pasteboard->Release();
    m_pasteboard = pasteboard;
}

bool LMacPasteBoard::CreateClipboardPasteBoard()
{
    // The old pasteboard is dropped first, so a failure below leaves none held instead of a stale
    // one.
    SetPasteBoard(nullptr);
    PPasteboard* pasteboard = PBackendGetGeneralPasteboard(PBackendGetCurrent());
    if (!pasteboard)
        return false;
    SetPasteBoard(pasteboard);
    m_itemId = 1;
    m_itemCount = static_cast<unsigned long>(PPasteboardGetItemCount(m_pasteboard));
    return m_pasteboard != nullptr;
}

// Stores the bytes as one flavour of the item m_itemId, so calls in a row with the same id
// describe one item in several formats. The result is the length stored, or 0 on failure; storing
// an empty flavour gives 0 as well.
unsigned long LMacPasteBoard::CopyAppleFormat(const LCFString& type, const unsigned char* data, unsigned long length)
{
    if (!m_pasteboard || !type.Get())
        return 0;
    LStringLongTemplate<char> name;
    type.GetString(name);
    // Null data is accepted only together with length 0.
    if (name.IsEmpty() || (length && !data))
        return 0;
    return m_pasteboard->PutItemFlavor(m_itemId, name.GetString(), data, length) ? length : 0;
}

// Looks in a single item, whose index counts from 1. With testOnly a matching type name is enough
// and data stays null; otherwise data points at the pasteboard's own bytes, which the caller must
// not free.
bool LMacPasteBoard::PasteAppleFormat(unsigned long index, const LCFString& type, const unsigned char*& data,
                                      unsigned long& length, bool testOnly)
{
    data = nullptr;
    length = 0;
    if (!m_pasteboard)
        return false;
    LStringLongTemplate<char> name;
    type.GetString(name);
    if (name.IsEmpty())
        return false;
    const PPasteboard::ItemID item = m_pasteboard->GetItemIdentifier(index);
    if (item == 0)
        return false;
    const size_t flavors = m_pasteboard->GetItemFlavorCount(item);
    for (size_t i = 0; i < flavors; ++i) {
        const char* flavor = m_pasteboard->GetItemFlavorType(item, i);
        if (!LClipboardTypeConforms(flavor, name.GetString()))
            continue;
        if (testOnly)
            return true;
        size_t n = 0;
        data = m_pasteboard->GetItemFlavorData(item, flavor, &n);
        length = static_cast<unsigned long>(n);
        // A matching flavour without data ends the search of this item; the overload below then
        // goes on to the next item.
        return data != nullptr;
    }
    return false;
}

// Takes the first item that offers the type and copies its bytes into out. A null out only asks
// whether the type is there, without fetching data.
bool LMacPasteBoard::PasteAppleFormat(const LCFString& type, LSizedArray<unsigned char>* out)
{
    if (!m_pasteboard)
        return false;
    const unsigned long count = static_cast<unsigned long>(m_pasteboard->GetItemCount());
    for (unsigned long index = 1; index <= count; ++index) {
        const unsigned char* data = nullptr;
        unsigned long length = 0;
        if (!PasteAppleFormat(index, type, data, length, out == nullptr))
            continue;
        if (!out)
            return true;
        // The array is enlarged only when its present size is too small. An empty flavour still
        // gets a capacity of 1, so that an array without a buffer has one afterwards.
        if (length > out->GetSize() || !out->Get()) {
            if (!out->SetArrayCapacity(length ? length : 1))
                return false;
        }
        if (length)
            std::memcpy(out->Get(), data, length);
        // Cuts a reused larger array to the data: an array of 10 bytes that receives a flavour of
        // 4 ends with size 4.
        out->SetSize(length);
        return true;
    }
    return false;
}

// --- The clipboard pasteboard -----------------------------------------------------------

namespace {
LMacPasteBoard* gClipboardPasteboard = nullptr;
} // namespace

// Returns the shared object, made on first use, or null when the current backend has no
// pasteboard. The caller doesn't own it.
LMacPasteBoard* LClipboardGetMacPasteBoard()
{
    if (!gClipboardPasteboard)
        gClipboardPasteboard = new LMacPasteBoard;
    // The system's clipboard is the current backend's; when another one
    // was installed since, the old pasteboard is no longer the clipboard.
    PPasteboard* current = PBackendGetGeneralPasteboard(PBackendGetCurrent());
    if (gClipboardPasteboard->GetPasteBoard() != current && !gClipboardPasteboard->CreateClipboardPasteBoard())
        return nullptr;
    // When neither side has a pasteboard, the two null pointers compare equal above and no
    // creation is tried, so this check is still needed.
    if (!gClipboardPasteboard->GetPasteBoard())
        return nullptr;
    gClipboardPasteboard->GetPasteBoard()->Synchronize();
    return gClipboardPasteboard;
}

PPasteboard* LClipboardGetOrCreatePasteboard()
{
    LMacPasteBoard* board = LClipboardGetMacPasteBoard();
    return board ? board->GetPasteBoard() : nullptr;
}

// --- LClipboard ---------------------------------------------------------------------------

void LClipboard::StartCopyOperation()
{
    // The flag makes the clearing happen once for each LClipboard object; a second clear would
    // discard the flavours already added. It is set only after a clear, so a call that found no
    // pasteboard can be repeated.
    if (m_started)
        return;
    LMacPasteBoard* board = LClipboardGetMacPasteBoard();
    if (!board)
        return;
    board->GetPasteBoard()->Clear();
    board->SetItemId(1);
    m_started = true;
}

// Replaces the clipboard's contents on the object's first copy; RenderCustomFormat alone adds to
// what is already there.
bool LClipboard::CopyCustomFormat(const unsigned char* data, unsigned long length, const char* type)
{
    StartCopyOperation();
    return RenderCustomFormat(data, length, type);
}

bool LClipboard::RenderCustomFormat(const unsigned char* data, unsigned long length, const char* type)
{
    if (!type)
        return false;
    LMacPasteBoard* board = LClipboardGetMacPasteBoard();
    if (board) {
        LCFString name(type);
        board->CopyAppleFormat(name, data, length);
    }
    // The result reports only that a type was given, not that the pasteboard took the data.
    return true;
}

bool LClipboard::HasAppleFormat(const LCFString& type)
{
    LMacPasteBoard* board = LClipboardGetMacPasteBoard();
    return board && board->PasteAppleFormat(type, nullptr);
}

bool LClipboard::HasCustomFormat(const char* type)
{
    LCFString name(type);
    if (!name.Get())
        return false;
    return HasAppleFormat(name);
}

// Goes by type names alone, so it can be true for an empty text, for which PasteText returns
// false.
bool LClipboard::HasText()
{
    return HasCustomFormat(kLClipboardTypeLegacyText) || HasCustomFormat(kLClipboardTypeUTF8Text) ||
           HasCustomFormat(kLClipboardTypeUTF16Text);
}

bool LClipboard::HasRTF() { return HasCustomFormat(kLClipboardTypeRTF); }

bool LClipboard::PasteCustomFormat(LSizedArray<unsigned char>& out, const char* type)
{
    LCFString name(type);
    if (!name.Get())
        return false;
    LMacPasteBoard* board = LClipboardGetMacPasteBoard();
    return board && board->PasteAppleFormat(name, &out);
}

namespace {

// The bytes of the flavour up to the first zero into the string; false
// when there is no such flavour or no memory for it.
bool LClipboardPasteBytes(const char* type, LStringLongTemplate<char>& out, bool* failed)
{
    LSizedArray<unsigned char> bytes;
    if (!LClipboard::PasteCustomFormat(bytes, type))
        return false;
    // The flavours written below include their terminator, which must not become part of the
    // string: "abc" is stored as 4 bytes and read back with n = 3.
    const unsigned long n = LClipboardBytesTextLength(bytes.Get(), static_cast<unsigned long>(bytes.GetSize()));
    if (!out.GrowToSize(n + 1)) {
        *failed = true;
        return false;
    }
    out.Empty();
    out.Append(reinterpret_cast<const char*>(bytes.Get()), n);
    return true;
}

// UTF-16 units up to the first zero unit or the data's end (a trailing odd
// byte is no unit).
bool LClipboardPasteUnits(LStringLongTemplate<char16_t>& out, bool* failed)
{
    LSizedArray<unsigned char> bytes;
    if (!LClipboard::PasteCustomFormat(bytes, kLClipboardTypeUTF16Text))
        return false;
    // Five bytes give 5 / 2 = 2 units, and the fifth byte is ignored.
    const uint64_t units = bytes.GetSize() / 2;
    if (!out.GrowToSize(units + 1)) {
        *failed = true;
        return false;
    }
    out.Empty();
    for (uint64_t i = 0; i < units; ++i) {
        char16_t unit;
        // Copied with memcpy because the byte buffer makes no promise of char16_t alignment; the
        // unit is taken in the machine's own byte order.
        std::memcpy(&unit, bytes.Get() + 2 * i, 2);
        if (unit == 0)
            break;
        out.Append(unit);
    }
    return true;
}

} // namespace

bool LClipboard::PasteText(LStringLongTemplate<char>& out)
{
    out.Empty();
    if (!LClipboardGetOrCreatePasteboard())
        return false;
    bool failed = false;
    // UTF-8 is tried first, then the legacy flavour, and UTF-16 with a conversion last. The next
    // one is tried only when a flavour is missing: running out of memory stops the chain, and a
    // flavour that is present but empty ends it too.
    if (!LClipboardPasteBytes(kLClipboardTypeUTF8Text, out, &failed) && !failed &&
        !LClipboardPasteBytes(kLClipboardTypeLegacyText, out, &failed) && !failed) {
        LStringLongTemplate<char16_t> units;
        if (LClipboardPasteUnits(units, &failed))
            LCopyFromUnicode(out, units.GetString());
    }
    if (failed) {
        out.Empty();
        return false;
    }
    // Sets the stored length to the terminator's position, whichever of the branches filled the
    // string.
    out.SetLength(std::strlen(out.GetString()));
    return !out.IsEmpty();
}

bool LClipboard::PasteText(LStringLongTemplate<char16_t>& out)
{
    out.Empty();
    if (!LClipboardGetOrCreatePasteboard())
        return false;
    bool failed = false;
    // The order differs from the char overload: UTF-16 comes first because it needs no conversion,
    // then UTF-8, then the legacy flavour.
    if (!LClipboardPasteUnits(out, &failed) && !failed) {
        LStringLongTemplate<char> bytes;
        if (LClipboardPasteBytes(kLClipboardTypeUTF8Text, bytes, &failed) ||
            (!failed && LClipboardPasteBytes(kLClipboardTypeLegacyText, bytes, &failed)))
            LCopyToUnicode(out, bytes.GetString());
    }
    if (failed) {
        out.Empty();
        return false;
    }
    out.SetLength(tstrlen(out.GetString()));
    return !out.IsEmpty();
}

// There is no fallback to plain text; without the RTF flavour, out is empty and the result false.
bool LClipboard::PasteRTF(LStringLongTemplate<char>& out)
{
    out.Empty();
    if (!LClipboardGetOrCreatePasteboard())
        return false;
    bool failed = false;
    if (!LClipboardPasteBytes(kLClipboardTypeRTF, out, &failed) || failed) {
        out.Empty();
        return false;
    }
    return !out.IsEmpty();
}

// --- Free functions --------------------------------------------------------------------

bool LClipboardHasText() { return LClipboard::HasText(); }
bool LClipboardHasRTF() { return LClipboard::HasRTF(); }
bool LClipboardPasteText(LStringLongTemplate<char>& out) { return LClipboard::PasteText(out); }
bool LClipboardPasteText(LStringLongTemplate<char16_t>& out) { return LClipboard::PasteText(out); }
bool LClipboardPasteRTF(LStringLongTemplate<char>& out) { return LClipboard::PasteRTF(out); }

namespace {

// Adds a flavour without clearing, so the caller must have started a copy operation if the old
// contents are to go. The length is in bytes, not characters.
void LClipboardRenderBytes(const char* type, const void* data, unsigned long length)
{
    LMacPasteBoard* board = LClipboardGetMacPasteBoard();
    if (!board)
        return;
    LCFString name(type);
    board->CopyAppleFormat(name, static_cast<const unsigned char*>(data), length);
}

} // namespace

// Offers the text in all three text flavours, each with its terminator: "abc" goes out as 4 bytes
// of UTF-8, 8 bytes of UTF-16 and 4 legacy bytes, which are the same as the UTF-8 ones.
void LClipboardRenderText(const char* text)
{
    if (!text)
        return;
    const unsigned long n = static_cast<unsigned long>(std::strlen(text));
    LClipboardRenderBytes(kLClipboardTypeUTF8Text, text, n + 1);
    LStringLongTemplate<char16_t> units;
    LCopyToUnicode(units, text);
    LClipboardRenderBytes(kLClipboardTypeUTF16Text, units.GetString(),
                          static_cast<unsigned long>((units.GetLength() + 1) * sizeof(char16_t)));
    LClipboardRenderBytes(kLClipboardTypeLegacyText, text, n + 1);
}

void LClipboardRenderText(const char16_t* text)
{
    if (!text)
        return;
    const uint64_t units = tstrlen(text);
    LClipboardRenderBytes(kLClipboardTypeUTF16Text, text, static_cast<unsigned long>((units + 1) * sizeof(char16_t)));
    LStringLongTemplate<char> bytes;
    LCopyFromUnicode(bytes, text);
    LClipboardRenderBytes(kLClipboardTypeUTF8Text, bytes.GetString(), static_cast<unsigned long>(bytes.GetLength() + 1));
    LClipboardRenderBytes(kLClipboardTypeLegacyText, bytes.GetString(),
                          static_cast<unsigned long>(bytes.GetLength() + 1));
}

void LClipboardRenderRTF(const char* rtf)
{
    if (rtf)
        LClipboardRenderBytes(kLClipboardTypeRTF, rtf, static_cast<unsigned long>(std::strlen(rtf) + 1));
}

// The local LClipboard begins a new operation, so each call replaces the contents. A null text
// still clears the clipboard and puts nothing on it.
void LClipboardCopyText(const char* text)
{
    LClipboard clipboard;
    clipboard.StartCopyOperation();
    LClipboardRenderText(text);
}

void LClipboardCopyText(const char16_t* text)
{
    LClipboard clipboard;
    clipboard.StartCopyOperation();
    LClipboardRenderText(text);
}

void LClipboardCopyRTF(const char* rtf, const char* text)
{
    LClipboard clipboard;
    clipboard.StartCopyOperation();
    LClipboardRenderRTF(rtf);
    // Does nothing when the first call has cleared the pasteboard, so the RTF and the text end up
    // side by side in item 1.
    clipboard.StartCopyOperation();
    LClipboardRenderText(text);
}

// --- The change monitor -------------------------------------------------------------------

struct LCocoaPasteBoard::Handler : public PEventMonitorHandler {
    explicit Handler(LCocoaPasteBoard& owner) : owner(owner) {}
    PEvent* HandleEvent(PEvent* event) override
    {
        // A mouse press serves only as an occasion to compare change counts; the event is handed
        // back as it came.
        owner.CheckForChangesInPasteboard();
        return event;
    }
    LCocoaPasteBoard& owner;
};

LCocoaPasteBoard* LCocoaPasteBoard::InitWithMainWindow(LClipboardChangeReceiver* mainWindow)
{
    m_mainWindow = mainWindow;
    PPasteboard* general = PBackendGetGeneralPasteboard(PBackendGetCurrent());
    // Retained before the old one is released, because on a repeated call both may be the same
    // object.
    if (general)
        general->Retain();
    if (m_pasteboard)
        m_pasteboard->Release();
    m_pasteboard = general;
    return this;
}

void LCocoaPasteBoard::CheckForChangesInPasteboard()
{
    if (!m_pasteboard)
        return;
    m_pasteboard->Synchronize();
    const uint64_t count = m_pasteboard->GetChangeCount();
    if (count == m_lastChangeCount)
        return;
    // Stored before the receiver is called, so that a check made from inside EvClipboardChanged
    // doesn't report the same change again.
    m_lastChangeCount = count;
    if (m_mainWindow)
        m_mainWindow->EvClipboardChanged();
}

// The context is the LCocoaPasteBoard given to CreateTimer. The delay is set anew after each
// check, which keeps the timer going.
void LCocoaPasteBoard::TimerFired(PTimer* timer, void* context)
{
    static_cast<LCocoaPasteBoard*>(context)->CheckForChangesInPasteboard();
    timer->SetDelay(250000); // repeats
}

// Chooses how changes are noticed: through a mouse press monitor when accessibility is allowed,
// otherwise through a timer, and that only if the user's answer is 3. Repeated calls add neither a
// second timer nor a second monitor.
void LCocoaPasteBoard::ScheduleEventMonitorHandle()
{
    PView* view = nullptr;
    PWindow* key = PApplication::Get().GetKeyWindow();
    // The content view is used only for a key window run by an LMacWindowManager; in other cases
    // view stays null.
    if (key && dynamic_cast<LMacWindowManager*>(key->GetDelegate()))
        view = key->GetContentView();
    PRunLoop& loop = PRunLoopGetMain();
    if (!IsAccessibilityAllowed(view)) {
        const int answer = LAlertChoose(view, "Accessibility Required",
                                        "You need to enable accessibility for Duveziz to monitor key related events. "
                                        "This can be enabled in System Settings. Please relaunch Duveziz after "
                                        "changing your settings.",
                                        "Turn On Accessibility", "Cancel", "Not Now");
        if (answer == 3 && !m_timer) {
            m_loop = &loop;
            m_timer = loop.CreateTimer(&LCocoaPasteBoard::TimerFired, this);
            if (m_timer)
                m_timer->SetDelay(250000);
        }
        return;
    }
    // Only this application's own events reach us: the desktop has no
    // monitor of other applications' mouse presses.
    if (!m_localEventMonitor) {
        if (!m_handler)
            m_handler = new Handler(*this);
        // The destructor needs this loop to remove the monitor again.
        m_loop = &loop;
        m_localEventMonitor = loop.AddEventMonitor(PEventMaskOf(PEventType::LeftMouseDown) |
                                                       PEventMaskOf(PEventType::RightMouseDown) |
                                                       PEventMaskOf(PEventType::OtherMouseDown),
                                                   m_handler);
    }
}

LCocoaPasteBoard::~LCocoaPasteBoard()
{
    m_mainWindow = nullptr;
    if (m_pasteboard)
        m_pasteboard->Release();
    for (PObject* monitor : {m_localEventMonitor, m_globalEventMonitor}) {
        if (!monitor)
            continue;
        m_loop->RemoveEventMonitor(monitor);
        monitor->Release();
    }
    if (m_timer) {
        // Invalidated before the release, since the timer's context is this object, which is about
        // to go.
        m_timer->Invalidate();
        m_timer->Release();
    }
    // Deleted after the monitors have been removed, because they were registered with this
    // handler.
    delete m_handler;
}
