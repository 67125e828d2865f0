/*
 * Attaches a platform toolbar to a window, records the tables that describe its items and
 * shortcuts, and measures the toolbar's height in pixels.
 */
#include "mac/LToolBar.h"

#include "mac/LMacWindow.h"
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
    // With a content rectangle 632 high, a view 600 high and scale 2, the band is 64 pixels.
    return LPaintTruncate(band * window->GetBackingScaleFactor());
}

void LToolBar::SetToolBarName(const char* name)
{
    LMacCopyLimited(m_name, sizeof m_name, name);
}

void LToolBar::SetToolBarWithHelp(LMacWindow& window, const ToolBarItem* items, int count,
                                  const LKeyToCommandMap* keys, int keyCount)
{
    // Table and count agree afterwards: a null table gets count 0, and a count of 0 or less gets a
    // null table.
    m_items = count > 0 ? items : nullptr;
    m_itemCount = items && count > 0 ? count : 0;
    m_keys = keyCount > 0 ? keys : nullptr;
    m_keyCount = keys && keyCount > 0 ? keyCount : 0;
    m_helpButton = true;
    PWindow* platform = window.GetCocoaWindow();
    // A window that already has a toolbar keeps it; only the recorded tables change.
    if (!platform || platform->GetToolbar())
        return;
    auto* band = new PToolbar;
    platform->SetToolbar(band);
    band->Release();
}
