/*
 * Shows a dialog that offers a list of choices as command links, with optional details, a check
 * box and a Cancel or Close button. Run opens it and returns the id of the chosen item, or -1 when
 * none was chosen. InitDialog creates and measures the controls, sizes the dialog from them and
 * passes the measured heights to BuildLayout, which describes the same rows as a layout table.
 * Command translates a link's control id back into the item's id, and the check box state is
 * copied into m_checked before the dialog goes away.
 */
#include "library/widgets/LDialogMenu.h"

#include "mac/controls/LCommandLinkButton.h"
#include "mac/drawing/LPaintTypes.h"

namespace {

int LDialogMenuMax(int a, int b)
{
    return a > b ? a : b;
}

} // namespace

LDialogMenu::LDialogMenu(PView* parent, const char* title, const char* message, const char* details,
                         const LDialogMenuItem* items, int defaultId, bool closeStyle)
    : m_parentView(parent), m_title(title), m_message(message), m_details(details), m_items(items),
      m_defaultId(defaultId), m_closeStyle(closeStyle)
{
    // The item array ends at the first id that is not positive. Only the pointer is kept, so the
    // array must stay alive while the dialog is in use. Positive ids also keep a choice distinct
    // from the -1 for no choice.
    if (m_items)
        while (m_items[m_count].id > 0)
            ++m_count;
}

LDialogMenu::~LDialogMenu() = default;

int LDialogMenu::Run()
{
    if (!m_mayCancel)
        m_showCancel = false;
    // Reset on each run, so a cancelled second run cannot return the choice of the first.
    m_result = -1;
    bool ok = false;
    if (m_presetWidth != 0 && m_presetHeight != 0)
        ok = OpenBlankNonResizable(m_parentView, m_presetWidth, m_presetHeight);
    else
        ok = OpenBlankNonResizable(m_parentView, 200, 200);
    // The cell belongs to the layout table, so the pointer is dropped once the dialog has
    // finished.
    m_detailsCell = nullptr;
    return ok ? m_result : -1;
}

void LDialogMenu::InitDialog()
{
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    // Sizes are given in character widths and heights, so the dialog grows with its font. At a
    // character width of 8, rx(2) is 16 and rx(50) is 400.
    auto rx = [cw](float v) { return LPaintRoundSize(v * cw); };
    auto ry = [ch](float v) { return LPaintRoundSize(v * ch); };
    const int gap = ry(0.59f);
    const int margin = rx(2);
    const int buttonGap = rx(1.25f);

    if (!m_mayCancel)
        m_showCancel = false;
    SetCaption(m_title ? m_title : "");
    AddStatic(kMessageId, m_message ? m_message : "");
    m_headingFont.CreateFromDialog(m_rootView, 1.3f, nullptr, kFontStyleOn, kFontStyleFromSource,
                                   kFontStyleFromSource, kFontStyleFromSource);
    if (PView* message = GetControlHandle(kMessageId))
        SetControlFont(message, m_headingFont);

    // The narrowest content is 50 characters plus two margins, 432 at a character width of 8. The
    // loop below raises it to the widest link.
    int64_t minimum = rx(50) + 2 * margin;
    LVector<int> linkHeights;
    int defaultIndex = -1;
    for (int i = 0; i < m_count; ++i) {
        const LDialogMenuItem& item = m_items[i];
        AddCommandLink(kFirstLinkId + i, item.caption ? item.caption : "", item.note ? item.note : "");
        int w = 0, h = 0;
        MeasureCommandLinkButtonSizePixels(kFirstLinkId + i, w, h);
        // Kept for two later uses: placing the links here and setting their minimum heights in
        // BuildLayout.
        linkHeights.Add(h);
        if (w > minimum)
            minimum = w;
        // The first item with the default id wins if several share it.
        if (item.id == m_defaultId && defaultIndex < 0)
            defaultIndex = i;
    }

    int64_t bottom = 0;
    int checkHeight = 0;
    if (m_showCheckBox) {
        int textWidth = int(MeasureStaticTextWidthPixels(m_checkBoxText));
        // A long check box text may claim at most 300 pixels of the row. Its height is then
        // measured at that width, so wrapped lines are counted.
        textWidth = textWidth < 300 ? textWidth : 300;
        checkHeight = MeasureStaticTextHeightPixels(m_checkBoxText, textWidth);
        bottom += textWidth + buttonGap;
    }
    int cancelWidth = 0;
    if (m_showCancel) {
        AddButton(kCmCancel, m_closeStyle ? "Close" : "Cancel");
        _SetButtonStyleCancel(kCmCancel);
        cancelWidth = MeasureCancelButtonWidthPixels();
        // The bottom row places a button at the width its frame has; made
        // off screen, the frame is wider than the dialog.
        if (PView* cancel = GetControlHandle(kCmCancel)) {
            const double s = GetBackingScaleFactor();
            cancel->SetFrameSize(PSizeMake(cancelWidth / s, ry(1.23f) / s));
        }
        bottom += cancelWidth + buttonGap;
    }
    // A bottom row wider than any screen must not size the dialog.
    int64_t widened = bottom > minimum ? bottom : minimum;
    widened = widened < 100000 ? widened : 100000;
    // The cap limits the bottom row only. With a minimum of 432, a row of 520 gives 520 and a row
    // of 150000 gives 100000, but a minimum above the cap still wins here.
    const int g = int(widened > minimum ? widened : minimum);

    int y = ry(0.94f);
    const int messageHeight = MeasureStaticTextHeightPixels(kMessageId, g);
    MoveControlPixels(kMessageId, margin, y, g, messageHeight);
    y += messageHeight + 2 * gap;

    int detailsHeight = 0;
    if (m_details && m_details[0]) {
        AddStatic(kDetailsId, m_details);
        detailsHeight = MeasureStaticTextHeightPixels(kDetailsId, g);
        MoveControlPixels(kDetailsId, margin, y, g, detailsHeight);
        y += detailsHeight + gap;
    }

    for (int i = 0; i < m_count; ++i) {
        MoveControlPixels(kFirstLinkId + i, margin, y, g, linkHeights[uint64_t(i)]);
        y += linkHeights[uint64_t(i)] + gap;
    }

    if (m_showCheckBox || m_showCancel) {
        AddHLine(kLDialogSeparatorId);
        y += gap + 1;
    }

    // Created even when it is not shown, because LayoutControls addresses it on every layout.
    // Hidden, it has a height of 0 and adds nothing to the row.
    AddCheckBox(kCheckBoxId, m_checkBoxText);
    SetCheck(kCheckBoxId, m_checked);
    ShowControl(kCheckBoxId, m_showCheckBox);
    MoveControlPixels(kCheckBoxId, margin, y, g - (m_showCancel ? cancelWidth : 0), checkHeight);

    int rowHeight = checkHeight;
    if (m_showCancel)
        rowHeight = LDialogMenuMax(rowHeight, ry(1.23f));

    // Margins and button gaps are added on both sides: a g of 432 with 16 and 10 gives 432 + 2 *
    // 26 = 484.
    const int width = g + 2 * (margin + buttonGap);
    const int height = y + GetBottomLayoutInset() + ry(0.94f) + rowHeight;
    SizeDialogPixels(width, height);
    CenterDialog();
    LayoutOkCancelHelp(0, 0, width, height);
    // Without a matching default id the first link becomes the default button, and with no items
    // there is none.
    if (m_count > 0)
        _SetButtonStyleOk(kFirstLinkId + (defaultIndex < 0 ? 0 : defaultIndex));
    SetWindowCloseButton(m_closeStyle);

    BuildLayout(messageHeight, detailsHeight, linkHeights);
}

void LDialogMenu::BuildLayout(int messageHeight, int detailsHeight, const LVector<int>& linkHeights)
{
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    auto rx = [cw](float v) { return LPaintRoundSize(v * cw); };
    auto ry = [ch](float v) { return LPaintRoundSize(v * ch); };
    const int gap = ry(0.59f);
    using Table = LGUILayoutTableTemplate<LWindow>;

    LGUILayoutRootTableTemplate<LWindow>& root = GetRootTable();
    // Clearing the table discards its old cells, so the pointer to the details cell has to be
    // reset along with it.
    root.Clear();
    m_detailsCell = nullptr;
    Table* inner = root.ApplyMargins(*this, rx(2), ry(0.94f), rx(2), ry(0.94f));
    if (!inner)
        return;
    auto spacerRow = [&](int height, int weightY) {
        inner->StartRow();
        inner->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, height, 100, weightY));
        inner->EndRow();
    };
    inner->AddRowControlElastic(kMessageId, 0, messageHeight, 100, 0);
    spacerRow(2 * gap, 0);
    if (m_details && m_details[0]) {
        m_detailsCell = inner->AddRowControlElastic(kDetailsId, 0, detailsHeight, 100, 0);
        spacerRow(3 * gap, 0);
    }
    if (m_count > 0) {
        inner->StartRow();
        if (auto* box = inner->AddVBox(*this)) {
            for (int i = 0; i < m_count; ++i) {
                // Gaps go between links only, not above the first.
                if (i > 0)
                    box->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, gap, 0, 0));
                const int h = linkHeights[uint64_t(i)];
                LGUILayoutAttributes a;
                a.minWidth = rx(25);
                a.minHeight = h;
                a.weightX = 100;
                a.weightY = 25;
                // A link may stretch to six character heights but is never capped below its
                // measured height. At a character height of 16 the limit is 96, so a link of 60
                // may grow to 96 while one of 120 stays at 120.
                a.maxHeight = LDialogMenuMax(ry(6), h);
                box->AddCell(new (std::nothrow) LGUILayoutControlTemplate<LWindow>(kFirstLinkId + i, a));
            }
            box->EndTable(*this);
        }
        inner->EndRow();
    }
    // This empty row takes up spare height and pushes the check box to the bottom.
    spacerRow(0, 100);
    if (m_showCheckBox)
        inner->AddRowControlElastic(kCheckBoxId, rx(30), ry(1.23f), 100, 0);
    inner->EndTable(*this);
}

void LDialogMenu::LayoutControls(int x, int y, int width, int height)
{
    ShowControl(kCheckBoxId, m_showCheckBox);
    if (m_detailsCell) {
        const int textWidth = width - 2 * LPaintRoundSize(2 * GetCharWidthPixels());
        // The details text wraps differently at each width, so its minimum height is measured
        // again before the base class distributes the space. A width of 484 with characters 8 wide
        // leaves 452 for the text, and the floor of 1 keeps the measured width positive in a tiny
        // dialog.
        m_detailsCell->attributes.minHeight = MeasureStaticTextHeightPixels(kDetailsId, textWidth > 1 ? textWidth : 1);
    }
    LDialog::LayoutControls(x, y, width, height);
}

void LDialogMenu::ReadCheckBox()
{
    if (m_showCheckBox)
        m_checked = GetCheck(kCheckBoxId);
}

void LDialogMenu::Command(int id, int extra)
{
    // Read before the command is handled, since handling it may close the dialog and take the
    // control with it.
    ReadCheckBox();
    if (id >= kFirstLinkId && id < kFirstLinkId + m_count) {
        // Link control ids are consecutive, so the offset is the item's index: kFirstLinkId + 2
        // selects m_items[2]. The result is stored before the OK command closes the dialog. Other
        // commands leave m_result at -1.
        m_result = m_items[id - kFirstLinkId].id;
        LDialog::Command(kCmOk, 0);
        return;
    }
    LDialog::Command(id, extra);
}

bool LDialogMenu::CmOk()
{
    if (m_showCheckBox)
        m_checked = GetCheck(kCheckBoxId);
    return true;
}

bool LDialogMenu::CmCancel()
{
    // Refuses to cancel when a choice is required, leaving m_checked as it was.
    if (!m_mayCancel)
        return false;
    // The check box state is kept on cancelling too, so the caller can read it whatever the
    // outcome.
    if (m_showCheckBox)
        m_checked = GetCheck(kCheckBoxId);
    return true;
}
