// Glyphs are placed in stave units, 100 to the stave's height with the
// origin on the top line, the way the score places them: a note head's
// centre sits at 100 on the bottom line, a flag is drawn at 0.7 of that
// scale from the stem's end and the next one 14.875 units further on.

#include "tools/image-resources/ToolIcons.h"

#include <algorithm>

#include "tools/image-resources/Glyphs.h"

namespace imageresources {

namespace {

constexpr Colour kFaint = Rgb(58, 70, 80, 0.42);
// The notation icons' stave: top line and space in pixels, and the pixels
// of one stave unit.
constexpr double kTop = 5;
constexpr double kSpace = 5;
// A stave of 100 units spans four spaces, which is 25 units to a space and 0.2 pixels to a unit.
// Notes and rests placed with kUnit therefore scale along with the lines when kSpace changes.
constexpr double kUnit = kSpace / 25;

// All the lines go into one path and are stroked once. It begins a path of its own, so call it
// between finished shapes and before whatever should lie on top of the lines.
void Lines(Pen& p, double l, double r, double top, double gap, int count, Colour c)
{
    p.Begin();
    for (int i = 0; i < count; ++i) {
        p.Move(l, top + i * gap);
        p.Line(r, top + i * gap);
    }
    p.Stroke(c, 1);
}

void Stave(Pen& p)
{
    Lines(p, 2, 30, kTop, kSpace, 5, kFaint);
}

// The glyph with its own origin at (x, y), scaled by sx and sy.
void GlyphAt(Pen& p, const char* name, double x, double y, double sx, double sy, Colour c)
{
    const Glyph& glyph = GlyphNamed(name);
    // A glyph without outline commands draws nothing, and the rest of the icon is still painted.
    if (glyph.commands.empty())
        return;
    p.Begin();
    p.Save();
    p.Translate(x, y);
    p.Scale(sx, sy);
    GlyphAdd(p, glyph, glyph.left, glyph.top, 1);
    // The outline is added while the shift and scale are in force and filled after they are
    // undone, so the caller's coordinates are unchanged for the next shape.
    p.Restore();
    p.EOFill(c);
}

// A note of the value (0 whole to 6 sixty-fourth) with its head centred on
// (x, y) and its stem up; u is the pixels of a stave unit.
void GlyphNote(Pen& p, int value, double x, double y, double u, const char* head, Colour c)
{
    // The head's centre lies 100 units below the glyph's origin, so the origin goes that far above
    // y. With y = 25 and u = 0.2 it lands at 5, the stave's top line.
    GlyphAt(p, head, x, y - 100 * u, u, u, c);
    if (value < 1)
        return;
    // The stem's right edge is flush with the head's right edge, taken from the outline, so it
    // fits heads of different widths. For y = 25 and u = 0.2 it is 1.5 pixels wide and runs from
    // 7.5 down to 24.4, ending just above the head's centre.
    const double right = x + GlyphNamed(head).right * u, width = 7.5 * u, top = y - 87.5 * u;
    p.Begin();
    p.Rect(right - width, top, width, y - 3 * u - top);
    p.Fill(c);
    // Half and quarter notes give -1 and 0, so the loop does not run. A sixty-fourth gives 4:
    // three stacked flags from the stem's top downwards, then the plain flag as the lowest, each
    // 14.875 units below the one before (2.975 pixels at u = 0.2).
    const int flags = value - 2;
    for (int i = 0; i < flags; ++i)
        GlyphAt(p, i + 1 == flags ? "flag" : "flag-stacked", right, top + i * 14.875 * u, 0.7 * u, 0.7 * u, c);
}

// From the quarter on, values share one head and differ only in their flags.
const char* NoteHeadOf(int value)
{
    return value == 0 ? "note-head-whole" : value == 1 ? "note-head-half" : "note-head-quarter-and-shorter";
}

// ---- notes and rests

void NoteIcon(Pen& p, int value)
{
    Stave(p);
    // A whole note has no stem and is centred at 16. The others sit 3 pixels further left, which
    // leaves room for the flags on the right. The head's y is the bottom line, 5 + 4 * 5 = 25.
    GlyphNote(p, value, value == 0 ? 16 : 13, kTop + 4 * kSpace, kUnit, NoteHeadOf(value), kSlate);
}

void RestIcon(Pen& p, int value)
{
    // Indexed directly by value, so the order must run from whole to sixty-fourth and value must
    // stay within 0 to 6.
    static const char* const kRests[] = {"whole-rest",          "half-rest",          "quarter-rest",
                                         "eighth-rest",         "sixteenth-rest",     "thirty-second-rest",
                                         "sixty-fourth-rest"};
    Stave(p);
    // Each rest is given the same origin on the top line, and its height on the stave comes from
    // its own outline.
    GlyphAt(p, kRests[value], 16, kTop, kUnit, kUnit, kSlate);
}

void MultiMeasureRestIcon(Pen& p)
{
    // This stave is tighter and lower than the one Stave draws, running from 12.5 to 28.5, to
    // leave the space above it for the count. The bar is centred on the middle line at 20.5, and
    // the end strokes reach one space to either side of it.
    const double top = 12.5, gap = 4;
    Lines(p, 2, 30, top, gap, 5, kFaint);
    // The thick bar on the middle line between its two end strokes, and the
    // count above the stave.
    p.Begin();
    p.Rect(7, top + 2 * gap - 2, 18, 4);
    p.Fill(kSlate);
    p.Begin();
    p.Rect(6, top + gap, 1.4, 2 * gap);
    p.Rect(24.6, top + gap, 1.4, 2 * gap);
    p.Fill(kSlate);
    GlyphFillInBox(p, "4", 11, 1, 10, 9.5, kBlue, 0.4);
}

// ---- dynamics and accents: the letters at one size, centred

void DynamicIcon(Pen& p, const char* name)
{
    const Glyph& glyph = GlyphNamed(name);
    if (glyph.commands.empty())
        return;
    // The scale is 0.3 unless that would make the mark wider than 29 pixels. An outline 58 units
    // wide keeps 0.3 and takes 17.4 pixels, while one of 145 units drops to 0.2 to fit.
    const double s = std::min(0.3, 29 / glyph.Width());
    // Horizontally the outline's own middle is put at 16, allowing for a left edge that is not at
    // zero. Vertically unit 85 is put at 16 for every mark, not the middle of each outline, so
    // letters of different heights keep their common line.
    GlyphAt(p, name, 16 - (glyph.left + glyph.Width() / 2) * s, 16 - 85 * s, s, s, kSlate);
}

void HairpinIcon(Pen& p, bool opening)
{
    // Swapping the two ends mirrors the hairpin: an opening one has its point at x = 3 and its
    // mouth at x = 29.
    const double narrow = opening ? 3 : 29, wide = opening ? 29 : 3;
    p.Begin();
    p.Move(wide, 8);
    p.Line(narrow, 16);
    p.Line(wide, 24);
    p.Stroke(kSlate, 1.8);
}

// ---- relationships, voltas, octave and pedal lines

void TupletIcon(Pen& p)
{
    // The smaller unit lets three notes fit side by side. Their stems are 13.125 pixels tall, so
    // the last and highest one, with its head at 23, ends at 9.875, below the bracket at 6.5.
    const double u = 0.15;
    for (int i = 0; i < 3; ++i)
        GlyphNote(p, 2, 6 + i * 9, 26 - i * 1.5, u, "note-head-quarter-and-shorter", kSlate);
    p.Begin();
    // The bracket is one path in two pieces, left open from x = 12 to 20 for the digit, whose box
    // spans 13 to 19.
    p.Move(4.5, 9.5);
    p.Line(4.5, 6.5);
    p.Line(12, 6.5);
    p.Move(20, 6.5);
    p.Line(28, 6.5);
    p.Line(28, 9.5);
    p.Stroke(kBlue, 1.5);
    GlyphFillInBox(p, "3", 13, 2, 6, 9, kBlue, 0.3);
}

void VoltaIconOf(Pen& p, const char* digit, bool closed)
{
    Lines(p, 2, 30, 18.5, 3, 5, kFaint);
    p.Begin();
    p.Move(4.5, 15);
    p.Line(4.5, 5.5);
    p.Line(29, 5.5);
    // A closed volta turns down at its right end, while an open one simply stops there.
    if (closed)
        p.Line(29, 15);
    p.Stroke(kBlue, 1.8);
    GlyphFillInBox(p, digit, 7.5, 8, 5, 7.5, kSlate);
    p.Begin();
    p.Circle(14, 14.6, 1.1);
    p.Fill(kSlate);
}

void OctaveIconOf(Pen& p, const char* mark, bool below)
{
    // The mark, line and hook trade places with the side: above the stave the line is at 6 and its
    // hook goes down to 13, below it the line is at 26 and the hook goes up to 18.5. The hook thus
    // points towards the faint stave, which is drawn on the opposite side.
    const double markTop = below ? 15 : 3, lineY = below ? 26 : 6, hookEnd = below ? 18.5 : 13;
    GlyphFillInBox(p, mark, 1, markTop, 19, 14, kSlate, 0.3);
    const double dash[] = {2.5, 2};
    p.Begin();
    p.Move(21, lineY);
    p.Line(29.5, lineY);
    PGCSetLineDash(p.gc(), 0, dash, 2);
    // Butt ends keep the dashes apart: round ends on a 1.6 pixel line would add 0.8 to each side
    // of a gap and leave only 0.4 of its 2 pixels.
    PGCSetLineCap(p.gc(), PLineCap::Butt);
    p.Stroke(kBlue, 1.6);
    // Dash and cap settings outlast the stroke, so they are put back here. Otherwise the hook and
    // the stave lines below would come out dashed as well.
    PGCSetLineDash(p.gc(), 0, nullptr, 0);
    PGCSetLineCap(p.gc(), PLineCap::Round);
    p.Begin();
    // The hook starts half a line width beyond the dashed line's centre, which fills the outer
    // corner where the two meet.
    p.Move(29.5, lineY + (below ? 0.8 : -0.8));
    p.Line(29.5, hookEnd);
    p.Stroke(kBlue, 1.6);
    Lines(p, 2, 30, below ? 3.5 : 20.5, 3, 3, kFaint);
}

void PedalNoLineIcon(Pen& p)
{
    GlyphFillInBox(p, "pedal-mark", 1, 5, 19, 14, kSlate, 0.3);
    GlyphFillInBox(p, "pedal-up-mark", 21, 15, 9.5, 10, kBlue, 0.3);
}

// The pedal line under a faint stave: lifts is the number of notches, and
// the end hook is marked when it is the point of the tool.
void PedalLineIcon(Pen& p, int lifts, bool markEnd)
{
    Lines(p, 2, 30, 4.5, 3.5, 3, kFaint);
    const double y = 25, x0 = 3, x1 = 29;
    // The first row serves a single lift, whose notch is at 16, and its second entry is not read.
    // The second row holds the two places for two lifts. lifts must therefore be 0, 1 or 2.
    const double notches[2][2] = {{16, 0}, {11, 21}};
    p.Begin();
    p.Move(x0, 16);
    p.Line(x0, y);
    for (int i = 0; i < lifts; ++i) {
        // The slate line breaks off 3 pixels before each notch and resumes 3 pixels after it. The
        // blue path further down bridges the same gaps, so both loops must work out the same
        // positions. Two lifts leave gaps at 8 to 14 and 18 to 24.
        const double at = lifts == 1 ? notches[0][0] : notches[1][i];
        p.Line(at - 3, y);
        p.Move(at + 3, y);
    }
    p.Line(x1, y);
    if (!markEnd)
        p.Line(x1, 16);
    p.Stroke(kSlate, 1.8);
    p.Begin();
    for (int i = 0; i < lifts; ++i) {
        const double at = lifts == 1 ? notches[0][0] : notches[1][i];
        p.Move(at - 3, y);
        p.Line(at, 18);
        p.Line(at + 3, y);
    }
    // The marked hook was left out of the slate path above, so it is drawn once, in blue, and a
    // pixel taller than the plain one.
    if (markEnd) {
        p.Move(x1, y);
        p.Line(x1, 15);
    }
    p.Stroke(kBlue, 2);
}

// ---- the tablature and drum notes

void TablatureNoteIcon(Pen& p, int value)
{
    Lines(p, 2, 30, 2.5, 2.6, 6, kSlate);
    p.Begin();
    // The white patch hides the three strings at 7.7, 10.3 and 12.9 behind the digit, so it has to
    // come after the lines and before the glyph.
    p.Rect(9.5, 6.4, 7, 7.8);
    p.Fill(kWhite);
    GlyphFillInBox(p, "3", 10, 6.8, 6, 7, kBlue, 0.2);
    if (value < 1)
        return;
    // Rhythm stems below the strings: a half note's is short.
    const double x = 12.4, bottom = 31.5, top = value == 1 ? 24 : 17.5;
    p.Begin();
    p.Rect(x, top, 1.3, bottom - top);
    p.Fill(kSlate);
    // This is already the flag's scale, 0.7 of the unit, so the spacing is divided by 0.7 to get
    // back to units: 14.875 / 0.7 * 0.08 = 1.7 pixels. The stems hang below the strings, hence the
    // negative vertical scale, which turns the flags over, and the stacking from the stem's bottom
    // end upwards.
    const double s = 0.08;
    const int flags = value - 2;
    for (int i = 0; i < flags; ++i)
        GlyphAt(p, i + 1 == flags ? "flag" : "flag-stacked", x + 1.3, bottom - i * 14.875 / 0.7 * s, s, -s, kSlate);
}

// Half and quarter notes both have a stem and no flags, so only the head tells them apart: circled
// up to the half, a bare cross from the quarter on.
void DrumNoteIcon(Pen& p, int value)
{
    Stave(p);
    GlyphNote(p, value, value == 0 ? 16 : 13, kTop + 4 * kSpace, kUnit,
              value < 2 ? "note-head-circle-x" : "note-head-x", kSlate);
}

// ---- the playback strip

void PlayIcon(Pen& p)
{
    p.Begin();
    p.Move(10.5, 6.5);
    p.Line(25.5, 16);
    p.Line(10.5, 25.5);
    p.Close();
    // Stroking in the fill's colour widens the triangle by a pixel all round.
    p.FillStroke(kSlate, kSlate, 2);
}

void StopIcon(Pen& p)
{
    p.Begin();
    p.Round(8.5, 8.5, 15, 15, 2);
    p.Fill(kSlate);
}

void Keys(Pen& p, double x, double y, double w, double h)
{
    p.Begin();
    p.Round(x, y, w, h, 1.5);
    p.FillStroke(kWhite, kSlate, 1.5);
    // Four white keys share the width, and black keys sit across the first and third divisions.
    // They reach down to 0.58 of the height and the dividing lines start at 0.55, so the black
    // keys, painted last, cover the upper ends of those lines.
    const double key = w / 4;
    p.Begin();
    for (int i = 1; i < 4; ++i) {
        p.Move(x + i * key, y + h * 0.55);
        p.Line(x + i * key, y + h);
    }
    p.Stroke(kSlate, 1.2);
    p.Begin();
    for (int i : {1, 3})
        p.Rect(x + i * key - key * 0.3, y, key * 0.6, h * 0.58);
    p.Fill(kSlate);
}

void InstrumentIcon(Pen& p)
{
    Keys(p, 3.5, 17, 25, 12.5);
    GlyphNote(p, 3, 16, 12.5, 0.11, "note-head-quarter-and-shorter", kBlue);
}

void RepeatsIcon(Pen& p)
{
    Lines(p, 2, 30, 10.5, 3.75, 5, kFaint);
    // An end repeat: the dots, thin and thick.
    p.Begin();
    // The dots lie 1.9 pixels above and below the middle line at 18, in the two inner spaces, and
    // the strokes span exactly the stave's 15 pixels.
    p.Circle(12, 16.1, 1.6);
    p.Circle(12, 19.9, 1.6);
    p.Rect(17, 10.5, 1.5, 15);
    p.Rect(21, 10.5, 4, 15);
    p.Fill(kSlate);
    // The way back, over the stave.
    p.Begin();
    p.Move(23, 7);
    p.Curve(20, 1.5, 10, 1.5, 8, 6.5);
    p.Stroke(kBlue, 1.8);
    ArrowHead(p, 7.6, 8.8, kPi * 0.62, 4.5, 3, kBlue);
}

void PlayNoteOnClickIcon(Pen& p)
{
    GlyphNote(p, 2, 9, 22, 0.2, "note-head-quarter-and-shorter", kSlate);
    // A pointer at the head, outlined in white.
    p.Begin();
    p.Move(17, 12);
    p.Line(17, 28);
    p.Line(20.6, 24.6);
    p.Line(23.2, 30);
    p.Line(25.6, 28.9);
    p.Line(23.1, 23.6);
    p.Line(28, 23.2);
    p.Close();
    p.FillStroke(kBlue, kWhite, 1.3);
}

void MetronomeBody(Pen& p)
{
    p.Begin();
    p.Move(5.5, 28.5);
    p.Line(10.5, 3.5);
    p.Line(17.5, 3.5);
    p.Line(22.5, 28.5);
    p.Close();
    p.FillStroke(kWhite, kSlate, 1.5);
    p.Begin();
    p.Rect(6.5, 22, 15, 6.5);
    p.Fill(kSlate);
    p.Begin();
    p.Move(14, 22);
    p.Line(20.5, 6);
    p.Stroke(kBlue, 1.6);
    p.Begin();
    p.Rect(16.2, 11, 4, 3);
    p.Fill(kBlue);
}

void MetronomeIcon(Pen& p)
{
    // The body is symmetrical about x = 14, so a shift of 2 centres it in the 32-pixel square.
    PGCTranslateCTM(p.gc(), 2, 0);
    MetronomeBody(p);
}

void MetronomeVolumeIcon(Pen& p)
{
    p.Save();
    // Shrunk and shifted, the body covers about x = 3 to 16, which frees the right side for the
    // waves. Their coordinates are in full-size pixels, so the Restore has to come before them.
    p.Translate(-1, 5);
    p.Scale(0.75, 0.75);
    MetronomeBody(p);
    p.Restore();
    // Sound waves.
    p.Begin();
    p.Arc(20, 16, 4.5, -kPi / 4, kPi / 4, true);
    p.Stroke(kBlue, 1.6);
    p.Begin();
    p.Arc(20, 16, 8.5, -kPi / 3.2, kPi / 3.2, true);
    p.Stroke(kBlue, 1.6);
}

void TempoScaleIcon(Pen& p)
{
    p.Begin();
    p.Arc(16, 22, 12, kPi, 2 * kPi, true);
    p.Stroke(kSlate, 1.8);
    p.Begin();
    for (int i = 0; i <= 4; ++i) {
        // Five ticks a quarter of the half circle apart: i = 0 points left, 2 straight up and 4
        // right, since y grows downwards. Each runs from radius 9 out to the dial's radius of 12.
        const double a = kPi + kPi * i / 4;
        p.Move(16 + 9 * std::cos(a), 22 + 9 * std::sin(a));
        p.Line(16 + 12 * std::cos(a), 22 + 12 * std::sin(a));
    }
    p.Stroke(kSlate, 1.4);
    p.Begin();
    p.Move(16, 22);
    p.Line(23, 13);
    p.Stroke(kBlue, 2);
    p.Begin();
    p.Circle(16, 22, 2.2);
    p.Fill(kBlue);
    p.Begin();
    p.Move(4, 27.5);
    p.Line(28, 27.5);
    p.Stroke(kFaint, 1);
}

void PlaybackMenuIcon(Pen& p)
{
    p.Begin();
    for (int i = 0; i < 3; ++i) {
        p.Move(4.5, 8 + i * 8);
        p.Line(17, 8 + i * 8);
    }
    p.Stroke(kSlate, 2.6);
    p.Begin();
    p.Move(20.5, 9.5);
    p.Line(29, 16);
    p.Line(20.5, 22.5);
    p.Close();
    p.FillStroke(kBlue, kBlue, 1.5);
}

// ---- menu images, 16 pixels

void StorageBoxIcon(Pen& p)
{
    // An open box with an arrow going in.
    p.Begin();
    p.Move(1.5, 7.5);
    p.Line(4, 14.5);
    p.Line(12, 14.5);
    p.Line(14.5, 7.5);
    p.Close();
    p.FillStroke(kBlue, kSlate, 1);
    p.Begin();
    // The arrow is painted after the box because its tip at 10.5 reaches below the box's rim at
    // 7.5.
    p.Move(8, 1.5);
    p.Line(8, 8);
    p.Stroke(kSlate, 1.6);
    ArrowHead(p, 8, 10.5, kPi / 2, 3.5, 2.8, kSlate);
}

void DriveIcon(Pen& p)
{
    // A drive: a flat case with a light.
    p.Begin();
    p.Move(3.5, 3.5);
    p.Line(12.5, 3.5);
    p.Line(14.5, 9.5);
    p.Line(1.5, 9.5);
    p.Close();
    p.FillStroke(kPaleBlue, kSlate, 1);
    p.Begin();
    // The front begins at 9.5, where the sloping top ends, and has the same width, so the two
    // shapes read as one case.
    p.Round(1.5, 9.5, 13, 4.5, 1);
    p.FillStroke(kWhite, kSlate, 1);
    p.Begin();
    p.Circle(11.8, 11.75, 1);
    p.Fill(kBlue);
}

// Rows carry their own numbers, so their order is free, as the dynamics show. In the note, rest,
// tablature and drum families the argument is the distance from the family's first number: 415 is
// 412 + 3, an eighth note. The lambdas capture nothing, which lets them convert to the plain
// function pointer in RibbonIcon.
const RibbonIcon kToolIcons[] = {
    {412, [](Pen& p) { NoteIcon(p, 0); }},
    {413, [](Pen& p) { NoteIcon(p, 1); }},
    {414, [](Pen& p) { NoteIcon(p, 2); }},
    {415, [](Pen& p) { NoteIcon(p, 3); }},
    {416, [](Pen& p) { NoteIcon(p, 4); }},
    {417, [](Pen& p) { NoteIcon(p, 5); }},
    {418, [](Pen& p) { NoteIcon(p, 6); }},
    {419, [](Pen& p) { RestIcon(p, 0); }},
    {420, [](Pen& p) { RestIcon(p, 1); }},
    {421, [](Pen& p) { RestIcon(p, 2); }},
    {422, [](Pen& p) { RestIcon(p, 3); }},
    {423, [](Pen& p) { RestIcon(p, 4); }},
    {424, [](Pen& p) { RestIcon(p, 5); }},
    {425, [](Pen& p) { RestIcon(p, 6); }},
    {426, MultiMeasureRestIcon},
    // Dynamics 37-44 in the order of their tools' images.
    {444, [](Pen& p) { DynamicIcon(p, "mf"); }},
    {443, [](Pen& p) { DynamicIcon(p, "mp"); }},
    {428, [](Pen& p) { DynamicIcon(p, "f"); }},
    {442, [](Pen& p) { DynamicIcon(p, "p"); }},
    {429, [](Pen& p) { DynamicIcon(p, "ff"); }},
    {441, [](Pen& p) { DynamicIcon(p, "pp"); }},
    {430, [](Pen& p) { DynamicIcon(p, "fff"); }},
    {440, [](Pen& p) { DynamicIcon(p, "ppp"); }},
    // Accents 45-49, then the hairpins 50 and 51.
    {431, [](Pen& p) { DynamicIcon(p, "sf"); }},
    {432, [](Pen& p) { DynamicIcon(p, "sfz"); }},
    {433, [](Pen& p) { DynamicIcon(p, "fz"); }},
    {434, [](Pen& p) { DynamicIcon(p, "fp"); }},
    {435, [](Pen& p) { DynamicIcon(p, "rf"); }},
    {436, [](Pen& p) { HairpinIcon(p, true); }},
    {437, [](Pen& p) { HairpinIcon(p, false); }},
    {439, TupletIcon},
    {447, [](Pen& p) { VoltaIconOf(p, "1", true); }},
    {448, [](Pen& p) { VoltaIconOf(p, "2", false); }},
    {449, [](Pen& p) { VoltaIconOf(p, "2", true); }},
    {450, [](Pen& p) { VoltaIconOf(p, "3", true); }},
    {453, [](Pen& p) { OctaveIconOf(p, "octave-mark-8vb", true); }},
    {454, [](Pen& p) { OctaveIconOf(p, "octave-mark-15ma", false); }},
    {455, [](Pen& p) { OctaveIconOf(p, "octave-mark-15mb", true); }},
    {457, PedalNoLineIcon},
    {458, [](Pen& p) { PedalLineIcon(p, 1, false); }},
    {459, [](Pen& p) { PedalLineIcon(p, 2, false); }},
    {460, [](Pen& p) { PedalLineIcon(p, 0, true); }},
    {466, [](Pen& p) { TablatureNoteIcon(p, 0); }},
    {467, [](Pen& p) { TablatureNoteIcon(p, 1); }},
    {468, [](Pen& p) { TablatureNoteIcon(p, 2); }},
    {469, [](Pen& p) { TablatureNoteIcon(p, 3); }},
    {470, [](Pen& p) { TablatureNoteIcon(p, 4); }},
    {471, [](Pen& p) { TablatureNoteIcon(p, 5); }},
    {472, [](Pen& p) { TablatureNoteIcon(p, 6); }},
    {475, [](Pen& p) { DrumNoteIcon(p, 0); }},
    {476, [](Pen& p) { DrumNoteIcon(p, 1); }},
    {477, [](Pen& p) { DrumNoteIcon(p, 2); }},
    {478, [](Pen& p) { DrumNoteIcon(p, 3); }},
    {479, [](Pen& p) { DrumNoteIcon(p, 4); }},
    {480, [](Pen& p) { DrumNoteIcon(p, 5); }},
    {481, [](Pen& p) { DrumNoteIcon(p, 6); }},
};

const RibbonIcon kPlaybackIcons[] = {
    {669, PlayIcon},         {670, StopIcon},
    {650, InstrumentIcon},   {652, RepeatsIcon},
    {654, PlayNoteOnClickIcon}, {762, MetronomeIcon},
    {763, MetronomeVolumeIcon}, {504, TempoScaleIcon},
    {505, PlaybackMenuIcon},
};

// These functions draw in a 16-pixel square, so they belong with kMenuIconSide and must not be
// mixed into the 32-pixel tables.
const RibbonIcon kMenuIcons[] = {
    {500, StorageBoxIcon},
    {501, DriveIcon},
};

} // namespace

// The count comes from the array itself, so a new row needs no other change here. The pointer
// refers to static storage and is not the caller's to free.
const RibbonIcon* ToolIcons(int& count)
{
    count = int(sizeof kToolIcons / sizeof kToolIcons[0]);
    return kToolIcons;
}

const RibbonIcon* PlaybackIcons(int& count)
{
    count = int(sizeof kPlaybackIcons / sizeof kPlaybackIcons[0]);
    return kPlaybackIcons;
}

const RibbonIcon* MenuIcons(int& count)
{
    count = int(sizeof kMenuIcons / sizeof kMenuIcons[0]);
    return kMenuIcons;
}

} // namespace imageresources
