/*
 * Runs the shared colour panel modally and writes the choice back into a colour with 16-bit
 * channels. The LGuiColorRef methods find a window and hand a copy of their colour to
 * LCocoaColorPicker::Open. Open blocks in the modal run until the delegate's WindowShouldClose
 * records the panel's colour and stops the run, then collects the result from the delegate.
 */
#include "mac/controls/LColorPicker.h"

#include "mac/windows/LMacWindow.h"
#include "platform/windows/PApplication.h"
#include "platform/controls/PColorPanel.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"

bool LCocoaColorPickerDelegate::WindowShouldClose(PWindow*)
{
    // The colour is read while the panel is closing, and stopping the modal run is what lets Open
    // continue.
    m_closed = true;
    if (m_panel) {
        m_chosen = m_panel->GetColor();
        m_hasChosen = true;
    }
    PApplication::Get().StopModalWithCode(0);
    return true;
}

namespace {

uint16_t LColorPickerChannel(double component)
{
    // Negative and NaN components give 0, and values from 1 up are caught before the cast could
    // overflow. In between the product is truncated: 0.5 gives 32767.
    if (!(component > 0))
        return 0;
    if (component >= 1)
        return 65535;
    return static_cast<uint16_t>(component * 65535);
}

// Where the panel first shows: centred over the window.
void LColorPickerPlace(PColorPanel* panel, PWindow* over)
{
    const PRect frame = panel->GetFrame();
    const PRect parent = over->GetFrame();
    // Half the size difference is added to the parent's origin: a parent at x 100, 800 wide, puts
    // a 300 wide panel at 350.
    panel->SetFrameOrigin(PPointMake(parent.origin.x + (parent.size.width - frame.size.width) * 0.5,
                                     parent.origin.y + (parent.size.height - frame.size.height) * 0.5));
}

// The window object of the view or of the nearest ancestor bound to one.
LMacWindow* LColorPickerWindowOf(PView* view)
{
    for (PView* v = view; v; v = v->GetSuperview())
        if (LMacWindow* window = LCocoaWindow::GetThisProperty(v))
            return window;
    return nullptr;
}

} // namespace

bool LCocoaColorPicker::Open(PView* view, LGuiColor& colour)
{
    m_view = view;
    PColorPanel* panel = PColorPanel::GetShared();
    // Holds the panel until Open returns, so it can still be used after the modal run and across
    // ReleaseShared.
    PRef<PColorPanel> keep;
    keep.Set(panel);
    // The high byte of each channel is scaled by about 1/255: 0x8000 becomes 128, then about
    // 0.502.
    panel->SetColor(PColor{(colour.red >> 8) * 0.003921569, (colour.green >> 8) * 0.003921569,
                           (colour.blue >> 8) * 0.003921569, 1});
    PRef<LCocoaColorPickerDelegate> delegate =
        PRef<LCocoaColorPickerDelegate>::Adopt(new LCocoaColorPickerDelegate(panel));
    PWindowDelegate* former = panel->GetDelegate();
    panel->SetDelegate(delegate.Get());

    PWindow* window = view ? view->GetWindow() : nullptr;
    if (window) {
        PRef<PWindow> keepWindow;
        // Keeps the window alive while the modal run handles events that might close it.
        keepWindow.Set(window);
        LMacWindow* owner = LColorPickerWindowOf(view);
        if (owner && (!owner->IsWindowEnabled() || !owner->IsWindowVisible()))
            owner->ShowWindow(true);
        LColorPickerPlace(panel, window);
        window->AddChildWindow(panel);
        panel->MakeKeyAndOrderFront();
        PApplication::Get().RunModalForWindow(panel);
        // The panel may have been detached or given another parent during the run, so it is
        // removed only if still attached here.
        if (panel->GetParentWindow() == window)
            window->RemoveChildWindow(panel);
    } else {
        panel->MakeKeyAndOrderFront();
        PApplication::Get().RunModalForWindow(panel);
    }
    // The former delegate returns only if ours is still installed; one set meanwhile is left
    // alone.
    if (panel->GetDelegate() == delegate.Get())
        panel->SetDelegate(former);

    PColor chosen{};
    // Without a recorded choice the caller's colour stays untouched.
    if (delegate->GetChosenColor(chosen)) {
        colour.red = LColorPickerChannel(chosen.red);
        colour.green = LColorPickerChannel(chosen.green);
        colour.blue = LColorPickerChannel(chosen.blue);
    }
    // Closed: the next choice makes the panel again.
    if (panel->IsClosed())
        PColorPanel::ReleaseShared();
    m_view = nullptr;
    return true;
}

bool LGuiColorRef::OpenColorPickerDialog(LMacWindow& window, int, int)
{
    return OpenColorPickerDialog(window);
}

bool LGuiColorRef::OpenColorPickerDialog(LMacWindow& window)
{
    int width = 0, height = 0;
    window.GetWindowSize(width, height);
    // The picker edits a copy, and the channels are taken over only after the dialog has ended.
    LGuiColor copy = *this;
    LCocoaColorPicker picker;
    const bool result = picker.Open(window.GetRootView(), copy);
    red = copy.red;
    green = copy.green;
    blue = copy.blue;
    return result;
}

bool LGuiColorRef::OpenColorPickerDialog(PView* view)
{
    LMacWindow* window = LColorPickerWindowOf(view);
    // A view with no bound window opens no dialog, and the colour stays as it was.
    if (!window)
        return true;
    return OpenColorPickerDialog(*window);
}
