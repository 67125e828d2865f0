/*
 * Tells how many pixels a point takes for a window, asking the view's window while that is on a
 * screen and the main screen otherwise.
 */
#include "mac/LMacWindow.h"
#include "platform/PBackend.h"
#include "platform/PView.h"
#include "platform/PWindow.h"

double LMacWindow::GetBackingScaleFactor() const
{
    return GetBackingScaleFactor(m_rootView);
}

double LMacWindow::GetBackingScaleFactor(PView* view)
{
    PWindow* window = view ? view->GetWindow() : nullptr;
    double scale = 0;
    if (window && window->GetScreen())
        scale = window->GetBackingScaleFactor();
    else
        scale = PBackendGetMainScreenScale(PBackendGetCurrent());
    // A reported 0 becomes 1, so the result can be divided by.
    return scale >= 1 ? scale : 1;
}

void LMacWindow::WindowSizeSettingsStore(const char* name)
{
    // The size settings belong with the rest of the window geometry.
}
