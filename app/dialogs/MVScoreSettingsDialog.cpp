/*
 * Builds a tabbed window around three embedded panels and passes the editor view, layout and
 * teardown on to them. InitDialog fills the tab bar, initialises the panels and then lays
 * everything out; later tab changes arrive through Command and CmSelectTab, which shows the chosen
 * panel and rereads the score. SetEditor hands a new view to the window and its panels together,
 * so that they work on the same score. m_lastTab remembers which tab was handled last.
 */
#include "app/dialogs/MVScoreSettingsDialog.h"

#include "app/editor/MVEditorView.h"
#include "app/dialogs/MVDialogHost.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LPaintControl.h"
#include "platform/windows/PWindow.h"

namespace {

// InitDialog restores and DestroyDialog stores the window size under this one key.
const char* const kMVScoreSettingsSizeName = "ScoreDialog";

// The panel's address serves as its tab tag. It holds for the dialog's whole life, because the
// panels are members and do not move.
unsigned long MVScoreSettingsTag(LEmbeddedWindow& panel) { return reinterpret_cast<unsigned long>(&panel); }

} // namespace

MVScoreSettingsDialog::MVScoreSettingsDialog(MVDialogHost* main, MVEditorView* view)
    : MVScoreDialog(view ? view->pScore : nullptr), m_main(main), m_view(view), m_layout(main, view),
      m_notation(main, view), m_watermark(main, view)
{
}

MVScoreSettingsDialog::~MVScoreSettingsDialog()
{
    // Deleted with its window still up (the last score closed): the
    // window goes first, so that no control outlives the panels.
    if (GetRootView())
        Close(kCmCancel);
}

bool MVScoreSettingsDialog::Open(PView* parentView, bool hidden)
{
    CreateCocoaWindow(1, 1, PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable, true, nullptr);
    SetShowOnRun(!hidden);
    return Run(LDialogParentOfView(parentView), kLCocoaDialogCenterScreen);
}

int MVScoreSettingsDialog::TabBarHeight() const { return RoundCharHeight(2.2f); }

void MVScoreSettingsDialog::InitDialog()
{
    if (m_rootView)
        m_rootView->SetOpaque(true);
    AddViewSurface(kTabBarId, LPaintControlFlags{});
    m_tabBar.afterSelectCommand = kCmSelectTab;
    m_tabBar.Init(*this, kTabBarId);
    m_tabBar.AddTab("Layout", MVScoreSettingsTag(m_layout));
    m_tabBar.AddTab("Notation", MVScoreSettingsTag(m_notation));
    m_tabBar.AddTab("Watermark", MVScoreSettingsTag(m_watermark));
    m_layout.Init(*this, 1, 1);
    m_notation.Init(*this, 1, 1);
    m_watermark.Init(*this, 1, 1);
    m_tabBar.SelectTabAtIndex(0);
    // Recorded as already handled, so a select command for the first tab returns early in
    // CmSelectTab; the direct call below shows its panel instead.
    m_lastTab = m_tabBar.GetTabAtIndex(0);
    ActivateTabWindow();
    AddOk(0, 0, 100, "OK");
    AddHelp(0, 0);

    const int width = RoundCharWidth(53.0f);
    // Two rows more for the layout panel's experimental button.
    const int height = RoundCharHeight(m_layout.HasCustomSpacing() ? 44.0f : 42.0f);
    const int full = height + TabBarHeight();
    ResizableHandlerSet(this);
    m_minWidth = width;
    m_minHeight = full;
    MinimumSizeSet(width, full);
    WindowSizeSettingsRestore(kMVScoreSettingsSizeName, width, full, width, full, false);
    int w = 0, h = 0;
    GetClientSize(w, h);
    LayoutControls(0, 0, w, h);
    SetCaption("Score Settings");
}

void MVScoreSettingsDialog::DestroyDialog()
{
    if (m_main)
        m_main->MarkScoreDialogClosed();
    WindowSizeSettingsStore(kMVScoreSettingsSizeName);
    m_layout.Destroy();
    m_notation.Destroy();
    m_watermark.Destroy();
    ResizableHandlerSet(nullptr);
}

bool MVScoreSettingsDialog::LayoutControls(int w, int h)
{
    LayoutControls(0, 0, w, h);
    return true;
}

void MVScoreSettingsDialog::LayoutControls(int x, int y, int w, int h)
{
    const int top = RoundCharHeight(0.59f) / 2;
    const int tabHeight = TabBarHeight();
    // One pixel beyond the window on either side: a width of 400 gives a bar from -1 to 401.
    MoveControlPixels(kTabBarId, x - 1, y + top, w + 2, tabHeight);
    const int panelTop = y + top + tabHeight;
    // What remains under the tab bar once three strips at the bottom are set aside. In a very low
    // window this can reach zero or less, hence the floor of one pixel.
    int panelHeight = h - RoundCharHeight(1.23f) - RoundCharHeight(0.94f) - panelTop - RoundCharHeight(1.3f);
    if (panelHeight < 1)
        panelHeight = 1;
    // Hidden panels are moved too, so switching tabs needs no new layout.
    m_layout.MovePixels(x, panelTop, w, panelHeight);
    m_notation.MovePixels(x, panelTop, w, panelHeight);
    m_watermark.MovePixels(x, panelTop, w, panelHeight);
    LayoutOkCancelHelp(x, y, w, h);
}

LEmbeddedWindow* MVScoreSettingsDialog::GetSelectedPanel()
{
    const int index = m_tabBar.GetSelectedTabIndex();
    LTab* tab = index >= 0 ? m_tabBar.GetTabAtIndex(unsigned(index)) : nullptr;
    if (!tab)
        return nullptr;
    LEmbeddedWindow* panels[3] = {&m_layout, &m_notation, &m_watermark};
    for (LEmbeddedWindow* panel : panels)
        if (tab->dataTag == MVScoreSettingsTag(*panel))
            return panel;
    return nullptr;
}

void MVScoreSettingsDialog::ActivateTabWindow()
{
    LEmbeddedWindow* shown = GetSelectedPanel();
    LEmbeddedWindow* panels[3] = {&m_layout, &m_notation, &m_watermark};
    for (LEmbeddedWindow* panel : panels)
        panel->ShowWindow(panel == shown);
}

// Each panel gets the view before it rereads the score, since its refresh works from the stored
// view. A null view is accepted and leaves pScore null.
void MVScoreSettingsDialog::SetEditor(MVEditorView* view)
{
    m_view = view;
    pScore = view ? view->pScore : nullptr;
    m_layout.SetEditor(view);
    m_layout.UpdateFromScore();
    m_layout.EnableControls();
    m_notation.SetEditor(view);
    m_notation.UpdateFromScore();
    m_notation.EnableControls();
    m_watermark.SetEditor(view);
    m_watermark.UpdateFromScore();
    m_watermark.EnableControls();
    EnableControls();
}

void MVScoreSettingsDialog::EnableControls() { EnableControl(kCmOk, true); }

void MVScoreSettingsDialog::UpdateFromScore()
{
    // SetEditor refreshes all three panels, so the selected one needs no second pass.
    if (m_main && m_main->GetFocusedView() != m_view) {
        SetEditor(m_main->GetFocusedView());
        return;
    }
    LEmbeddedWindow* panel = GetSelectedPanel();
    if (panel == &m_layout)
        m_layout.UpdateFromScore();
    else if (panel == &m_notation)
        m_notation.UpdateFromScore();
    else if (panel == &m_watermark)
        m_watermark.UpdateFromScore();
}

void MVScoreSettingsDialog::CmSelectTab()
{
    const int index = m_tabBar.GetSelectedTabIndex();
    LTab* selected = index >= 0 ? m_tabBar.GetTabAtIndex(unsigned(index)) : nullptr;
    if (selected == m_lastTab)
        return;
    ActivateTabWindow();
    // An ordinary refresh reaches the selected panel alone; one that was hidden while the score
    // changed catches up here.
    if (m_main)
        UpdateFromScore();
    m_layout.HideTip();
    m_notation.HideTip();
    m_watermark.HideTip();
    m_lastTab = selected;
}

bool MVScoreSettingsDialog::CmOk()
{
    if (!m_view || m_watermark.IsValidSettings(false))
        return true;
    // The bad values may sit on a hidden tab, so it is brought forward before the check is
    // repeated with true. Setting m_lastTab by hand makes a later select command for this tab a
    // no-op.
    m_tabBar.SelectTabWithDataTag(MVScoreSettingsTag(m_watermark));
    m_lastTab = m_tabBar.GetTabWithDataTag(MVScoreSettingsTag(m_watermark));
    ActivateTabWindow();
    m_watermark.IsValidSettings(true);
    return false;
}

void MVScoreSettingsDialog::Command(int id, int extra)
{
    // Without a score only closing is left: a window that could not be
    // closed would stay in the way.
    if (!m_view && id != kCmOk && id != kCmCancel)
        return;
    if (id == kCmSelectTab) {
        CmSelectTab();
        return;
    }
    LModelessDialog::Command(id, extra);
}

void MVScoreSettingsDialog::CmHelp() { LOpenHelpPage(GetRootView(), "scoresetup"); }
