#pragma once

#include <vector>

#include "platform/drawing/PGeometry.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuView.h"

class PBackend;
class PEvent;
class PWindow;

// How far a menu keeps from the edges of the screen's visible frame.
constexpr double PMenuScreenMargin = 10;

// Where a menu of the size goes on a screen (frames in screen points, y
// up): its top-left corner at the point when it fits; where it would reach
// past the right edge, its right edge at flippedRight instead; where it
// would reach below the bottom, its bottom edge at flippedBottom instead;
// and where it still does not fit, held inside the visible frame.
PRect PMenuPlaceOnScreen(PSize size, PPoint topLeft, double flippedRight, double flippedBottom, PRect visibleFrame);
// The visible frame of the backend's screen that holds the point, else of
// the nearest screen; empty without screens.
PRect PMenuScreenFrameAt(const PBackend* backend, PPoint point);
// The choice if it names an item that can be chosen in the menu or one of
// its submenus, with that item's tag; else nothing chosen.
PMenuChoice PMenuValidateChoice(PMenu* menu, PMenuChoice choice);

// One showing of a menu: a borderless window at the pop-up menu level per
// open level (the menu, then each open submenu beside its item), the
// highlight moved by the pointer and the keys, and the item chosen or the
// menu dismissed.
//
// Pointer: moving over an item highlights it and opens its submenu; a press
// outside every menu dismisses; a release over an item that can be chosen
// chooses it when it ends a press in the menu or a drag from the press that
// opened it. Keys: Up and Down move over the items that can be chosen,
// Right opens the highlighted item's submenu, Left closes the innermost
// submenu, Return, Enter or Space chooses (or opens a submenu), Escape
// dismisses.
class PMenuSession {
public:
    // The menu is retained; a null backend means the current one.
    explicit PMenuSession(PMenu* menu, PBackend* backend = nullptr);
    PMenuSession(const PMenuSession&) = delete;
    PMenuSession& operator=(const PMenuSession&) = delete;
    // Closes the menu's windows.
    ~PMenuSession();

    // Shows the menu placed by PMenuPlaceOnScreen on the screen that holds
    // the point, at least minimumWidth wide. False when it is shown already
    // or the menu has no items.
    bool Open(PPoint topLeft, double flippedRight, double flippedBottom, double minimumWidth);
    // An input event from one of the menu's windows, or from the window
    // that holds the grab (its location in that window's coordinates).
    void HandleEvent(PEvent* event);
    void Dismiss();
    bool IsDone() const { return m_done; }
    PMenuChoice GetChoice() const { return m_choice; }

    unsigned long GetLevelCount() const { return (unsigned long)m_levels.size(); }
    // Null past the end; not retained for the caller.
    PWindow* GetWindow(unsigned long level) const;
    PMenuView* GetView(unsigned long level) const;

    // Tracks the shown menu until it is done: a nested run of the main loop
    // in a modal session of the menu's window, with the pointer and the
    // keyboard grabbed, so that every input reaches the menu. The menu is
    // dismissed when the grab fails or is broken, when the application
    // stops being active and when a menu window closes under it. While
    // another menu is tracked, nothing is chosen.
    PMenuChoice Run();

private:
    struct Level {
        PWindow* window = nullptr; // one reference
        PMenuView* view = nullptr; // one reference
    };
    PWindow* MakeWindow(PMenuView* view, PRect frame);
    long LevelAt(PPoint screen) const;
    PPoint PointInLevel(unsigned long level, PPoint screen) const;
    void Track(long level, PPoint screen);
    bool OpenSubmenu(unsigned long level);
    void CloseLevelsAbove(unsigned long level);
    void Choose(unsigned long level, long item);
    void HandleKey(unsigned keyCode);

    PMenu* m_menu; // one reference
    PBackend* m_backend;
    PRect m_screen{};
    std::vector<Level> m_levels;
    bool m_done = false;
    bool m_pressed = false; // a press inside the menu, not yet released
    bool m_dragged = false; // the pointer was dragged with a button down
    PMenuChoice m_choice;
};

// The toolkit side of a menu window. Prepare keeps a window that is not
// shown yet out of the window manager's hands (placed as asked, no frame).
// Grab takes the pointer and the keyboard for the shown window, so that
// every input (a click outside the application too) reaches it; false
// without a display or when it fails; broken is set when the grab is taken
// away later. The null backend has none of these.
void PMenuWindowPrepare(PWindow* window);
bool PMenuWindowGrab(PWindow* window, bool* broken);
void PMenuWindowUngrab(PWindow* window);
