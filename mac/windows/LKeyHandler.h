#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/graphics/LGeometry.h"
#include "mac/windows/LKey.h"

class LMacWindow;
class PEvent;
class PView;
using LWindow = LMacWindow;

// An input-method event for EvIMEChanged.
class LKeyIMEEventData {
public:
    enum Kind : int {
        kCompositionStart = 0,
        kCompositionString = 1,
        kResultOrEnd = 2,
        kClauses = 3,
        kCaretPosition = 4,
    };
    explicit LKeyIMEEventData(int kind) : kind(kind) {}

    int kind;
    char text[260] = {}; // UTF-8
    uint32_t length = 0; // bytes
    uint32_t caret = 0;
    uint32_t selectionStart = 0; // byte offsets
    uint32_t selectionEnd = 0;
    bool committed = false;
    LVector<int32_t> clauses; // boundaries, the first a clause start
    uint64_t GetClauseCount() const { return clauses.GetCount(); }
};

// The mix-in of windows and dialogs that take keys: attached to the window's
// root view, it receives the view's key events.
class LKeyHandler {
public:
    LKeyHandler() = default;
    LKeyHandler(const LKeyHandler&) = delete;
    LKeyHandler& operator=(const LKeyHandler&) = delete;
    virtual ~LKeyHandler() { DestroyKeyHandler(); }

    virtual bool EvChar(const char* text) { return false; }
    virtual bool EvKeyDown(LKey key) { return false; }
    virtual bool EvKeyRepeat(LKey key) { return false; }
    virtual bool EvKeyUp(LKey key) { return false; }
    virtual bool IMEControlHasFocus() { return false; }
    virtual void EvIMEChanged(const LKeyIMEEventData& data) {}

    // Attaches to the window's root view (retained until detached).
    void InitKeyHandler(LWindow& window);
    void DestroyKeyHandler();
    LWindow* GetKeyHandlerWindow() const { return m_window; }
    PView* GetKeyHandlerView() const { return m_view; }

    // The view's key-down entry; true when the key was handled. A class
    // that overrides EvKeyDown(LKey) hides it: the view calls it through
    // LKeyHandler.
    bool EvKeyDown(PEvent* event);
    // While IMEControlHasFocus(), the key-down goes to the input method of
    // the attached view's context first: true when the input method
    // consumed it (what it committed then given to EvChar). Otherwise
    // committed holds what it committed without taking the key.
    bool OfferKeyToInputMethod(PEvent* event, LStringLongTemplate<char>& committed);
    // Text an input method committed outside a composition: given to
    // EvChar once (with the key that made it, when one is being handled).
    bool EvCommittedText(const char* text);

    // Whether the key is down now: the last key, or a single modifier held.
    static bool IsKeyPressed(LKey key);

    // Where the input method shows its candidates: the point in the window
    // coordinates of the view's window, kept in screen points.
    void EvIMECompositionWindowMoved(const LPointTemplate<int>& point, PView* view);
    LPointTemplate<int> GetIMEPosition() const { return m_imePosition; }

    // The table's command for the key, else the built-in shortcuts; true
    // when a command was sent (or help shown).
    static bool MapKeyToCommand(LWindow& window, LKey key, const LKeyToCommandMap* table, unsigned long count);

    // The most recent key-down, kept current with the modifiers.
    static LKey KeyDown;

private:
    LWindow* m_window = nullptr;
    PView* m_view = nullptr; // one reference while attached
    LPointTemplate<int> m_imePosition;
    bool m_collectingCommit = false;
    LStringLongTemplate<char> m_pendingCommit;
};
