/*
 * Edits the caller's chord font record through an embedded text style panel. InitDialog loads font
 * and colour into the panel and CmOk, the one place that writes the record, takes them back, so
 * the record must outlive the window.
 */
#include "app/dialogs/MVChordFontDlg.h"

#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

MVChordFontDlg::MVChordFontDlg(MVChordFontDialog& record) : m_record(record) {}

MVChordFontDlg::~MVChordFontDlg() = default;

void MVChordFontDlg::InitDialog()
{
    MVDialogOpaque(*this);
    m_panel.Embed(*this);
    AddHLine(kLineId);
    AddOkCancelHelp();
    SetCaption(kCaption);
    m_panel.UpdateFontControls(m_record.font);
    m_panel.SetColor(m_record.colour);
    LayoutControls();
    CenterToParent();
}

void MVChordFontDlg::LayoutControls()
{
    const double scale = GetBackingScaleFactor();
    // The panel's size constants are scaled here because MovePixels takes pixels: at a backing
    // scale of 2 the panel gets twice kWidth.
    const int W = static_cast<int>(MVTextStylePanel::kWidth * scale);
    const int panelHeight = static_cast<int>(MVTextStylePanel::kHeight * scale);
    m_panel.MovePixels(0, 0, W, panelHeight);
    const int g = RoundCharWidth(2.0f);
    MVLayoutLineAndButtons(*this, kLineId, g, W - 2 * g, panelHeight + RoundCharHeight(0.59f) / 2, W);
}

bool MVChordFontDlg::CmOk()
{
    // The size check comes before both writes, so a refused size leaves font and colour as they
    // were.
    if (!m_panel.CheckFontSize())
        return false;
    m_panel.UpdateFontKeepingSize(m_record.font);
    m_record.colour = m_panel.GetColor();
    return true;
}

void MVChordFontDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "chordfont");
}

void MVChordFontDlg::DestroyDialog()
{
    m_panel.Destroy();
}

bool MVScoreDialogsPresenter::Present(MVChordFontDialog& dialog)
{
    MVChordFontDlg window(dialog);
    return window.Open(m_parent);
}
