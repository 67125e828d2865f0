/*
 * Edits one chord: its name, the fret of each string, the first fret shown and the barres. The
 * panel draws the dialog's chord but does not change it; clicks and wheel turns go as messages to
 * EvInterWinMessage, which updates the chord and repaints. The first fret can come from the scroll
 * bar, the wheel or the fret field, and these meet in CmFirstFretChange, after which the other
 * controls are brought into line. Edits act on the dialog's own copy, which GetChordInfo hands
 * out, while the chord as given is kept for comparison.
 */
#include "app/dialogs/MVChordEditor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/scene/MVPainter.h"
#include "library/core/LSettings.h"
#include "mac/services/LHelpPage.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

namespace {

// In chart units, which the chart scale turns into pixels.
constexpr float kMVChordChartHeight = 1.3f;
constexpr int kMVChordFretRows = 5;

// Limits the stored count to kMaxStrings, so loops over the frets stay in range whatever the chord
// says.
int MVChordStrings(const MVChordInfo& info)
{
    return info.stringCount > MVChordInfo::kMaxStrings ? static_cast<int>(MVChordInfo::kMaxStrings)
                                                       : static_cast<int>(info.stringCount);
}

// An open string has fret 0 and counts as played; just the muted mark does not.
bool MVChordAnyPlayed(const MVChordInfo& info)
{
    const int n = MVChordStrings(info);
    for (int i = 0; i < n; ++i)
        if (info.frets[i] != MVChordInfo::kFretMuted)
            return true;
    return false;
}

} // namespace

// Accepts digits with blanks or tabs around them, and no sign. Null, empty or mixed text such as
// "3a" returns false and leaves value as it was.
bool MVParseWholeNumber(const char* text, long max, long& value)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text < '0' || *text > '9')
        return false;
    long result = 0;
    // With max 20, "20" passes because 2 is not above (20 - 0) / 10 = 2, while "21" is refused
    // because 2 is above (20 - 1) / 10 = 1.
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        // Larger than max is refused before it could overflow.
        if (result > (max - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text)
        return false;
    value = result;
    return true;
}

// Cuts the name to 31 bytes plus the closing zero. Null text gives an empty name.
void MVCopyChordName(char (&name)[32], const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    // text[n] is the first byte left out. If it continues a UTF-8 character, the cut steps back to
    // where that character starts: one of three bytes starting at byte 30 is dropped whole,
    // leaving 30 bytes.
    if (n > sizeof name - 1) {
        n = sizeof name - 1;
        // Never keep half a character.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    // Clearing the whole array supplies the closing zero and leaves no bytes of a longer earlier
    // name behind.
    std::memset(name, 0, sizeof name);
    if (n)
        std::memcpy(name, text, n);
}

// ---- Panel geometry

MVChartFrame MVChartFrameRectPixel(int panelWidth, int panelHeight, float scale, int strings)
{
    // The width is that of the gaps between strings, so six strings make five gaps; none or one
    // gives a frame of zero width.
    const float c = static_cast<float>(strings > 1 ? strings - 1 : 0) * MVChordNode::kStringSpacing * scale;
    const float h = kMVChordChartHeight * scale;
    const float left = (static_cast<float>(panelWidth) - c) / 2;
    const float top = (static_cast<float>(panelHeight) - h) / 2;
    MVChartFrame frame;
    frame.left = static_cast<int>(left);
    frame.top = static_cast<int>(top);
    frame.right = static_cast<int>(left + c);
    frame.bottom = static_cast<int>(top + h);
    return frame;
}

// Turns a pixel into the nearest string and a row, where row 0 is the band above the chart for
// open strings and 1 to 5 are the fret spaces.
bool MVChartHit(const MVChartFrame& frame, int strings, int x, int y, int& column, int& row)
{
    if (strings < 2)
        return false;
    const int d = (frame.right - frame.left) / (strings - 1);
    const int f = (frame.bottom - frame.top) / kMVChordFretRows;
    // A chart too small to hold a pixel per string or row takes no clicks.
    if (d <= 0 || f <= 0)
        return false;
    // Half a gap is added so that each string owns the pixels on both its sides: with left 100 and
    // a gap of 20, x 109 is string 0 and x 111 is string 1. A full row is added downward to make
    // room for row 0.
    const int dx = x + d / 2 - frame.left;
    const int dy = y + f - frame.top;
    // Integer division rounds toward zero: a click just left of or above
    // the chart would land on column or row 0 without these.
    if (dx < 0 || dy < 0)
        return false;
    column = dx / d;
    row = dy / f;
    return column >= 0 && column < strings && row >= 0 && row <= kMVChordFretRows;
}

// ---- Panel

MVFretboardPanel::MVFretboardPanel(MVChord* chord) : m_chord(chord), m_node(chord) {}

// Zero without a chord, which makes MVChartHit turn down every click.
int MVFretboardPanel::StringCount() const
{
    return m_chord ? MVChordStrings(m_chord->chordInfo) : 0;
}

MVChartFrame MVFretboardPanel::GetChartFrameRectPixel() const
{
    return MVChartFrameRectPixel(GetWidth(), GetHeight(), m_chartScale, StringCount());
}

// The flag stops the dialog from taking clicks and wheel turns, and the node is hidden along with
// it, so the two must change together.
void MVFretboardPanel::SetDiagramOff(bool off)
{
    m_diagramOff = off;
    m_node.SetInvisible(off);
}

void MVFretboardPanel::EvLButtonDown(int x, int y)
{
    int column = 0, row = 0;
    if (!MVChartHit(GetChartFrameRectPixel(), StringCount(), x, y, column, row))
        return;
    // The dialog turns column and row into a string and a fret, since the row alone does not
    // include the first fret.
    SendParentInterWinMessage(kMsgClick, column, row);
}

void MVFretboardPanel::EvMouseWheel(int x, int y, int delta)
{
    (void)x;
    (void)y;
    if (!m_chord)
        return;
    // A positive delta lowers the fret. The division drops anything less than a full notch, and if
    // the limited result equals the current fret no message is sent.
    const int current = m_chord->chordInfo.baseFret;
    // A fret a notch.
    int fret = current - delta / LMouseHandler::kWheelNotchDelta;
    if (fret < MVChordEditor::kMinFret)
        fret = MVChordEditor::kMinFret;
    if (fret > MVChordEditor::kMaxFret)
        fret = MVChordEditor::kMaxFret;
    if (fret != current)
        SendParentInterWinMessage(kMsgWheel, fret, 0);
}

void MVFretboardPanel::Prepaint(LPaintContext& context)
{
    const float pw = static_cast<float>(GetWidth());
    const float ph = static_cast<float>(GetHeight());
    // Filled before the half-pixel shift below, so the background covers the control exactly.
    FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xFFFF, 0xFFFF, 0xFFFF, 255}), 0, 0, pw, ph);
    LPaintSurface::TransformTranslate(context, 0.5f, 0.5f);
    if (!m_chord)
        return;
    const float s = m_chartScale;
    // Must stay the same width as in MVChartFrameRectPixel, or clicks would no longer fall on the
    // strings drawn.
    const float c = static_cast<float>(StringCount() > 1 ? StringCount() - 1 : 0) * MVChordNode::kStringSpacing * s;
    LMatrix<float> m;
    // Puts the origin at the chart's lower left corner. The offset is in pixels, so it comes
    // before the scaling to chart units.
    m.Translate(pw / 2 - c / 2, ph / 2 + kMVChordChartHeight / 2 * s);
    m.Scale(s, s);
    MVSurfacePainter painter(&context);
    m_node.EvDraw(painter, m);
}

// ---- Dialog

MVChordEditor::MVChordEditor(const MVChordInfo* info) : m_panel(&m_chord)
{
    if (info) {
        // Kept as received, because the working copy's display flags are changed below; CmOk and
        // GetChordInfo need the original.
        m_given = *info;
        m_hasGiven = true;
        m_chord.chordInfo = *info;
        // The name is later used as text, so it must end within its array even if the given one is
        // full.
        m_chord.chordInfo.name[sizeof m_chord.chordInfo.name - 1] = 0;
    }
    // The chart is what the panel shows; the name is in its own field.
    m_chord.chordInfo.display = static_cast<uint8_t>((m_chord.chordInfo.display | MVChordInfo::kDisplayChart) &
                                                     ~MVChordInfo::kDisplayName);
}

// Starts an empty chord for an instrument with this many strings, cut to kMaxStrings. The id of -1
// is also what switching the diagram off sets.
MVChordEditor::MVChordEditor(uint8_t strings) : m_panel(&m_chord)
{
    m_chord.chordInfo = MVChordInfo{};
    m_chord.chordInfo.stringCount =
        strings > MVChordInfo::kMaxStrings ? static_cast<uint8_t>(MVChordInfo::kMaxStrings) : strings;
    m_chord.chordInfo.id = -1;
    m_chord.chordInfo.display = MVChordInfo::kDisplayChart;
}

MVChordEditor::~MVChordEditor()
{
    InterWinMessageHandlerDestroy();
    m_panel.DestroyPaintControl();
}

bool MVChordEditor::Open(PView* parent)
{
    // The size must match the 60 and 30 given to LayoutControls.
    return OpenBlankNonResizable(parent, 60.0f, 30.0f);
}

void MVChordEditor::InitDialog()
{
    AddStatic(kNameLabelId, "Chord Name:");
    AddInput(kNameId, LInputFlags{});
    // One place is left for the closing zero. CmOk still cuts by bytes when it copies the name.
    SetTextLimit(kNameId, sizeof m_chord.chordInfo.name - 1);
    AddCheckBox(kDiagramId, "Use Fretboard Diagram");
    // The ids run in row order without gaps; Command subtracts kBarreFirstId to get the row back.
    for (int i = 0; i < kBarreCount; ++i) {
        AddCheckBox(kBarreFirstId + i, "");
        UpdateTool(m_tooltip, kBarreFirstId + i, "Make a barrie in the right fret", nullptr, nullptr, 0);
    }
    AddPaintControl(kPanelId);
    m_panel.Init(*this, kPanelId);
    AddVScrollBar(kScrollId);
    SBInit(kScrollId, 1, 20);
    SBSetThumb(kScrollId, 5);
    AddStatic(kFretLabelId, "Fret:");
    AddInputUpDown(kFretId, LInputFlags{});
    UDInit(kFretId, kMinFret, kMaxFret, 1);
    AddOkCancelHelp();
    SetCaption("Fretboard Editor");
    // Without it the window shows through where no control lies.
    if (m_rootView)
        m_rootView->SetOpaque(true);

    MVChordInfo& info = m_chord.chordInfo;
    SetText(kNameId, info.name);
    bool diagram = false;
    // A given chord shows its diagram if it has strings and at least one is played. For a new
    // chord, bit 2 of the user setting decides, and the default of 2 turns it on.
    if (m_hasGiven)
        diagram = info.stringCount > 0 && MVChordAnyPlayed(info);
    else
        diagram = (LUserSettingGet<int>("Settings", "ChordFlag", 2) & 2) != 0;
    SetCheck(kDiagramId, diagram);
    m_panel.SetDiagramOff(!diagram);
    m_panel.UpdateBounds();

    SBSetPosition(kScrollId, info.baseFret);
    SetFretField(info.baseFret);
    // A stored barre is ticked only where the strings still allow one in that row.
    for (int i = 0; i < kBarreCount; ++i)
        SetCheck(kBarreFirstId + i, (info.barres & (1u << i)) && info.IsMultiplePlayString(static_cast<unsigned>(i)));

    // Connected after the scroll bar has its starting position, so the handlers serve later
    // changes.
    HandleVSBChange(kScrollId, kCmScrollChange);
    HandleInterWinMessage(*this, MVFretboardPanel::kMsgClick);
    LayoutControls(60, 30);
    CenterToParent();
}

void MVChordEditor::DestroyDialog()
{
    InterWinMessageHandlerDestroy();
}

// The flag makes CmUpDownFretChange ignore text set from here; otherwise the field's update could
// come back as if the user had typed it.
void MVChordEditor::SetFretField(int fret)
{
    m_updating = true;
    UDSetInt(kFretId, fret);
    m_updating = false;
}

void MVChordEditor::LayoutControls(int columns, int rows)
{
    const int W = RoundCharWidth(static_cast<float>(columns));
    const int r = RoundCharHeight(1.23f);
    const int h = RoundCharHeight(0.59f);
    const int g = RoundCharWidth(1.25f);
    const int k = RoundCharWidth(3);
    const int e = MeasureTextWidth(kNameLabelId, "Chord Name:");
    const int sw = GetScrollBarWidthPixels();

    // A measured width leaves the label no room for its own inset.
    MoveControlPixels(kNameLabelId, g, h + 2, e + g, r);
    MoveControlPixels(kNameId, e + 2 * g, h, W - e - 3 * g, r);
    MoveControlPixels(kDiagramId, g, r + 2 * h, W - 2 * g, r);
    int t = 3 * h + 2 * r;
    // The fret field stays out of view: the scroll bar and the wheel set
    // the first fret.
    MoveControlPixels(kFretLabelId, -1000, -1000, e, r);
    MoveControlPixels(kFretId, -1000, -1000, e, r);
    t += h + r;

    const int u = RoundCharHeight(14);
    // Picks the scale from the wanted chart height in pixels: with u 300 and h 10 the chart is 200
    // - 20 = 180 pixels high.
    m_panel.SetChartScale(static_cast<float>(2 * u / 3 - 2 * h) / kMVChordChartHeight);
    const int pw = W - 2 * g - sw - k;
    MoveControlPixels(kPanelId, k + g, t, pw, u);
    m_panel.SetPixelSize(pw, u);
    m_panel.Update();

    // Uses the same size and scale as the panel, so the barre boxes line up with its rows.
    const MVChartFrame frame = MVChartFrameRectPixel(pw, u, m_panel.GetChartScale(), MVChordStrings(m_chord.chordInfo));
    const int F = frame.bottom - frame.top;
    // Centres each box on its fret row. With F 180 and r 20 a row is 36 pixels, so the boxes start
    // 8, 44, 80 and so on below the chart's top. The frame is relative to the panel, hence t.
    for (int i = 0; i < kBarreCount; ++i)
        MoveControlPixels(kBarreFirstId + i, g, t + frame.top + (F / 5 - r) / 2 + i * (F / 5), k, r);

    MoveControlPixels(kScrollId, W - g - sw, t, sw, u);
    const int height = RoundCharHeight(static_cast<float>(rows));
    // The row takes the buttons' own widths.
    MoveControlPixels(kCmOk, 0, 0, RoundCharWidth(12.5f), r);
    MoveControlPixels(kCmCancel, 0, 0, RoundCharWidth(12.5f), r);
    LayoutOkCancelHelp(0, 0, W, height);
    SizeDialogPixels(W, height);
}

// Fills info in either case. True means the chord equals the one given; a new chord gives false.
// CmOk restores the given display flags, without which an unedited chord could compare as changed.
bool MVChordEditor::GetChordInfo(MVChordInfo& info) const
{
    info = m_chord.chordInfo;
    return m_hasGiven && info == m_given;
}

// Moves all fretted strings by the same amount, so the shape on the chart stays put: going from
// first fret 1 to 3 turns fret 2 into 4, still in row 2. Open and muted strings keep their values,
// and barres are stored by row, so they need no change.
void MVChordEditor::CmFirstFretChange(int fret)
{
    MVChordInfo& info = m_chord.chordInfo;
    if (fret < kMinFret || fret > kMaxFret || fret == info.baseFret)
        return;
    const int shift = fret - info.baseFret;
    const int n = MVChordStrings(info);
    for (int i = 0; i < n; ++i) {
        const uint8_t old = info.frets[i];
        if (old == 0 || old == MVChordInfo::kFretMuted)
            continue;
        const int moved = old + shift;
        // A fret the chord cannot hold leaves the string not played rather
        // than wrapping round to another fret.
        info.frets[i] = moved >= 1 && moved < MVChordInfo::kFretMuted ? static_cast<uint8_t>(moved)
                                                                      : MVChordInfo::kFretMuted;
    }
    info.baseFret = static_cast<uint8_t>(fret);
    m_panel.UpdateBounds();
    m_panel.Update();
}

// Bit 0 stands for the first row, so row 2 is the value 4. The range check comes first because row
// is used as a shift count.
void MVChordEditor::CmBarrieChanged(int row)
{
    if (row < 0 || row >= kBarreCount)
        return;
    MVChordInfo& info = m_chord.chordInfo;
    const uint8_t bit = static_cast<uint8_t>(1u << row);
    if (GetCheck(kBarreFirstId + row) && info.IsMultiplePlayString(static_cast<unsigned>(row)))
        info.barres = static_cast<uint8_t>(info.barres | bit);
    else
        info.barres = static_cast<uint8_t>(info.barres & ~bit);
    m_panel.Update();
}

void MVChordEditor::CmScrollFretChange()
{
    // The chord is changed first and the field then follows; the guard in SetFretField keeps that
    // from starting another change.
    const int position = SBGetPosition(kScrollId);
    CmFirstFretChange(position);
    if (position >= kMinFret && position <= kMaxFret)
        SetFretField(position);
}

void MVChordEditor::CmUpDownFretChange()
{
    if (m_updating)
        return;
    char text[64];
    GetText(kFretTextId, text, sizeof text);
    long value = 0;
    // Text that is empty or out of range while being typed is passed over, and the chord keeps its
    // last valid first fret. CmOk is where the user is told.
    if (!MVParseWholeNumber(text, kMaxFret, value) || value < kMinFret)
        return;
    CmFirstFretChange(static_cast<int>(value));
    SBSetPosition(kScrollId, static_cast<int>(value));
}

void MVChordEditor::CmDiagramChanged()
{
    const bool on = GetCheck(kDiagramId);
    // Switching off mutes every string, so ticking the box again brings back an empty chart, not
    // the former shape. The first fret is kept.
    if (!on) {
        MVChordInfo& info = m_chord.chordInfo;
        info.id = -1;
        for (uint8_t& fret : info.frets)
            fret = MVChordInfo::kFretMuted;
    }
    m_panel.SetDiagramOff(!on);
    m_panel.UpdateBounds();
    m_panel.Update();
}

void MVChordEditor::EvInterWinMessage(int id, long data1, long data2)
{
    MVChordInfo& info = m_chord.chordInfo;
    // A chart switched off takes no strings and no first fret.
    if (m_panel.IsDiagramOff())
        return;
    if (id == MVFretboardPanel::kMsgClick) {
        const int n = MVChordStrings(info);
        if (data1 < 0 || data1 >= n || data2 < 0 || data2 > kMVChordFretRows)
            return;
        // Row 0 is the open string. Other rows count from the first fret, so row 2 with first fret
        // 3 is fret 4.
        const int fret = data2 > 0 ? static_cast<int>(data2) + info.baseFret - 1 : 0;
        uint8_t& string = info.frets[data1];
        // Clicking the fret a string already has mutes it; any other replaces it, as a string
        // holds one fret.
        string = string == fret ? MVChordInfo::kFretMuted : static_cast<uint8_t>(fret);
        // A changed string can make a barre possible or impossible, so the boxes are checked again
        // before the repaint.
        EnableControls();
        m_panel.Update();
    } else if (id == MVFretboardPanel::kMsgWheel) {
        CmFirstFretChange(static_cast<int>(data1));
        // Reads the fret back from the chord, so both controls show what was really applied.
        SBSetPosition(kScrollId, info.baseFret);
        SetFretField(info.baseFret);
    }
}

void MVChordEditor::Command(int id, int extra)
{
    if (id == kDiagramId)
        CmDiagramChanged();
    else if (id >= kBarreFirstId && id < kBarreFirstId + kBarreCount)
        CmBarrieChanged(id - kBarreFirstId);
    else if (id == kCmScrollChange)
        CmScrollFretChange();
    else if (id == kFretTextId)
        CmUpDownFretChange();
    else
        LDialog::Command(id, extra);
}

// Does more than grey out controls: a barre the strings no longer allow is unticked and also
// removed from the chord, and it does not return by itself when they allow it again.
void MVChordEditor::EnableControls()
{
    MVChordInfo& info = m_chord.chordInfo;
    const bool on = GetCheck(kDiagramId);
    for (int i = 0; i < kBarreCount; ++i) {
        const bool enable = on && info.IsMultiplePlayString(static_cast<unsigned>(i));
        EnableControl(kBarreFirstId + i, enable);
        if (!enable) {
            SetCheck(kBarreFirstId + i, false);
            info.barres = static_cast<uint8_t>(info.barres & ~(1u << i));
        }
    }
    EnableControl(kPanelId, on);
    EnableControl(kScrollId, on);
    EnableControl(kFretId, on);
    EnableControl(kFretTextId, on);
}

// All checks come before the first write to the chord, so a refused OK leaves name and display
// flags as they were. The first fret is only checked here; the change handlers have already stored
// it.
bool MVChordEditor::CmOk()
{
    MVChordInfo& info = m_chord.chordInfo;
    char name[260];
    GetText(kNameId, name, sizeof name);
    if (!name[0]) {
        BubbleTipShow(GetBubbleTip(), kNameId, "Chord name is empty", 0, nullptr);
        return false;
    }
    const bool diagram = GetCheck(kDiagramId);
    if (diagram && (info.stringCount == 0 || !MVChordAnyPlayed(info))) {
        BubbleTipShow(GetBubbleTip(), kDiagramId, "Please define play strings if you want to use fretboard diagram",
                      0, nullptr);
        return false;
    }
    char fretText[64];
    GetText(kFretTextId, fretText, sizeof fretText);
    long fret = 0;
    if (!MVParseWholeNumber(fretText, kMaxFret, fret) || fret < kMinFret) {
        char message[128];
        std::snprintf(message, sizeof message, "Please input fret values from %d to %d.", kMinFret, kMaxFret);
        BubbleTipShow(GetBubbleTip(), kFretTextId, message, 0, nullptr);
        return false;
    }
    MVCopyChordName(info.name, name);
    // The constructor forced the working copy to show the chart without the name. A given chord
    // gets its own flags back; a new one shows its name, and the chart if the box is ticked.
    if (m_hasGiven) {
        info.display = m_given.display;
    } else {
        info.display = static_cast<uint8_t>(MVChordInfo::kDisplayName | (diagram ? MVChordInfo::kDisplayChart : 0));
    }
    return true;
}

void MVChordEditor::CmHelp()
{
    LOpenHelpPage(m_rootView, "chordeditor");
}
