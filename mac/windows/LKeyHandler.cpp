/*
 * Takes a key-down from the attached view and offers it to the input method first, then to the
 * virtual key methods, and last to EvChar as text. Text committed while the input method handles a
 * key is gathered in m_pendingCommit, so the key's outcome is known before that text is passed on.
 * The static KeyDown is shared by all handlers: a key-down replaces it and IsKeyPressed refreshes
 * its modifiers. MapKeyToCommand uses none of this state and turns a key value into a window
 * command.
 */
#include "mac/windows/LKeyHandler.h"

#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PTextInputContext.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

LKey LKeyHandler::KeyDown;

namespace {

// Committed text gathered while one key is handled; more is dropped.
constexpr uint64_t kLKeyCommitLimit = 4096;

constexpr unsigned kLKeyValueReturn = LKeyValueOfCode(kLKeyCodeReturn);
constexpr unsigned kLKeyValueDelete = LKeyValueOfCode(kLKeyCodeDelete);
constexpr unsigned kLKeyValueCommandDelete = kLKeyValueDelete | kLKeyCommand;
constexpr unsigned kLKeyValueForwardDelete = LKeyValueOfCode(kLKeyCodeForwardDelete);
constexpr unsigned kLKeyValueEscape = LKeyValueOfCode(kLKeyCodeEscape);

// The built-in shortcuts that send a command.
struct LKeyBuiltIn {
    unsigned key;
    int command;
};
// Matched on the whole value, so an extra modifier makes a different key. Command with a comma is
// 0x10000 | 0x2C = 0x1002C. Letters stand in upper case because key events deliver them that way.
constexpr LKeyBuiltIn kLKeyBuiltIns[] = {
    {kLKeyCommand | ',', LFourCharCode('p', 'r', 'e', 'f')},
    {kLKeyCommand | kLKeyOption | 'H', LFourCharCode('h', 'i', 'd', 'o')},
    {kLKeyCommand | 'M', LFourCharCode('m', 'i', 'n', 'i')},
    {kLKeyCommand | kLKeyOption | 'M', LFourCharCode('m', 'i', 'n', 'a')},
    {kLKeyCommand | 'Q', LFourCharCode('q', 'u', 'i', 't')},
    {kLKeyCommand | 'W', kCmCancel},
};

} // namespace

void LKeyHandler::InitKeyHandler(LWindow& window)
{
    // Detaching first gives back the reference to an earlier view, so calling this twice is
    // allowed. If the new root view is not an LCocoaViewBase, the handler stays detached.
    DestroyKeyHandler();
    PView* root = window.GetRootView();
    auto* view = dynamic_cast<LCocoaViewBase*>(root);
    if (!view)
        return;
    m_window = &window;
    m_view = root;
    root->Retain();
    view->SetKeyHandler(this);
}

void LKeyHandler::DestroyKeyHandler()
{
    if (!m_view)
        return;
    auto* view = dynamic_cast<LCocoaViewBase*>(m_view);
    // Another handler may have been attached to the view since, and its registration must stay.
    if (view && view->GetKeyHandler() == this)
        view->SetKeyHandler(nullptr);
    // The members are cleared before the release, so code that runs while the view goes away finds
    // this handler detached.
    PView* held = m_view;
    m_view = nullptr;
    m_window = nullptr;
    held->Release();
}

bool LKeyHandler::OfferKeyToInputMethod(PEvent* event, LStringLongTemplate<char>& committed)
{
    committed.Empty();
    auto* view = dynamic_cast<LCocoaViewBase*>(m_view);
    if (!event || !view || !IMEControlHasFocus())
        return false;
    PTextInputContext* context = view->GetInputContext();
    if (!context)
        return false;
    PRef<PTextInputContext> hold;
    hold.Set(context);
    PRef<PTextInputContext> previous;
    previous.Set(PTextInputContext::GetCurrent());
    context->Activate();
    // Read before the event is handled: a Return that ends the composition also removes the marked
    // text, and afterwards it would look like a plain Return.
    const bool composing = view->HasMarkedText();
    m_pendingCommit.Empty();
    // While this is set, EvCommittedText appends to m_pendingCommit instead of calling EvChar.
    m_collectingCommit = true;
    const bool taken = context->HandleEvent(event);
    m_collectingCommit = false;
    committed = m_pendingCommit;
    m_pendingCommit.Empty();
    // The Return that ends a composition, and every key while one goes on,
    // belong to the input method.
    if (view->HasMarkedText())
        return true;
    // With none current before, the view's context stays current:
    // deactivating it would drop a dead key's pending state, which an input
    // method need not show as marked text.
    if (previous && previous.Get() != context)
        previous->Activate();
    if (composing && LKeyFromRawKeyEvent(event).GetValue() == kLKeyValueReturn)
        return true;
    // The committed text stays in the out parameter, and EvKeyDown sends it if no key method
    // handles the key.
    if (!taken)
        return false;
    if (!committed.IsEmpty())
        EvChar(committed.GetString());
    // True whatever EvChar answered, since the input method has used up the key.
    return true;
}

bool LKeyHandler::EvKeyDown(PEvent* event)
{
    if (!event)
        return false;
    const LKey key = LKeyFromRawKeyEvent(event);
    // Set before the input method runs, so IsKeyPressed already knows this key in any callback.
    KeyDown = key;
    const bool repeat = dynamic_cast<PKeyEvent*>(event) && static_cast<PKeyEvent*>(event)->IsARepeat();

    LStringLongTemplate<char> committed;
    if (OfferKeyToInputMethod(event, committed))
        return true;

    // A repeat goes to EvKeyRepeat alone. If that declines, the repeat can still arrive as text
    // below.
    if (repeat ? EvKeyRepeat(key) : EvKeyDown(key))
        return true;
    // A Command combination never becomes typed text.
    if (key.GetValue() & kLKeyCommand)
        return false;
    // Committed text replaces the key's own character: with "é" committed, EvChar gets "é" and
    // nothing else.
    if (!committed.IsEmpty())
        return EvChar(committed.GetString());
    char text[8];
    key.GetCharUTF8(text);
    return text[0] && EvChar(text);
}

bool LKeyHandler::EvCommittedText(const char* text)
{
    if (!text || !*text)
        return false;
    if (m_collectingCommit) {
        uint64_t n = tstrlen(text);
        // A piece that does not fit is dropped whole, never cut: after 4090 bytes, 6 more are kept
        // but 7 are not. The answer is true either way.
        if (m_pendingCommit.GetLength() + n <= kLKeyCommitLimit)
            m_pendingCommit.Append(text);
        return true;
    }
    return EvChar(text);
}

bool LKeyHandler::IsKeyPressed(LKey key)
{
    const uint64_t flags = PKeyboardGetCurrentModifierFlags();
    const unsigned modifiers = LKeyModifiersFromEventFlags(flags);
    const bool capsLock = KeyDown.IsCapsLock() || (flags & PEventModifierFlagCapsLock);
    // The modifiers held now replace those of the key-down. With A as the last key and Shift held,
    // the value is 0x20041, so a query for plain A fails while one for kLKeyShift succeeds below.
    KeyDown = LKey((KeyDown.GetValue() & ~kLKeyModifierMask) | modifiers, capsLock);
    if (key == KeyDown)
        return true;
    switch (key.GetValue()) {
    case kLKeyCommand:
    case kLKeyShift:
    case kLKeyOption:
    case kLKeyControl:
        return (modifiers & key.GetValue()) != 0;
    default:
        return false;
    }
}

void LKeyHandler::EvIMECompositionWindowMoved(const LPointTemplate<int>& point, PView* view)
{
    PWindow* window = view ? view->GetWindow() : nullptr;
    if (!window) {
        m_imePosition = LPointTemplate<int>{};
        return;
    }
    PRect screen = window->ConvertRectToScreen(PRectMake(point.x, point.y, 1, 1));
    m_imePosition = LPointTemplate<int>{int(screen.origin.x), int(screen.origin.y)};
}

bool LKeyHandler::MapKeyToCommand(LWindow& window, LKey key, const LKeyToCommandMap* table, unsigned long count)
{
    const unsigned value = key.GetValue();
    if (!table)
        count = 0;
    // The caller's table comes first, so it can override a built-in shortcut. The first matching
    // entry wins.
    for (unsigned long i = 0; i < count; ++i)
        if (table[i].key.GetValue() == value) {
            window.SendCommand(table[i].command);
            return true;
        }
    for (const auto& builtIn : kLKeyBuiltIns)
        if (builtIn.key == value) {
            window.SendCommand(builtIn.command);
            return true;
        }
    switch (value) {
    case kLKeyCommand | kLKeyShift | '/':
        window.CmHelp();
        return true;
    // A PC keyboard's Delete key is the forward delete: it deletes as the
    // Delete key of the table does.
    case kLKeyValueForwardDelete:
    case kLKeyValueDelete:
        // Reached when the table has no entry for the exact key, so the Command+Delete entry
        // stands in for it.
        for (unsigned long i = 0; i < count; ++i)
            if (table[i].key.GetValue() == kLKeyValueCommandDelete) {
                window.SendCommand(table[i].command);
                return true;
            }
        return false;
    // The reverse substitution. The loop runs to the end, so among several plain Delete entries
    // the last one counts.
    case kLKeyValueCommandDelete: {
        bool found = false;
        int command = 0;
        for (unsigned long i = 0; i < count; ++i)
            if (table[i].key.GetValue() == kLKeyValueDelete) {
                found = true;
                command = table[i].command;
            }
        if (found)
            window.SendCommand(command);
        return found;
    }
    case kLKeyValueEscape: {
        PWindow* platformWindow = window.GetCocoaWindow();
        // Escape cancels only a window at the modal panel level; elsewhere false leaves the key to
        // the caller.
        if (platformWindow && platformWindow->GetLevel() == PWindowLevelModalPanel) {
            window.SendCommand(kCmCancel);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
