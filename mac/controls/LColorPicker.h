#pragma once

#include "library/graphics/LGuiBrush.h"
#include "platform/drawing/PGC.h"
#include "platform/core/PObject.h"
#include "platform/windows/PWindow.h"

class PColorPanel;
class PView;

// The colour panel's delegate during one choice: closing the panel takes
// its colour as the choice and ends the modal run.
class LCocoaColorPickerDelegate : public PObject, public PWindowDelegate {
public:
    explicit LCocoaColorPickerDelegate(PColorPanel* panel) : m_panel(panel) {}

    bool WindowShouldClose(PWindow* window) override;
    bool IsClosed() const { return m_closed; }
    // Only once closed.
    bool GetChosenColor(PColor& colour) const
    {
        colour = m_chosen;
        return m_hasChosen;
    }

private:
    bool m_closed = false;
    PColorPanel* m_panel; // not owned
    PColor m_chosen{};
    bool m_hasChosen = false;
};

// One choice of a colour in the shared colour panel, made on the stack.
class LCocoaColorPicker {
public:
    // Runs the panel modally over the view's window (on its own without
    // one) until the user closes it, then stores the choice in the colour.
    // Always true.
    bool Open(PView* view, LGuiColor& colour);
    PView* GetView() const { return m_view; }

private:
    PView* m_view = nullptr; // not retained; only during a choice
};
