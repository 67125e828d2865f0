/*
 * Runs the lyric text editor, a thin layer over MVTextDialog, and the lyric style dialog. The
 * style dialog works on copies of the record's default style and line styles, and a single panel
 * shows one of them at a time. m_slot says which: kDefaultSlot, 0 for the chorus, or 1 to 5 for
 * the verses. Panel edits are stored in that slot before m_slot moves on, and ShowSlot then loads
 * the next one. Only CmOk writes the copies back to the record.
 */
#include "app/dialogs/MVLyricDialogs.h"

#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "app/scene/MVPickable.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

// ---- Lyric text

MVLyricTextDlg::MVLyricTextDlg(MVSceneNode* node, MVScore* score, const char* text, const LFontAttributes& font,
                               const LGuiColor& colour)
    : MVTextDialog(text, font, score, node, false)
{
    // The base constructor takes the font but no colour, so both the entry colour and the starting
    // colour are set here.
    m_entryColor = colour;
    SetStartColor(colour);
}

void MVLyricTextDlg::InitDialog()
{
    MVTextDialog::InitDialog();
    SetCaption("Edit Lyrics");
}

void MVLyricTextDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "lyrics");
}

// ---- Lyric style

MVLyricStyleDlg::MVLyricStyleDlg(MVLyricStyleDialog& record)
    : m_record(record), m_defaultFont(record.defaultFont), m_defaultColour(record.defaultColour)
{
    // Copies, so that leaving the dialog without OK keeps the record as it was.
    for (unsigned i = 0; i < kSlots; ++i) {
        m_slots[i].useDefault = record.lines[i].useDefault;
        m_slots[i].font = record.lines[i].font;
        m_slots[i].colour = record.lines[i].colour;
    }
}

MVLyricStyleDlg::~MVLyricStyleDlg() = default;

void MVLyricStyleDlg::InitDialog()
{
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    AddViewSurface(kTabsId, LPaintControlFlags{});
    m_tabs.Init(*this, kTabsId);
    m_tabs.ShowCloseButtons(false);
    m_tabs.AddTab("Default", kTabDefault);
    m_tabs.AddTab("Verse", kTabVerse);
    m_tabs.AddTab("Chorus", kTabChorus);
    // Both tab commands arrive in Command: the first stores the edits of the tab being left, the
    // second shows the new one.
    m_tabs.beforeSelectCommand = kCmBeforeTab;
    m_tabs.afterSelectCommand = kCmAfterTab;
    LStaticFlags left;
    left.nAlign = 0;
    AddStatic(kVerseLabelId, "Verse:", left);
    AddPullDownList(kVerseId);
    static const char* const verses[] = {"Verse 1", "Verse 2", "Verse 3", "Verse 4", "Verse 5", nullptr};
    PDLFill(kVerseId, verses);
    HandlePDLSelChange(kVerseId, kCmVerse);
    AddCheckBox(kUseDefaultId, "Use default style");
    m_panel.Embed(*this);
    AddHLine(kLineId);
    AddOkCancelHelp();
    SetCaption("Lyrics Style");

    PDLSetCurSel(kVerseId, 0);
    m_tabs.SelectTabWithDataTag(kTabDefault);
    // The first tab is activated by hand, since kCmAfterTab does nothing for a tab that equals
    // m_lastTab.
    m_lastTab = kTabDefault;
    Activate(kTabDefault);
    // Connected only after the first slot is shown, so that filling the panel is not reported as
    // an edit.
    m_panel.SetNotify(this);
    CenterToParent();
}

void MVLyricStyleDlg::LayoutControls()
{
    const double scale = GetBackingScaleFactor();
    const int W = static_cast<int>(MVTextStylePanel::kWidth * scale);
    const int r = RoundCharHeight(1.23f);
    const int h = RoundCharHeight(0.59f);
    const int g = RoundCharWidth(1.25f);
    const int column = m_panel.GetSecondColumnX();
    const int columnWidth = m_panel.GetSecondColumnWidth();
    int t = 0;
    const int tabHeight = RoundCharHeight(2.2f);
    MoveControlPixels(kTabsId, 0, t, W, tabHeight);
    m_tabs.LayoutTabs();
    m_tabs.Update();
    t += tabHeight + h;
    // Rows that do not apply take no height, so the panel moves up: the verse row is for verses
    // only, and the check box row is left out for the default style. The layout therefore depends
    // on m_slot being set first.
    if (m_slot != kDefaultSlot && m_slot != 0) {
        MoveControlPixels(kVerseLabelId, g, t + 2, column - g, r);
        MoveControlPixels(kVerseId, column, t, columnWidth, r);
        t += r + h;
    }
    if (m_slot != kDefaultSlot) {
        MoveControlPixels(kUseDefaultId, column, t, columnWidth, r);
        t += r + h / 2;
    }
    const int panelHeight = static_cast<int>(MVTextStylePanel::kHeight * scale);
    m_panel.MovePixels(0, t, W, panelHeight);
    t += panelHeight + h / 2;
    MVLayoutLineAndButtons(*this, kLineId, g, W - 2 * g, t, W);
}

void MVLyricStyleDlg::ShowSlot()
{
    if (m_slot == kDefaultSlot) {
        SetCheck(kUseDefaultId, false);
        m_panel.UpdateFontControls(m_defaultFont);
        m_panel.SetColor(m_defaultColour);
        return;
    }
    const Slot& slot = m_slots[m_slot];
    SetCheck(kUseDefaultId, slot.useDefault);
    m_panel.UpdateFontControls(slot.font);
    m_panel.SetColor(slot.colour);
}

void MVLyricStyleDlg::Activate(unsigned long tag)
{
    if (tag == kTabVerse) {
        ShowControl(kVerseLabelId, true);
        ShowControl(kVerseId, true);
        ShowControl(kUseDefaultId, true);
        EnableControl(kUseDefaultId, true);
        const int selection = PDLGetCurSel(kVerseId);
        // Verse positions are one lower than their slots, slot 0 being the chorus: "Verse 3" is
        // position 2 and slot 3. Without a valid selection m_slot stays as it was.
        if (selection >= 0 && selection <= 4)
            m_slot = static_cast<unsigned char>(selection + 1);
    } else if (tag == kTabChorus) {
        ShowControl(kVerseLabelId, false);
        ShowControl(kVerseId, false);
        ShowControl(kUseDefaultId, true);
        EnableControl(kUseDefaultId, true);
        m_slot = 0;
    } else {
        ShowControl(kVerseLabelId, false);
        ShowControl(kVerseId, false);
        ShowControl(kUseDefaultId, false);
        EnableControl(kUseDefaultId, false);
        m_slot = kDefaultSlot;
    }
    // Both calls read m_slot, so they must follow the branches above.
    LayoutControls();
    ShowSlot();
}

LFontAttributes MVLyricStyleDlg::ReadPanelFont(const LFontAttributes& base) const
{
    // Starts from the given font so that whatever the panel does not write keeps its value.
    LFontAttributes font(base);
    m_panel.UpdateFontKeepingSize(font);
    return font;
}

void MVLyricStyleDlg::EvFontChanged()
{
    if (m_slot == kDefaultSlot) {
        const LFontAttributes font = ReadPanelFont(m_defaultFont);
        // This handler also runs on tab changes, verse changes and OK, when nothing may have been
        // edited. The comparison keeps such a call from having any effect; for a line's slot it
        // would otherwise switch off the default style.
        if (MVSameFont(font, m_defaultFont))
            return;
        m_defaultFont = font;
        // Slots that follow the default hold their own copy of it, so each new default font has to
        // be passed on to them.
        for (Slot& slot : m_slots)
            if (slot.useDefault)
                slot.font = font;
        return;
    }
    if (m_slot >= kSlots)
        return;
    Slot& slot = m_slots[m_slot];
    const LFontAttributes font = ReadPanelFont(slot.font);
    if (MVSameFont(font, slot.font))
        return;
    slot.useDefault = false;
    slot.font = font;
    SetCheck(kUseDefaultId, false);
}

void MVLyricStyleDlg::EvColorChanged()
{
    const LGuiColor colour = m_panel.GetColor();
    if (m_slot == kDefaultSlot) {
        if (MVSameColour(colour, m_defaultColour))
            return;
        m_defaultColour = colour;
        for (Slot& slot : m_slots)
            if (slot.useDefault)
                slot.colour = colour;
        return;
    }
    if (m_slot >= kSlots)
        return;
    Slot& slot = m_slots[m_slot];
    if (MVSameColour(colour, slot.colour))
        return;
    // Font and colour share one flag. If verse 2 follows the default and gets its own colour, it
    // keeps its present font too, and later changes to the default font no longer reach it.
    slot.useDefault = false;
    slot.colour = colour;
    SetCheck(kUseDefaultId, false);
}

void MVLyricStyleDlg::ClickTab(unsigned long tag)
{
    // Runs the same store, select and show steps as a tab change by the user; the order matters
    // because the first command must still see the old slot.
    Command(kCmBeforeTab, 0);
    m_tabs.SelectTabWithDataTag(tag);
    Command(kCmAfterTab, 0);
}

void MVLyricStyleDlg::Command(int id, int extra)
{
    switch (id) {
    case kCmBeforeTab:
        // m_slot still names the tab being left, so the panel's contents go to the right slot.
        EvFontChanged();
        EvColorChanged();
        return;
    case kCmAfterTab: {
        // With no tab selected, the default tab is taken.
        const unsigned long tag = m_tabs.selectedTab ? m_tabs.selectedTab->dataTag : kTabDefault;
        if (tag == m_lastTab)
            return;
        Activate(tag);
        m_panel.BubbleTipHide();
        m_lastTab = tag;
        return;
    }
    case kCmVerse: {
        const int selection = PDLGetCurSel(kVerseId);
        if (selection < 0 || selection > 4 || selection + 1 == m_slot)
            return;
        // No command announces a verse change beforehand, so the old verse's edits are stored
        // here, before m_slot changes. A new layout is not needed, as all verses show the same
        // rows.
        EvFontChanged();
        EvColorChanged();
        m_slot = static_cast<unsigned char>(selection + 1);
        ShowSlot();
        return;
    }
    case kUseDefaultId: {
        if (m_slot >= kSlots)
            return;
        Slot& slot = m_slots[m_slot];
        // Ticking the box replaces the line's own font and colour with the defaults. Clearing it
        // keeps the current values and only stops later default changes from reaching the line.
        if (GetCheck(kUseDefaultId)) {
            slot.useDefault = true;
            slot.font = m_defaultFont;
            slot.colour = m_defaultColour;
            m_panel.UpdateFontControls(slot.font);
            m_panel.SetColor(slot.colour);
        } else {
            slot.useDefault = false;
        }
        return;
    }
    default:
        LDialog::Command(id, extra);
    }
}

bool MVLyricStyleDlg::CmOk()
{
    // The size is checked before anything is stored, so a refusal leaves both the slots and the
    // record untouched.
    if (!m_panel.CheckFontSize())
        return false;
    // Collects what the panel still holds for the current slot; a changed default also reaches the
    // slots that follow it before they are copied out.
    EvFontChanged();
    EvColorChanged();
    m_record.defaultFont = m_defaultFont;
    m_record.defaultColour = m_defaultColour;
    for (unsigned i = 0; i < kSlots; ++i) {
        m_record.lines[i].useDefault = m_slots[i].useDefault;
        m_record.lines[i].font = m_slots[i].font;
        m_record.lines[i].colour = m_slots[i].colour;
    }
    return true;
}

void MVLyricStyleDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "lyricsstyle");
}

void MVLyricStyleDlg::DestroyDialog()
{
    // The panel is disconnected before it is destroyed, so that it cannot call back into this
    // dialog while it is being taken down.
    m_panel.SetNotify(nullptr);
    m_panel.Destroy();
    m_tabs.DestroyPaintControl();
}

// ---- The editor's requests

bool MVScoreDialogsPresenter::Present(MVLyricTextDialog& dialog)
{
    MVLyricTextDlg window(dialog.node, dialog.score, dialog.text.GetString(), dialog.font, dialog.colour);
    return MVRunTextDialog(window, m_parent, dialog.text, dialog.font, dialog.colour);
}

bool MVScoreDialogsPresenter::Present(MVLyricStyleDialog& dialog)
{
    // The window keeps a reference to the record, which must outlive it; here the window ends with
    // this call.
    MVLyricStyleDlg window(dialog);
    return window.Open(m_parent);
}
