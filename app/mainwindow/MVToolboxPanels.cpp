/*
 * Describes ten symbol panels as constant data and runs them all through one shared set of
 * methods. Each Describe hands out a record that ties a panel's titles and collapse key to its
 * tool range, column count and button table. InitPanel creates the buttons from the table, while
 * layout and latching work from the first and last tool numbers alone. The table and the range of
 * a record must therefore name the same tools, without gaps.
 */
#include "app/mainwindow/MVToolboxPanels.h"

#include <cmath>

namespace {

// Taking the array by reference lets the compiler deduce N, so a count follows its table when rows
// are added. A plain pointer would not compile here.
template <int N>
constexpr int MVRowCount(const MVToolButtonRow (&)[N])
{
    return N;
}

// Each row holds the tool number, the tooltip and the image number. The button's command is 4000 +
// tool, so 34 answers to command 4034.
const MVToolButtonRow kMVTextButtons[] = {
    {34, "Text tool", 490},
    {35, "Lyrics tool", 491},
};

// Image numbers do not run in step with the tools (37 has 540, 38 has 539), so they can't be
// computed from the tool number.
const MVToolButtonRow kMVDynamicsButtons[] = {
    {37, "Mezzo-forte", 540},  {38, "Mezzo-piano", 539}, {39, "Forte", 541},        {40, "Piano", 538},
    {41, "Fortissimo", 542},   {42, "Pianissimo", 537},  {43, "Fortississimo", 543}, {44, "Pianississimo", 536},
    {45, "Sforzando", 544},    {46, "Sforzato", 545},    {47, "Forzando", 546},      {48, "Forte piano", 547},
    {49, "Rinforzando", 548},  {50, "Crescendo", 549},   {51, "Decrescendo/Diminuendo", 550},
};

const MVToolButtonRow kMVClefButtons[] = {
    {58, "Treble", 529},     {59, "Bass", 532},      {60, "Alto", 531},        {61, "Tenor", 530},
    {62, "Treble 8vb", 533}, {63, "Tablature", 534}, {64, "Percussion", 535},
};

const MVToolButtonRow kMVKeySignatureButtons[] = {
    {66, "C Major/A Minor", 628},   {67, "G Major/E Minor", 629},   {68, "D Major/B Minor", 630},
    {69, "A Major/F# Minor", 631},  {70, "E Major/C# Minor", 632},  {71, "B Major/G# Minor", 633},
    {72, "F# Major/D# Minor", 634}, {73, "C# Major/A# Minor", 635}, {74, "F Major/D Minor", 636},
    {75, "Bb Major/G Minor", 637},  {76, "Eb Major/C Minor", 638},  {77, "Ab Major/F Minor", 639},
    {78, "Db Major/Bb Minor", 640}, {79, "Gb Major/Eb Minor", 641}, {80, "Cb Major/Ab Minor", 642},
};

const MVToolButtonRow kMVTimeSignatureButtons[] = {
    {82, "4/4", 620}, {83, "3/4", 621}, {84, "2/4", 622}, {85, "2/2", 623}, {86, "6/8", 624},
    {87, "4/4 common time", 625}, {88, "2/2 cut time", 626}, {89, "Free Time", 627},
};

const MVToolButtonRow kMVOctaveButtons[] = {
    {118, "8va(One octave higher)", 551},
    {119, "8vb(One octave lower)", 552},
    {120, "15ma(Two octaves higher)", 553},
    {121, "15mb(Two octaves lower)", 554},
};

const MVToolButtonRow kMVPedalButtons[] = {
    {123, "Pedal", 555},           {124, "Pedal (No line)", 556},    {125, "Pedal lift", 557},
    {126, "Pedal lift again", 558}, {127, "Pedal lift finally", 559},
};

// The first two rows share a tooltip and differ only in tool and image.
const MVToolButtonRow kMVGlissandoButtons[] = {
    {129, "Glissando", 487},
    {130, "Glissando", 488},
    {131, "Portamento", 489},
};

const MVToolButtonRow kMVGuitarLineButtons[] = {
    {146, "Palm Mute", 766},
    {147, "Let Ring", 765},
    {148, "Vibrato", 767},
};

const MVToolButtonRow kMVHandbellButtons[] = {
    {150, "Damp", 799},           {151, "Echo", 800},         {152, "Gyro", 798},
    {153, "Let Vibrate", 801},    {154, "Mallet", 802},       {155, "Mallet Lift", 803},
    {156, "Mallet Suspend", 804}, {157, "Martellato", 805},   {158, "Martellato Lift", 806},
    {159, "Pluck", 807},          {160, "Ring", 808},         {161, "Ring Touch", 809},
    {162, "Shake", 810},          {163, "Thumb Damp", 811},   {164, "Tower Swing", 812},
};

// Expands to two initializers, the table and its row count, so a record can't pair one table with
// another's count.
#define MV_PANEL_ROWS(rows) rows, MVRowCount(rows)

} // namespace

// The zero column count selects the single row of two buttons instead of the grid. The title id
// 4033 is one below the first button's command, 4034, a pattern the other panels follow too.
const MVSymbolPanelInfo& MVTextToolboxPanel::Describe()
{
    // A function-local static is built on the first call and lives until the program ends, so the
    // returned reference stays valid for the panels that use it.
    static const MVSymbolPanelInfo info{4033, "Text", "TextCollapsed", 34, 35, 0, MV_PANEL_ROWS(kMVTextButtons),
                                        false};
    return info;
}

const MVSymbolPanelInfo& MVDynamicsToolboxPanel::Describe()
{
    static const MVSymbolPanelInfo info{
        4036, "Dynamics", "DynamicsCollapsed", 37, 51, 3, MV_PANEL_ROWS(kMVDynamicsButtons), false};
    return info;
}

const MVSymbolPanelInfo& MVClefToolboxPanel::Describe()
{
    static const MVSymbolPanelInfo info{4057, "Clef", "ClefCollapsed", 58, 64, 3, MV_PANEL_ROWS(kMVClefButtons),
                                        false};
    return info;
}

const MVSymbolPanelInfo& MVKeySignatureToolboxPanel::Describe()
{
    static const MVSymbolPanelInfo info{
        4065, "Key Signature", "KeySignatureCollapsed", 66, 80, 3, MV_PANEL_ROWS(kMVKeySignatureButtons), false};
    return info;
}

const MVSymbolPanelInfo& MVTimeSignatureToolboxPanel::Describe()
{
    static const MVSymbolPanelInfo info{
        4081, "Time Signature", "TimeSignatureCollapsed", 82, 89, 3, MV_PANEL_ROWS(kMVTimeSignatureButtons), false};
    return info;
}

const MVSymbolPanelInfo& MVOctaveMarkToolboxPanel::Describe()
{
    static const MVSymbolPanelInfo info{
        4117, "Octave Lines", "OctaveMarkCollapsed", 118, 121, 2, MV_PANEL_ROWS(kMVOctaveButtons), false};
    return info;
}

const MVSymbolPanelInfo& MVPedalLineToolboxPanel::Describe()
{
    static const MVSymbolPanelInfo info{
        4122, "Pedal Lines", "PedalLineCollapsed", 123, 127, 2, MV_PANEL_ROWS(kMVPedalButtons), false};
    return info;
}

const MVSymbolPanelInfo& MVGlissandoToolboxPanel::Describe()
{
    static const MVSymbolPanelInfo info{
        4128, "Glissandi", "GlissandoCollapsed", 129, 131, 3, MV_PANEL_ROWS(kMVGlissandoButtons), false};
    return info;
}

const MVSymbolPanelInfo& MVGuitarLinesToolboxPanel::Describe()
{
    static const MVSymbolPanelInfo info{
        4145, "Guitar Lines", "GuitarLineCollapsed", 146, 148, 2, MV_PANEL_ROWS(kMVGuitarLineButtons), false};
    return info;
}

// The one record with sized images: InitPanel gives its buttons an explicit image side. Its 15
// tools in 3 columns make 5 rows.
const MVSymbolPanelInfo& MVHandbellToolboxPanel::Describe()
{
    static const MVSymbolPanelInfo info{
        4149, "Handbell", "HandbellCollapsed", 150, 164, 3, MV_PANEL_ROWS(kMVHandbellButtons), true};
    return info;
}

#undef MV_PANEL_ROWS

MVSymbolToolboxPanel::MVSymbolToolboxPanel(const MVSymbolPanelInfo& info, LMacWindow* target)
    : MVToolboxPanelBase(info.titleId, info.title, target, info.collapsedKey)
{
}

// Rounds up so that a partly filled last row still counts: 7 clefs in 3 columns give (7 + 2) / 3 =
// 3 rows. The zero-column case returns early, which also avoids dividing by zero.
int MVSymbolToolboxPanel::Rows() const
{
    const MVSymbolPanelInfo& info = Info();
    if (info.columns <= 0)
        return 1;
    return (info.count + info.columns - 1) / info.columns;
}

void MVSymbolToolboxPanel::InitPanel()
{
    MVToolboxPanelBase::InitPanel();
    const MVSymbolPanelInfo& info = Info();
    // Four units of 8 points make 32 points, in pixels and rounded to the nearest whole one; the
    // other panels pass 0 for both sides.
    const int side = info.sizedImages ? int(std::floor(4.0f * UnitU() + 0.5f)) : 0;
    for (int i = 0; i < info.count; ++i)
        MakeTransparentImageButton(MVToolID(info.buttons[i].tool), info.buttons[i].tooltip, info.buttons[i].image,
                                   side, side);
    const int rows = Rows();
    // Gaps lie only between rows, margins above and below: 3 rows need 3 button heights, 2 gaps
    // and 2 margins. Layout starts one margin down to match, so change both together.
    nPreferredHeight = rows * ButtonHeight() + (rows - 1) * Gap() + 2 * Margin();
    SetContentHeight(nPreferredHeight);
}

// Only the top and the width matter here; the left edge and the height are ignored. Nothing is
// placed while the panel is collapsed or has no width.
void MVSymbolToolboxPanel::LayoutPanelControls(int, int y, int w, int)
{
    if (w <= 0 || IsCollapsed())
        return;
    const MVSymbolPanelInfo& info = Info();
    // This branch never reads last: it takes the second button to be first + 1, so a record with
    // zero columns must hold exactly two consecutive tools, as 34 and 35 are.
    if (info.columns <= 0)
        LayoutTwoButtonsRow(int(info.first), int(info.first) + 1, w, y + Margin(), ButtonHeight());
    else
        LayoutToolButtonRange(int(info.first), int(info.last), w, info.columns, y + Margin(), ButtonHeight());
}

// Has to be called for tools of other panels too, since that releases this panel's old button. On
// the clef panel, tool 60 latches 4060 and returns true, while tool 34 leaves nothing latched and
// returns false.
bool MVSymbolToolboxPanel::SetTool(MVToolID tool)
{
    return LatchRange(tool, Info().first, Info().last);
}
