#pragma once

#include "platform/drawing/PGeometry.h"

class LCocoaButtonImpl;
class LMacWindow;
class LPaintContext;
class PGC;

// Mixed into a window class: drives that window's flat tool buttons by
// control id. Every operation on a button does nothing while no window is
// bound or when the id names no button of the window.
class LCoolButtonContainer {
public:
    LCoolButtonContainer() = default;
    // The buttons belong to the window and are left alone. Not virtual:
    // nothing deletes a window through this class.
    ~LCoolButtonContainer() { m_window = nullptr; }

    // Paints a button switched to custom drawing; the default paints
    // nothing.
    virtual void CoolButtonCustomDraw(LPaintContext& context, int id);

    // In the window's InitDialog, before its cool buttons are used.
    void CoolButtonContainerInit(LMacWindow& window) { m_window = &window; }
    void CoolButtonContainerDestroy(LMacWindow&) { m_window = nullptr; }
    LMacWindow* GetCoolButtonWindow() const { return m_window; }

    // borderOnlyInside: the border shows only while the mouse is over the
    // button. The last flag is not read.
    void CoolButtonInit(int id, bool borderOnlyInside, bool unused);
    // The down command goes on press, the up command on release wherever
    // it is; -1 as the down command keeps an ordinary click.
    void CoolButtonInitUpDown(int id, int commandUp, int commandDown, bool borderOnlyInside, bool unused);
    // The command of the arrow part of a drop-down button.
    void CoolButtonInitDropDown(int id, int command, bool borderOnlyInside);

    // Latching: the button becomes a check button on its first latch and
    // stays one.
    void SetCoolButtonDown(int id, bool down);
    void SetCoolButtonDown(int id) { SetCoolButtonDown(id, true); }
    void SetCoolButtonUp(int id) { SetCoolButtonDown(id, false); }
    bool IsCoolButtonDown(int id) const;

    // Sets up a paint context in backing pixels over the rectangle (points,
    // the button's coordinates) and calls CoolButtonCustomDraw; false
    // without a window or a control of the id.
    bool EvCoolButtonCustomDraw(int id, PGC* gc, PRect rect);

private:
    LCocoaButtonImpl* GetCoolButton(int id) const;

    LMacWindow* m_window = nullptr; // not owned
};
