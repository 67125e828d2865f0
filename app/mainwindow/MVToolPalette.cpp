/*
 * Builds the tool palettes: a fixed note toolbox, and a scrolling group of collapsible, movable
 * panels with a pull-down to reach them. A tool button's command id is kMVToolCommandFirst plus
 * the tool's number, and a click sends that number to the host or target window. The click does
 * not decide which button stays down; SetTool does, and nLatchedButton remembers it. The group
 * passes a new tool to each panel and opens the one that claims it. Collapsed states and the
 * current panel are kept in the "GroupedToolbox" settings.
 */
#include "app/mainwindow/MVToolPalette.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/mainwindow/MVFretBoardToolboxPanel.h"
#include "app/mainwindow/MVTempoToolboxPanel.h"
#include "app/mainwindow/MVToolboxPanels.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LSettings.h"
#include "mac/controls/LControls.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LScrollView.h"
#include "platform/windows/PView.h"

namespace {

// The window's character units: u across, v down.
int MVPaletteRound(float units, float unitPixels)
{
    // Rounds to the nearest pixel: 2.8 units of 17 pixels are 47.6 and become 48.
    return int(std::floor(units * unitPixels + 0.5f));
}

// The palette's units: u = 8 and v = 17 points in the window's pixels.
float MVPaletteU(const LMacWindow& window)
{
    // A scale of zero or less counts as 1, so the layout cannot shrink to nothing. At scale 2 the
    // unit is 16 pixels.
    const double s = window.GetBackingScaleFactor();
    return float(8.0 * (s > 0 ? s : 1));
}

float MVPaletteV(const LMacWindow& window)
{
    const double s = window.GetBackingScaleFactor();
    return float(17.0 * (s > 0 ? s : 1));
}

void MVPaletteSetTooltip(LMacWindow& window, int id, const char* text)
{
    if (PView* view = window.GetControlHandle(id))
        view->SetToolTip(text);
}

// The origin of the clip view's bounds is how far the content is scrolled, in points; 30 points at
// scale 2 give 60 pixels. Without a scroll view the answer is 0.
int MVPaletteScrollY(LEmbeddedWindow& window)
{
    if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(window.GetScrollPart().GetScrollView()))
        if (PView* clip = scroll->GetContentView())
            return int(clip->GetBounds().origin.y * window.GetBackingScaleFactor());
    return 0;
}

// After a click a check button has toggled itself: the latch follows the
// window's tool only.
void MVPaletteResyncLatch(LCoolButtonContainer& buttons, int id, int latched)
{
    LMacWindow* window = buttons.GetCoolButtonWindow();
    LCocoaButtonImpl* button = window ? window->GetButton(id) : nullptr;
    if (!button || !button->IsTypeCheckButton())
        return;
    // Down only if this is the latched button: with button A latched, a click on B that changes no
    // tool leaves B up again.
    buttons.SetCoolButtonDown(id, id == latched);
}

// A panel button's release comes back as this command plus its id.
constexpr int kMVPanelReleaseBase = 10000;

} // namespace

// Writes the plain text first, then replaces it if a key is mapped to the command: "Tuplet tool"
// with a key described as "N" becomes "Tuplet tool (N)". The first matching row wins. A null text
// counts as empty, and longer results are cut to fit the 260 bytes.
void MVToolButtonTooltip(char (&out)[260], const char* text, int command)
{
    std::snprintf(out, sizeof out, "%s", text ? text : "");
    for (const LKeyToCommandMap& row : keyMap)
        if (row.command == command) {
            LStringLongTemplate<char> key;
            row.key.GetDescription(key);
            LStringLongTemplate<char> shown;
            shown.tsprintfappend("%s (%s)", text ? text : "", key.GetString());
            std::snprintf(out, sizeof out, "%s", shown.GetString());
            return;
        }
}

// ---- MVToolbox

void MVToolbox::MakeTransparentImageButton(MVToolID tool, const char* tooltip, int image)
{
    // Command and the layout methods use the same sum, so the button must be created with exactly
    // this id.
    const int id = kMVToolCommandFirst + int(tool);
    AddCoolButtonBitmapOnly(id);
    SetButtonImage(id, image);
    char tip[260];
    MVToolButtonTooltip(tip, tooltip, id);
    MVPaletteSetTooltip(*this, id, tip);
}

void MVToolbox::MakeTextOnlyButton(int id, const char* caption, const char* tooltip)
{
    AddCoolButtonTextOnly(id, caption);
    char tip[260];
    MVToolButtonTooltip(tip, tooltip, id);
    MVPaletteSetTooltip(*this, id, tip);
}

// Without a host the message is dropped, so the toolbox can exist before one is set.
void MVToolbox::SendToHost(int message, long data1, long data2)
{
    if (m_host)
        LMacWindow::SendInterWinMessage(m_host->GetRootView(), message, data1, data2);
}

// Turns the id back into the tool's number by subtracting kMVToolCommandFirst; ids outside the
// range go to the base class.
void MVToolbox::Command(int id, int extra)
{
    if (id >= kMVToolCommandFirst && id <= kMVToolCommandLast) {
        SendToHost(1, id - kMVToolCommandFirst, 0);
        return;
    }
    LEmbeddedWindow::Command(id, extra);
}

void MVToolbox::InitBackground()
{
    background.SetBackgroundParentWindowColour();
    background.PaintBackgroundInit(*this);
}

// Takes things down in the reverse order of their setup, the background before the button
// container.
void MVToolbox::DestroyDialog()
{
    background.PaintBackgroundDestroy(*this);
    CoolButtonContainerDestroy(*this);
}

// ---- MVNoteToolbox

namespace {

struct MVNoteToolboxButton {
    unsigned tool;
    int image;
    const char* tooltip;
};

// From 10 to 23 each note has an even number and the rest of the same length the next odd one.
// LayoutControls uses this to put each pair in one row.
const MVNoteToolboxButton kMVNoteToolboxButtons[] = {
    {3, 508, "Selection tool"},
    {5, 509, "Pan tool (Hold Left Mouse Button)"},
    {4, 511, "Barline tool"},
    {6, 510, "Zoom tool"},
    {10, 513, "Whole/Semibreve Note"},
    {12, 514, "Half/Minim Note"},
    {14, 515, "Quarter/Crotchet Note"},
    {16, 516, "Eighth/Quaver Note"},
    {18, 517, "Sixteenth/Semiquaver Note"},
    {20, 518, "Thirty-second/Demisemiquaver Note"},
    {22, 519, "Sixty-fourth/Hemidemisemiquaver Note"},
    {11, 520, "Whole/Semibreve Rest"},
    {13, 521, "Half/Minim Rest"},
    {15, 522, "Quarter/Crotchet Rest"},
    {17, 523, "Eighth/Quaver Rest"},
    {19, 524, "Sixteenth/Semiquaver Rest"},
    {21, 525, "Thirty-second/Demisemiquaver Rest"},
    {23, 526, "Sixty-fourth/Hemidemisemiquaver Rest"},
    {24, 527, "Slur tool"},
    {25, 528, "Tuplet tool"},
    {26, 782, "Tie the selected note next to it"},
};

// The voice buttons take 4029 to 4032; the cases in Command list the same numbers and must change
// with them.
constexpr int kMVVoiceFirst = 4029;

} // namespace

// Sets up the container and background, then adds the tool buttons and the four voice buttons. The
// voice fonts come last because they are copied from the first voice button, which must exist by
// then.
void MVNoteToolbox::InitDialog()
{
    CoolButtonContainerInit(*this);
    InitBackground();
    for (const MVNoteToolboxButton& b : kMVNoteToolboxButtons)
        MakeTransparentImageButton(MVToolID(b.tool), b.tooltip, b.image);
    for (int voice = 0; voice < 4; ++voice) {
        char caption[4], tip[32];
        std::snprintf(caption, sizeof caption, "%d", voice + 1);
        std::snprintf(tip, sizeof tip, "Voice %d", voice + 1);
        MakeTextOnlyButton(kMVVoiceFirst + voice, caption, tip);
    }
    if (LCocoaButtonImpl* first = GetButton(kMVVoiceFirst)) {
        fontVoice.CreateFromControl(first, 1.0f, nullptr, kFontStyleFromSource, kFontStyleFromSource,
                                    kFontStyleFromSource, kFontStyleFromSource);
        // Differs from the normal font in a single style argument; UpdateVoice swaps the two to
        // mark the current voice.
        fontVoiceBold.CreateFromControl(first, 1.0f, nullptr, kFontStyleOn, kFontStyleFromSource,
                                        kFontStyleFromSource, kFontStyleFromSource);
    }
}

// Places the buttons in two columns from top to bottom. At scale 1 a button is W = 48 pixels wide,
// with T = 10 between blocks and g = 4 between rows. The right column starts at 48 + 6 = 54, three
// pixels after the left one ends at 51.
void MVNoteToolbox::LayoutControls(int, int, int w, int)
{
    // Read before anything moves and set again at the end, so a new layout does not lose the
    // scroll position.
    const int scrollY = MVPaletteScrollY(*this);
    const float u = MVPaletteU(*this);
    const int W = MVPaletteRound(6.0f, u), T = MVPaletteRound(1.25f, u), g = MVPaletteRound(0.5f, u);
    nButtonSide = W;
    const int left = 3, right = W + 6;
    int y = T;
    auto row = [&](unsigned a, unsigned b) {
        MoveControlPixels(kMVToolCommandFirst + int(a), left, y, W, W);
        MoveControlPixels(kMVToolCommandFirst + int(b), right, y, W, W);
        y += W;
    };
    row(3, 4);
    y += g;
    row(5, 6);
    y += T;
    for (unsigned note = 10; note <= 20; note += 2) {
        row(note, note + 1);
        y += g;
    }
    // Kept out of the loop's range; a block space follows this row instead of the small gap.
    row(22, 23);
    y += T;
    row(25, 24);
    y += g;
    // Spans both columns: 2 * 48 + 3 = 99 pixels from 3 to 102, where the right column ends too.
    MoveControlPixels(kMVToolCommandFirst + 26, left, y, 2 * W + 3, W);
    y += W + T;
    // Fits four voice buttons into one row: with W = 48 and g = 4, h is 22 and the buttons start
    // at 4, 30, 57 and 83.
    const int h = (W - g) / 2;
    const int xs[4] = {g, 2 * g + h, 3 * g + 2 * h + 1, 4 * g + 3 * h + 1};
    for (int voice = 0; voice < 4; ++voice)
        MoveControlPixels(kMVVoiceFirst + voice, xs[voice], y, h, h + 2);
    SetContentSize(w, y + h + 2 + g);
    SetScrollPositionY(scrollY);
}

// Handles its own commands first: a voice goes to the host as 0 to 3 with message 14. Tool buttons
// are left to the base class, which sends the tool.
void MVNoteToolbox::Command(int id, int extra)
{
    switch (id) {
    case 4026:
        SendToHost(19, 0, 0);
        return;
    case 4027:
        SendToHost(20, 0, 0);
        return;
    case 4029:
    case 4030:
    case 4031:
    case 4032:
        SendToHost(14, id - kMVVoiceFirst, 0);
        return;
    default:
        break;
    }
    // Must run before the latch is put right: if the host answers with SetTool during the call,
    // nLatchedButton already names the new button.
    MVToolbox::Command(id, extra);
    if (id >= kMVToolCommandFirst && id <= kMVToolCommandLast)
        MVPaletteResyncLatch(*this, id, nLatchedButton);
}

void MVNoteToolbox::SetTool(MVToolID tool)
{
    const unsigned t = tool;
    if (nLatchedButton >= 0)
        SetCoolButtonUp(nLatchedButton);
    nLatchedButton = -1;
    // Only these tools keep a button down here. The tie button, 26, is left out and comes up again
    // after a click; a tool from another panel leaves no button latched.
    if ((t >= 3 && t <= 6) || (t >= 10 && t <= 25)) {
        nLatchedButton = kMVToolCommandFirst + int(t);
        SetCoolButtonDown(nLatchedButton);
    }
}

// The old voice is reset before the new one is made bold, so passing the same voice twice still
// ends in bold. Numbers outside 0 to 3 are passed over.
void MVNoteToolbox::UpdateVoice(int voice, int oldVoice)
{
    if (oldVoice >= 0 && oldVoice <= 3)
        if (LCocoaButtonImpl* button = GetButton(kMVVoiceFirst + oldVoice))
            SetControlFont(button, fontVoice);
    if (voice >= 0 && voice <= 3)
        if (LCocoaButtonImpl* button = GetButton(kMVVoiceFirst + voice))
            SetControlFont(button, fontVoiceBold);
}

// ---- MVToolboxPanelBase

MVToolboxPanelBase::MVToolboxPanelBase(int titleId, const char* title, LMacWindow* target, const char* collapsedKey)
    : LEmbeddedWindowTitled(titleId, title, false, false, false, false), pTarget(target), pCollapsedKey(collapsedKey)
{
}

float MVToolboxPanelBase::UnitU() const
{
    return MVPaletteU(*this);
}

float MVToolboxPanelBase::UnitV() const
{
    return MVPaletteV(*this);
}

// At scale 1 the margin is 8 pixels and the gap, half a unit, is 4.
int MVToolboxPanelBase::Margin() const
{
    return MVPaletteRound(1.0f, MVPaletteU(*this));
}

int MVToolboxPanelBase::Gap() const
{
    return MVPaletteRound(0.5f, MVPaletteU(*this));
}

int MVToolboxPanelBase::ButtonHeight() const
{
    return MVPaletteRound(2.8f, MVPaletteV(*this));
}

void MVToolboxPanelBase::InitPanel()
{
    CoolButtonContainerInit(*this);
    background.SetBackgroundSolidColor(LGuiColorRef(LGuiColor8(240, 240, 240)));
    background.PaintBackgroundInit(*this);
}

void MVToolboxPanelBase::DestroyPanel()
{
    // The collapsed state is written here and not at each click; AddToolboxPanel reads it back
    // under the same key. It is "1" or "0".
    if (pCollapsedKey)
        LUserSettingSetString("GroupedToolbox", pCollapsedKey, IsCollapsed() ? "1" : "0");
    background.PaintBackgroundDestroy(*this);
    CoolButtonContainerDestroy(*this);
}

void MVToolboxPanelBase::SendToTarget(int message, long data1, long data2)
{
    if (pTarget)
        LMacWindow::SendInterWinMessage(pTarget->GetRootView(), message, data1, data2);
}

// A press sends the tool and then puts the latch right. A release arrives as the same id plus
// 10000 and only puts the latch right, so one click chooses the tool once.
void MVToolboxPanelBase::Command(int id, int extra)
{
    if (id >= kMVToolCommandFirst && id <= kMVToolCommandLast) {
        SendToTarget(1, id - kMVToolCommandFirst, 0);
        MVPaletteResyncLatch(*this, id, nLatchedButton);
        return;
    }
    if (id >= kMVPanelReleaseBase + kMVToolCommandFirst && id <= kMVPanelReleaseBase + kMVToolCommandLast) {
        MVPaletteResyncLatch(*this, id - kMVPanelReleaseBase, nLatchedButton);
        return;
    }
    LEmbeddedWindowTitled::Command(id, extra);
}

void MVToolboxPanelBase::MakeTransparentImageButton(MVToolID tool, const char* tooltip, int image, int width,
                                                    int height)
{
    const int id = kMVToolCommandFirst + int(tool);
    AddCoolButtonBitmapOnly(id);
    // Given a size, the image is loaded at that size; with a zero or negative width or height it
    // is set by its number alone.
    if (width >= 1 && height >= 1) {
        LGuiJPG sized;
        if (sized.LoadFromResource(image, width, height))
            SetButtonImage(id, sized);
    } else {
        SetButtonImage(id, image);
    }
    // Acts on the press; the release only puts the latch back.
    CoolButtonInitUpDown(id, kMVPanelReleaseBase + id, id, false, false);
    char tip[260];
    MVToolButtonTooltip(tip, tooltip, id);
    MVPaletteSetTooltip(*this, id, tip);
}

// Takes a complete command id, not a tool number, and sets the tooltip as given, without looking
// for a key.
void MVToolboxPanelBase::MakeBitmapButton(int id, const char* tooltip, int image, bool hover)
{
    AddCoolButtonBitmapOnly(id);
    SetButtonImage(id, image);
    CoolButtonInit(id, hover, false);
    MVPaletteSetTooltip(*this, id, tooltip);
}

// Lays out the tools from first to last in rows and returns the height used. For width 200 and
// three columns, with margin 8 and gap 4, a button is (200 - 8 - 16) / 3 = 58 wide. Seven tools of
// height 48 take three rows, 2 * 52 + 48 = 152. The numbers must be consecutive, since each one in
// the range gets a place.
int MVToolboxPanelBase::LayoutToolButtonRange(int first, int last, int width, int columns, int top,
                                              int buttonHeight)
{
    const int M = Margin(), g = Gap();
    // Keeps the division below from dividing by zero.
    if (columns < 1)
        columns = 1;
    const int bw = (width - g * (columns - 1) - 2 * M) / columns;
    int x = M, y = top, column = 0;
    for (int tool = first; tool <= last; ++tool) {
        MoveControlPixels(kMVToolCommandFirst + tool, x, y, bw, buttonHeight);
        // No new row after the last tool: six tools in three columns would otherwise report 152
        // instead of 100.
        if (++column == columns && tool < last) {
            column = 0;
            x = M;
            y += buttonHeight + g;
        } else {
            x += bw + g;
        }
    }
    return y + buttonHeight - top;
}

void MVToolboxPanelBase::LayoutTwoButtonsRow(int first, int second, int width, int y, int height)
{
    const int M = Margin(), g = Gap();
    const int w = (width - g - 2 * M) / 2;
    MoveControlPixels(kMVToolCommandFirst + first, M, y, w, height);
    // Placed from the right edge, so a pixel lost in the division widens the middle gap: for width
    // 201 the buttons are 90 wide, at 8 and 103, with 5 pixels between them.
    MoveControlPixels(kMVToolCommandFirst + second, width - w - M, y, w, height);
}

// Moves the latch to the tool's button if the tool lies in the range, and otherwise releases
// whatever this panel held down. The result says whether the tool belongs to it.
bool MVToolboxPanelBase::LatchRange(MVToolID tool, unsigned first, unsigned last)
{
    const unsigned t = tool;
    const bool belongs = first <= t && t <= last;
    const int id = kMVToolCommandFirst + int(t);
    // The button is already down, so it is not released and pressed again.
    if (belongs && id == nLatchedButton)
        return true;
    if (nLatchedButton >= 0)
        SetCoolButtonUp(nLatchedButton);
    nLatchedButton = -1;
    if (belongs) {
        nLatchedButton = id;
        SetCoolButtonDown(id);
    }
    return belongs;
}

// ---- MVToolboxGroup

MVToolboxGroup::MVToolboxGroup() : LEmbeddedWindow(false, false, false), container("", false, false, true, false) {}

// The container and the pull-down come first, because AddToolboxPanel inserts each panel into
// both. The stored panel is restored only once all are there.
void MVToolboxGroup::InitDialog()
{
    // 1.
    CoolButtonContainerInit(*this);
    background.SetBackgroundParentWindowColour();
    background.PaintBackgroundInit(*this);
    int w = 0, h = 0;
    GetClientSize(w, h);
    container.Init(*this, w, h);
    AddPullDownList(kMVToolboxPullDownId);
    MVPaletteSetTooltip(*this, kMVToolboxPullDownId, "Go to a toolbox");
    // 2. The panels in the order the pull-down lists them.
    AddToolboxPanel(new MVTextToolboxPanel(pTarget));
    AddToolboxPanel(new MVDynamicsToolboxPanel(pTarget));
    AddToolboxPanel(new MVClefToolboxPanel(pTarget));
    AddToolboxPanel(new MVKeySignatureToolboxPanel(pTarget));
    AddToolboxPanel(new MVTimeSignatureToolboxPanel(pTarget));
    AddToolboxPanel(new MVOctaveMarkToolboxPanel(pTarget));
    AddToolboxPanel(new MVPedalLineToolboxPanel(pTarget));
    AddToolboxPanel(new MVGlissandoToolboxPanel(pTarget));
    AddToolboxPanel(new MVTempoToolboxPanel(pTarget));
    AddToolboxPanel(new MVGuitarLinesToolboxPanel(pTarget));
    AddToolboxPanel(new MVFretBoardToolboxPanel(pTarget));
    AddToolboxPanel(new MVHandbellToolboxPanel(pTarget));
    // 3. Empty counts as "0".
    char shown[260] = {};
    LUserSettingGetString("GroupedToolbox", "HandbellTbxShow", "", shown);
    if (!shown[0] || !std::strcmp(shown, "0"))
        GetList().SetPanelVisible(GetList().GetPanelIndexFromTitleBarId(kMVHandbellPanelId), false);
    // 4.
    nCurrentPanel = LUserSettingGet<int>("GroupedToolbox", "CurrentTool", kMVTextPanelId);
    // A stored id that no entry of the pull-down carries falls back to the text panel.
    if (PDLFindItemData(kMVToolboxPullDownId, (unsigned long)(long)nCurrentPanel) < 0)
        nCurrentPanel = kMVTextPanelId;
    GetList().SetActivePanelByTitleBarId(nCurrentPanel, false);
    Relayout();
    ShowPanel(nCurrentPanel);
    SelectInPullDown(nCurrentPanel);
    // 5.
    HandlePDLSelChange(kMVToolboxPullDownId, kMVToolboxPullDownPicked);
    HandlePDLDropDown(kMVToolboxPullDownId, kMVToolboxPullDownOpening);
    HandleInterWinMessage(*this, kLTitledMsgCollapse);
    HandleInterWinMessage(*this, kLTitledMsgMove);
    ResetPanelRearrangeButtons();
}

// The container with its panels goes first, while the handlers, background and button container it
// was built upon still exist.
void MVToolboxGroup::DestroyDialog()
{
    container.Destroy();
    InterWinMessageHandlerDestroy();
    background.PaintBackgroundDestroy(*this);
    CoolButtonContainerDestroy(*this);
}

void MVToolboxGroup::AddToolboxPanel(MVToolboxPanelBase* panel)
{
    panel->EnableCollapse(true);
    char value[260] = {};
    LUserSettingGetString("GroupedToolbox", panel->GetCollapsedKey(), "", value);
    // An empty or missing value means open, so a panel starts open until a collapsed state has
    // been stored.
    const bool collapsed = value[0] && std::strcmp(value, "0") != 0;
    panel->SetCollapsed(collapsed);
    // A first setting only: each panel but the first can move up, and all can move down.
    // ResetPanelRearrangeButtons corrects the last one when the list is complete.
    panel->SetRearrange(true, GetList().GetPanelCount() > 0, true);
    const int titleId = panel->GetTitleBarId();
    char title[260];
    std::snprintf(title, sizeof title, "%s", panel->GetTitle());
    GetList().AddPanel(panel, true);
    panel->ShowControls(!collapsed);
    // The entry carries the title bar id, so a choice still finds its panel after the panels have
    // been moved.
    PDLAddString(kMVToolboxPullDownId, title, (unsigned long)(long)titleId);
}

// The first panel cannot go up and the last cannot go down, so this must run again after each
// move.
void MVToolboxGroup::ResetPanelRearrangeButtons()
{
    LEmbeddedWindowList& list = GetList();
    const int count = list.GetPanelCount();
    for (int i = 0; i < count; ++i)
        if (LEmbeddedWindowTitled* panel = list.GetPanelAtIndex(i))
            panel->SetRearrange(true, i > 0, i + 1 < count);
}

void MVToolboxGroup::Relayout()
{
    GetList().ResetContentSize();
    GetList().RelayoutWindow();
}

void MVToolboxGroup::ShowPanel(int titleId)
{
    GetList().ScrollToShowPanel(GetList().GetPanelIndexFromTitleBarId(titleId));
}

void MVToolboxGroup::SelectInPullDown(int titleId)
{
    PDLSetCurSel(kMVToolboxPullDownId, PDLFindItemData(kMVToolboxPullDownId, (unsigned long)(long)titleId));
}

// Gives 0 when nothing is selected, which Command takes as no choice.
int MVToolboxGroup::GetPullDownPanel() const
{
    const int index = PDLGetCurSel(kMVToolboxPullDownId);
    return index < 0 ? 0 : int(PDLGetItemData(kMVToolboxPullDownId, index));
}

int MVToolboxGroup::GetScrollY() const
{
    return MVPaletteScrollY(const_cast<MVToolboxGroup*>(this)->container.GetList());
}

MVToolboxPanelBase* MVToolboxGroup::GetPanel(int titleId) const
{
    const LEmbeddedWindowList& list = GetList();
    return dynamic_cast<MVToolboxPanelBase*>(list.GetPanelAtIndex(list.GetPanelIndexFromTitleBarId(titleId)));
}

void MVToolboxGroup::LayoutControls(int x, int y, int w, int h)
{
    // At scale 1, m is 4 and p is 1.23 * 17 = 20.91, rounded to 21, so the panels start at y + 2 *
    // 4 + 21 = y + 29.
    const int m = MVPaletteRound(0.5f, MVPaletteU(*this)), p = MVPaletteRound(1.23f, MVPaletteV(*this));
    MoveControlPixels(kMVToolboxPullDownId, x + m, y + m, w - 2 * m, p);
    const int top = y + 2 * m + p;
    container.MovePixels(0, top, w, h - top > 0 ? h - top : 0);
}

// The collapsed flag and the visibility of the controls must change together. The layout runs
// once, after all panels are switched.
void MVToolboxGroup::CollapseAllPanels(bool collapse)
{
    for (LEmbeddedWindowTitled* panel = GetList().GetFirstPanel(); panel; panel = panel->GetNextPanel()) {
        panel->SetCollapsed(collapse);
        panel->ShowControls(!collapse);
    }
    Relayout();
}

void MVToolboxGroup::Command(int id, int extra)
{
    switch (id) {
    case kMVToolboxCollapseAll:
        CollapseAllPanels(true);
        return;
    case kMVToolboxExpandAll:
        CollapseAllPanels(false);
        // Opening all panels moves them, so the current one is scrolled back into view.
        ShowPanel(nCurrentPanel);
        return;
    case kMVToolboxPullDownPicked: {
        const int picked = GetPullDownPanel();
        if (!picked)
            return;
        // Remembered both here and in the settings; the stored number is what InitDialog restores.
        nCurrentPanel = picked;
        GetList().SetActivePanelByTitleBarId(picked, false);
        Relayout();
        ShowPanel(picked);
        char text[16];
        std::snprintf(text, sizeof text, "%d", picked);
        LUserSettingSetString("GroupedToolbox", "CurrentTool", text);
        return;
    }
    case kMVToolboxPullDownOpening: {
        const int index = PDLFindString(kMVToolboxPullDownId, "Handbell");
        if (index >= 0)
            PDLDeleteItem(kMVToolboxPullDownId, index);
        GetList().SetPanelVisible(GetList().GetPanelIndexFromTitleBarId(kMVHandbellPanelId), false);
        LUserSettingSetString("GroupedToolbox", "HandbellTbxShow", "0");
        return;
    }
    default:
        break;
    }
    LEmbeddedWindow::Command(id, extra);
}

// For both messages a is the panel's title bar id. For a move, a non-zero b means up and zero
// means down.
void MVToolboxGroup::EvInterWinMessage(int msg, long a, long b)
{
    const int titleId = int(a);
    if (msg == kLTitledMsgCollapse) {
        const int index = GetList().GetPanelIndexFromTitleBarId(titleId);
        if (index < 0)
            return;
        GetList().SetActivePanelByTitleBarId(titleId, b != 0);
        Relayout();
        // A panel opened by its title bar becomes the current one and the pull-down follows, but
        // "CurrentTool" is written only for a choice in the pull-down.
        if (b == 0) {
            nCurrentPanel = titleId;
            ShowPanel(titleId);
            SelectInPullDown(titleId);
        }
    } else if (msg == kLTitledMsgMove) {
        const int index = GetList().GetPanelIndexFromTitleBarId(titleId);
        // An unknown id must stop here, before the index is converted to an unsigned type.
        if (index < 0)
            return;
        if (b)
            GetList().MovePanelUp((unsigned long)index);
        else
            GetList().MovePanelDown((unsigned long)index);
        ResetPanelRearrangeButtons();
        Relayout();
    }
}

// Asks each panel and does not stop at the first that claims the tool, because the others must
// release their own latched button.
void MVToolboxGroup::SetTool(MVToolID tool)
{
    LEmbeddedWindowList& list = GetList();
    for (LEmbeddedWindowTitled* titled = list.GetFirstPanel(); titled; titled = titled->GetNextPanel()) {
        auto* panel = dynamic_cast<MVToolboxPanelBase*>(titled);
        if (!panel)
            continue;
        const int titleId = panel->GetTitleBarId();
        // For tool 115 the fret board panel is opened before its SetTool runs; other panels are
        // opened only after they have claimed the tool.
        if (unsigned(tool) == 115 && titleId == kMVFretBoardPanelId && panel->IsCollapsed())
            list.SetActivePanelByTitleBarId(titleId, false);
        if (!panel->SetTool(tool))
            continue;
        if (GetPullDownPanel() != titleId)
            SelectInPullDown(titleId);
        if (panel->IsCollapsed())
            list.SetActivePanelByTitleBarId(titleId, false);
        // Comes after the opening above, so the scroll goes to the panel in its opened place.
        ShowPanel(titleId);
    }
}

// Gives 0, 0 when the panel or its view does not exist.
void MVToolboxGroup::GetPanelPositionPixels(int titleId, int& x, int& y) const
{
    x = 0;
    y = 0;
    MVToolboxPanelBase* panel = GetPanel(titleId);
    PView* view = panel ? panel->GetRootView() : nullptr;
    if (!view)
        return;
    // A null target view converts to window coordinates, which are in points; the scale turns them
    // into pixels.
    const PRect rect = view->ConvertRectToView(view->GetBounds(), nullptr);
    const double s = GetBackingScaleFactor();
    x = int(rect.origin.x * s);
    y = int(rect.origin.y * s);
}
