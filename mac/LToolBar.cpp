#include "mac/LToolBar.h"

#include "mac/LPaintTypes.h"
#include "platform/PView.h"
#include "platform/PWindow.h"

int LToolBar::GetToolBarHeight(PView* view)
{
    PWindow* window = view ? view->GetWindow() : nullptr;
    if (!window || window->GetContentView() != view)
        return 0;
    const PToolbar* toolbar = window->GetToolbar();
    if (!toolbar || !toolbar->IsVisible())
        return 0;
    // The band is what the content rectangle holds above the content view.
    const double band = window->GetContentRect().size.height - view->GetFrame().size.height;
    return LPaintTruncate(band * window->GetBackingScaleFactor());
}
