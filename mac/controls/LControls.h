#pragma once

#include <cstdint>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/controls/LControlKinds.h"
#include "platform/core/PObject.h"
#include "platform/windows/PView.h"

class LCocoaWindow;
class LMacWindow;
class PEvent;

// Keys of the values kept on views by the control layer.
extern const char kAssociatedStatusBarKey[];
extern const char kAssociatedDataKey[];
extern const char kDefaultCursorKey[];
extern const char kControlContainerKey[];

// Ids of the window system's own controls.
constexpr int kLSeparatorAboveButtonsId = 9501;
constexpr int kLStatusBarId = 800;

// One pointer-sized value attached to a platform object. The class
// functions keep values in the object's associated-object store (views
// carry one); a null object makes every setter do nothing and every getter
// answer 0 or null.
class LAssociatedData : public PObject {
public:
    explicit LAssociatedData(intptr_t data = 0) : m_data(data) {}
    intptr_t GetData() const { return m_data; }
    void SetData(intptr_t data) { m_data = data; }

    // The value wrapped in a new holder under the key.
    static void SetDataForObjectWithKey(intptr_t data, PObject* object, const void* key);
    static intptr_t GetDataForObjectWithKey(PObject* object, const void* key);
    // The object itself under the key (retained).
    static void SetDataDirectForObjectWithKey(PObject* data, PObject* object, const void* key);
    static PObject* GetDataDirectWithKey(PObject* object, const void* key);
    // The default key kAssociatedDataKey.
    static void SetDataForObject(intptr_t data, PObject* object);
    static intptr_t GetDataForObject(PObject* object);

private:
    intptr_t m_data;
};

// Commands of a control to its window.

// Registers the command for one event kind of the control, under a key.
void LViewSetCommandIdForKey(PView* view, int command, const void* key);
// The command registered under the key, or -1.
int LViewGetCommandId(PView* view, const void* key);
// Delivers a command at once: Command for a command >= 0, then
// EnableControls while the window stays visible. True when a command was
// delivered; false for a window that cannot take commands, and for a
// negative command.
bool LViewSendCommandWithExtraDetail(PView* view, int command, int extraDetail, LMacWindow* window);
bool LViewSendCommandToWindow(PView* view, int command, LMacWindow* window);
bool LViewSendCommandWithKey(PView* view, const void* key, LMacWindow* window);
// Posts a command >= 0 to a valid window; true when posted.
bool LViewPostCommandToWindow(PView* view, int command, LCocoaWindow* window);

// The cut, copy, paste, select-all, undo and redo actions of text views.
enum class LEditAction : int { Cut, Copy, Paste, SelectAll, Undo, Redo };
// Views that take the standard edit actions.
class LEditActionTarget {
public:
    virtual ~LEditActionTarget() = default;
    virtual bool RespondsToEditAction(LEditAction action) const = 0;
    // True when the action was performed.
    virtual bool PerformEditAction(LEditAction action) = 0;
};
// Views whose key events can be handed back to them (text views).
class LKeyEventTarget {
public:
    virtual ~LKeyEventTarget() = default;
    virtual void KeyDown(PEvent* event) = 0;
};

// The key equivalents every text control shares, tried before its own;
// true when handled.
bool LViewPerformKeyEquivalentCommon(PView* view, PEvent* event);
// Ends text editing in the view's window, once per event.
void LViewLoseEditControlFocus(PView* view);
// Remembers the current cursor (or nothing) for the view.
void LViewSetDefaultCursor(PView* view, bool set);
void LViewSetNeedsDisplay(PView* view);

// The default control protocol: views that override it implement this
// interface; every other view gets the defaults of the free functions.
class LWindowSpecific {
public:
    virtual ~LWindowSpecific() = default;
    virtual void SetLWindowRect(PRect rect) = 0;
    virtual void SetLWindowText(const char* text) {}
    // Fills the buffer (empty when size is not 0).
    virtual void GetLWindowText(char* buffer, unsigned long size);
    virtual const char* GetLWindowText() { return ""; }
    // False passes the call on to the superview.
    virtual bool StartLWindowEditMode() { return false; }
    virtual bool FinishLWindowEditMode() { return false; }
    virtual bool RelayoutLWindowEditMode() { return false; }
    virtual void AdjustLWindowSize() {}
    virtual PView* GetLWindowControlHandle(int id) { return nullptr; }
};
void LViewSetLWindowOrigin(PView* view, PPoint origin);
void LViewSetLWindowSize(PView* view, PSize size);
void LViewSetLWindowRect(PView* view, PRect rect);
void LViewSetLWindowText(PView* view, const char* text);
void LViewGetLWindowText(PView* view, char* buffer, unsigned long size);
const char* LViewGetLWindowText(PView* view);
// Forwarded to the superview unless the view has its own.
void LViewStartLWindowEditMode(PView* view);
void LViewFinishLWindowEditMode(PView* view);
void LViewRelayoutLWindowEditMode(PView* view);
void LViewAdjustLWindowSize(PView* view);
PView* LViewGetLWindowControlHandle(PView* view, int id);
// The container stored on the view, else the view itself.
PView* LViewGetControlContainer(PView* view);
void LViewSetControlContainer(PView* view, PView* container);

// The text fields, which are controls of this layer.
#include "mac/controls/LTextControls.h"

// The rich edit view, a text view that takes the edit actions.
#include "mac/controls/LEditView.h"
