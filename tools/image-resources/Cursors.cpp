/*
 * Draws the entries of kCursors into bitmaps and saves each as a PNG and as a cursor file wrapped
 * around that same PNG. An entry's draw function works on a 32 by 32 grid: the tool cursors put
 * down Pointer first and then a symbol made of named glyphs or strokes, many with a white edge
 * under the ink. DrawCursor enlarges the grid for the wanted scale, so drawing code never deals
 * with pixel sizes. WriteCursors takes each entry through both scales: draw, write the PNG, read
 * its bytes back, wrap them with the scaled hot spot. It stops at the first failure and leaves the
 * files already written in place.
 */
#include "tools/image-resources/Cursors.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tools/image-resources/Glyphs.h"

namespace imageresources {

namespace {

constexpr Colour kInk = Rgb(24, 28, 32);

// The pointer: its tip is the hot spot at (1, 1).
void Pointer(Pen& p)
{
    p.Begin();
    // The entries of kCursors that call Pointer repeat this point as their hot spot, so the tip
    // can't move without them. The outline reaches x = 11.8, just short of the symbol box at x =
    // 12; symbols are drawn afterwards and cover the pointer where their halo spreads over it.
    p.Move(1, 1);
    p.Line(1, 15);
    p.Line(4.6, 11.6);
    p.Line(7.2, 17);
    p.Line(9.6, 15.9);
    p.Line(7.1, 10.7);
    p.Line(11.8, 10.7);
    p.Close();
    p.FillStroke(kWhite, kInk, 1);
}

// The symbol's box, right of and below the pointer.
constexpr double kBoxX = 12, kBoxY = 9, kBoxW = 19, kBoxH = 22;

// A glyph in a white halo, so that it reads on the page and on the grey
// around it.
void Symbol(Pen& p, const char* name, double x = kBoxX, double y = kBoxY, double w = kBoxW, double h = kBoxH)
{
    // White has to go first: after the ink pass it would cover the glyph.
    GlyphFillInBox(p, name, x, y, w, h, kWhite, 2.4);
    GlyphFillInBox(p, name, x, y, w, h, kInk, 0);
}

// Runs path twice, because each stroke gets its own Begin. The callback may only add segments,
// with no Begin or Stroke of its own. The white line is 2.4 wider than the ink, so 1.2 shows on
// each side: width 1.8 gives white 4.2 under ink 1.8.
void HaloStroke(Pen& p, void (*path)(Pen&), double width)
{
    p.Begin();
    path(p);
    p.Stroke(kWhite, width + 2.4);
    p.Begin();
    path(p);
    p.Stroke(kInk, width);
}

// ---- magnifiers and hands: the hot spot is the lens or the palm

void Magnifier(Pen& p, bool in)
{
    // The handle comes before the lens, so that the ring drawn next covers its upper end: (18.5,
    // 18.5) is about 9.2 from the centre (12, 12), under a ring of radius 9 and width 2.
    p.Begin();
    p.Move(18.5, 18.5);
    p.Line(28, 28);
    p.Stroke(kWhite, 6.5);
    p.Begin();
    p.Move(18.5, 18.5);
    p.Line(28, 28);
    p.Stroke(kInk, 4);
    p.Begin();
    p.Circle(12, 12, 9);
    p.FillStroke(Rgb(255, 255, 255, 0.85), kInk, 2);
    // The bar is centred on (12, 12), the lens centre and the hot spot in the table. Zooming in
    // adds the upright bar to the same path, so one stroke draws both.
    p.Begin();
    p.Move(7.5, 12);
    p.Line(16.5, 12);
    if (in) {
        p.Move(12, 7.5);
        p.Line(12, 16.5);
    }
    p.Stroke(kBlue, 2.2);
}

// The order is fingers, thumb, palm: the palm is filled last and hides the lower ends of the
// others, which makes one hand out of separate shapes.
void Hand(Pen& p, bool closed)
{
    // Fingers as rounded bars over a palm; closed, they fold down.
    const double tops[4] = {closed ? 11.0 : 4.0, closed ? 10.0 : 2.5, closed ? 10.5 : 3.5, closed ? 12.0 : 6.0};
    for (int i = 0; i < 4; ++i) {
        p.Begin();
        // The height is chosen so that each finger ends at y = 18 whatever its top, 2 below the
        // palm's upper edge at 16. The second finger has top 2.5 and height 15.5 when open, top 10
        // and height 8 when closed. Four bars of width 4 from x = 8.5 end at 24.5, the palm's
        // right edge.
        p.Round(8.5 + i * 4, tops[i], 4, 16 - tops[i] + 2, 2);
        p.FillStroke(kWhite, kInk, 1.2);
    }
    // Thumb.
    p.Begin();
    // This path is left open on its right side at x = 8.8, which lies just inside the palm's edge
    // at 8.5 and is painted over below.
    p.Move(8.8, 17);
    p.Line(4.5, closed ? 15 : 12.5);
    p.Curve(2.5, closed ? 14.5 : 11.5, 1.6, closed ? 16.5 : 14, 3.2, closed ? 17.5 : 16);
    p.Line(8.8, 22);
    p.FillStroke(kWhite, kInk, 1.2);
    p.Begin();
    p.Move(8.5, 16);
    p.Line(8.5, 23);
    p.Curve(8.5, 27, 11, 29.5, 15, 29.5);
    p.Line(19, 29.5);
    p.Curve(22.5, 29.5, 24.5, 26.5, 24.5, 23);
    p.Line(24.5, 16);
    p.Close();
    p.FillStroke(kWhite, kInk, 1.2);
}

// ---- notes and rests

// A note of type 0 (whole) to 6 (64th), stem up.
void NoteSymbol(Pen& p, int type)
{
    const char* head = type == 0 ? "note-head-whole" : type == 1 ? "note-head-half" : "note-head-quarter-and-shorter";
    const double headW = type == 0 ? 11 : 7.2, headH = type == 0 ? 7.5 : 5.6;
    // The head's box ends at y = 31 for both sizes: it starts at 23.5 for a whole note and at 25.4
    // for the others.
    const double hx = 14, hy = 31 - headH;
    GlyphFillInBox(p, head, hx, hy, headW, headH, kWhite, 2.4);
    GlyphFillInBox(p, head, hx, hy, headW, headH, kInk, 0);
    if (type == 0)
        return;
    // The stem stands 0.7 inside the right edge of the head's box, at 14 + 7.2 - 0.7 = 20.5, so
    // that the two join without a gap.
    const double sx = hx + headW - 0.7;
    p.Begin();
    p.Move(sx, hy + headH / 2);
    p.Line(sx, 10);
    p.Stroke(kWhite, 3.4);
    p.Begin();
    p.Move(sx, hy + headH / 2);
    p.Line(sx, 10);
    p.Stroke(kInk, 1.2);
    // Types 1 and 2 give -1 and 0 and so no flag; type 3 gives one and type 6 four, starting at y
    // = 10, 13.2, 16.4 and 19.6 down the stem.
    for (int f = 0; f < type - 2; ++f) {
        const double y = 10 + f * 3.2;
        p.Begin();
        p.Move(sx, y);
        p.Curve(sx + 2, y + 2.5, sx + 6.5, y + 3.5, sx + 5, y + 8);
        p.Curve(sx + 5, y + 5, sx + 2.5, y + 4.2, sx, y + 3);
        p.Close();
        p.FillStroke(kInk, kInk, 0.6);
    }
}

// Indexed by the rest type, 0 to 6, in the same order of lengths as the types of NoteSymbol.
const char* const kRestGlyphs[7] = {"whole-rest", "half-rest", "quarter-rest", "eighth-rest",
                                    "sixteenth-rest", "thirty-second-rest", "sixty-fourth-rest"};

void RestSymbol(Pen& p, int type)
{
    if (type <= 1) {
        // A whole or half rest on a line stub.
        p.Begin();
        // The whole rest hangs from its line and the half rest stands on it: the line at 17 tops a
        // box from 17 to 22, the line at 21 closes a box from 16 to 21.
        p.Move(13, type == 0 ? 17 : 21);
        p.Line(30, type == 0 ? 17 : 21);
        p.Stroke(kInk, 1);
        Symbol(p, kRestGlyphs[type], 15, type == 0 ? 17 : 16, 13, 5);
        return;
    }
    Symbol(p, kRestGlyphs[type], 14, 10, 14, 20);
}

// ---- bar-level marks

void StaffStub(Pen& p, double x0, double x1)
{
    p.Begin();
    for (int i = 0; i < 5; ++i) {
        // The lines fall at y = 12, 16, 20, 24 and 28; BarLineSymbol draws its bar from 12 to 28
        // to match.
        p.Move(x0, 12 + i * 4);
        p.Line(x1, 12 + i * 4);
    }
    // These are the numbers of kInk with an alpha added, so a change to kInk has to be made here
    // as well.
    p.Stroke(Rgb(24, 28, 32, 0.55), 0.8);
}

void BarLineSymbol(Pen& p)
{
    StaffStub(p, 13, 31);
    p.Begin();
    p.Move(22, 12);
    p.Line(22, 28);
    p.Stroke(kInk, 1.6);
}

void MultiRestSymbol(Pen& p)
{
    p.Begin();
    p.Rect(14, 18, 16, 4);
    p.Fill(kInk);
    p.Begin();
    p.Move(14, 15);
    p.Line(14, 25);
    p.Move(30, 15);
    p.Line(30, 25);
    p.Stroke(kInk, 1.2);
}

// The start has its hook on the left and runs open to the right; the end has its hook on the right
// and is open to the left.
void VoltaSymbol(Pen& p, bool end)
{
    p.Begin();
    if (end) {
        p.Move(13, 14);
        p.Line(29, 14);
        p.Line(29, 24);
    } else {
        p.Move(14, 24);
        p.Line(14, 14);
        p.Line(30, 14);
    }
    p.Stroke(kInk, 1.4);
    Symbol(p, end ? "2" : "1", end ? 17 : 17, 17, 6, 9);
    p.Begin();
    p.Circle(end ? 24.5 : 24.5, 25.3, 0.9);
    p.Fill(kInk);
}

// Only adds to the current path, as HaloStroke requires. The control points at y = 14 pull the
// curve up to y = 17 at its middle, not to 14 itself.
void SlurPath(Pen& p)
{
    p.Move(13, 26);
    p.Curve(16, 14, 27, 14, 30, 26);
}

void TupletSymbol(Pen& p)
{
    p.Begin();
    p.Move(13, 24);
    p.Line(13, 19);
    p.Line(18, 19);
    // The second Move leaves the bracket open from x = 18 to 26, room for the digit's box from
    // 18.5 to 25.5.
    p.Move(26, 19);
    p.Line(30, 19);
    p.Line(30, 24);
    p.Stroke(kInk, 1.2);
    Symbol(p, "3", 18.5, 14, 7, 10);
}

// Time signatures as two digits, or one sign.
void TimeSymbol(Pen& p, const char* top, const char* bottom)
{
    Symbol(p, top, 16, 9, 11, 10.5);
    Symbol(p, bottom, 16, 20.5, 11, 10.5);
}

// A key: the accidental with its count below.
void KeySymbol(Pen& p, int count, bool flats)
{
    Symbol(p, flats ? "flat" : "sharp", 13, 9, 9, 16);
    static const char* const kDigits[8] = {"0", "1", "2", "3", "4", "5", "6", "7"};
    // The count is used as an index without a check and must be 0 to 7; the table passes 1 to 7.
    Symbol(p, kDigits[count], 22, 19, 8, 11);
}

void TextSymbol(Pen& p)
{
    // A serif T.
    p.Begin();
    p.Move(14, 12);
    p.Line(14, 10);
    p.Line(30, 10);
    p.Line(30, 12);
    p.Move(22, 10);
    p.Line(22, 29);
    p.Move(19, 29);
    p.Line(25, 29);
    p.Stroke(kWhite, 4.6);
    p.Begin();
    p.Move(14, 12.5);
    p.Line(14, 10);
    p.Line(30, 10);
    p.Line(30, 12.5);
    p.Move(22, 10);
    p.Line(22, 29);
    p.Move(19, 29);
    p.Line(25, 29);
    p.Stroke(kInk, 2.2);
}

// Pedal lines: 0 with a line, 1 the sign alone, 2 to 4 the lifts.
void PedalSymbol(Pen& p, int type)
{
    if (type == 1) {
        Symbol(p, "pedal-mark", 12, 11, 19, 14);
        return;
    }
    if (type == 2) {
        Symbol(p, "pedal-up-mark", 15, 12, 13, 13);
        return;
    }
    // Types 0, 3 and 4 share this left hook and baseline. Type 3 breaks the line with a peak at x
    // = 23, type 4 turns up again at the right end, and type 0 stays flat and gets the sign above
    // it.
    p.Begin();
    p.Move(14, 16);
    p.Line(14, 26);
    if (type == 3) {
        p.Line(20, 26);
        p.Line(23, 20);
        p.Line(26, 26);
        p.Line(31, 26);
    } else {
        p.Line(30, 26);
        if (type == 4)
            p.Line(30, 16);
    }
    p.Stroke(kInk, 1.4);
    if (type == 0)
        Symbol(p, "pedal-mark", 16, 11, 13, 10);
}

void GlissandoSymbol(Pen& p, int type)
{
    if (type == 0) {
        Symbol(p, "glissando_wave", 13, 11, 18, 18);
        return;
    }
    // The straight line and the curve share their end points. The path is built a second time
    // below because the ink stroke starts from a new Begin.
    p.Begin();
    if (type == 1) {
        p.Move(14, 28);
        p.Line(30, 12);
    } else {
        p.Move(14, 28);
        p.Curve(22, 28, 22, 12, 30, 12);
    }
    p.Stroke(kWhite, 3.6);
    p.Begin();
    if (type == 1) {
        p.Move(14, 28);
        p.Line(30, 12);
    } else {
        p.Move(14, 28);
        p.Curve(22, 28, 22, 12, 30, 12);
    }
    p.Stroke(kInk, 1.4);
}

// ---- the table

const CursorImage kCursors[] = {
    {682, 12, 12, [](Pen& p) { Magnifier(p, true); }},
    {683, 12, 12, [](Pen& p) { Magnifier(p, false); }},
    {684, 16, 16, [](Pen& p) { Hand(p, false); }},
    {685, 16, 18, [](Pen& p) { Hand(p, true); }},
    {686, 1, 1, [](Pen& p) { Pointer(p); NoteSymbol(p, 0); }},
    {687, 1, 1, [](Pen& p) { Pointer(p); NoteSymbol(p, 1); }},
    {688, 1, 1, [](Pen& p) { Pointer(p); NoteSymbol(p, 2); }},
    {689, 1, 1, [](Pen& p) { Pointer(p); NoteSymbol(p, 3); }},
    {690, 1, 1, [](Pen& p) { Pointer(p); NoteSymbol(p, 4); }},
    {691, 1, 1, [](Pen& p) { Pointer(p); NoteSymbol(p, 5); }},
    {692, 1, 1, [](Pen& p) { Pointer(p); NoteSymbol(p, 6); }},
    {693, 1, 1, [](Pen& p) { Pointer(p); RestSymbol(p, 0); }},
    {694, 1, 1, [](Pen& p) { Pointer(p); RestSymbol(p, 1); }},
    {695, 1, 1, [](Pen& p) { Pointer(p); RestSymbol(p, 2); }},
    {696, 1, 1, [](Pen& p) { Pointer(p); RestSymbol(p, 3); }},
    {697, 1, 1, [](Pen& p) { Pointer(p); RestSymbol(p, 4); }},
    {698, 1, 1, [](Pen& p) { Pointer(p); RestSymbol(p, 5); }},
    {699, 1, 1, [](Pen& p) { Pointer(p); RestSymbol(p, 6); }},
    {700, 1, 1, [](Pen& p) { Pointer(p); BarLineSymbol(p); }},
    {701, 1, 1, [](Pen& p) { Pointer(p); MultiRestSymbol(p); }},
    {702, 1, 1, [](Pen& p) { Pointer(p); VoltaSymbol(p, false); }},
    {703, 1, 1, [](Pen& p) { Pointer(p); VoltaSymbol(p, true); }},
    {704, 1, 1, [](Pen& p) { Pointer(p); HaloStroke(p, SlurPath, 1.8); }},
    {705, 1, 1, [](Pen& p) { Pointer(p); Symbol(p, "clef-g", 11, 3, 21, 29); }},
    {706, 1, 1, [](Pen& p) { Pointer(p); TupletSymbol(p); }},
    {707, 1, 1, [](Pen& p) { Pointer(p); Symbol(p, "clef-f", 13, 11, 17, 16); }},
    {708, 1, 1, [](Pen& p) { Pointer(p); Symbol(p, "clef-c", 13, 11, 17, 19); }},
    {709, 1, 1, [](Pen& p) {
         Pointer(p);
         Symbol(p, "clef-c", 13, 9, 17, 16);
         // This line tells the cursor from 708, which shows the same clef. The clef's box is
         // shortened to end at y = 25 to leave room for it.
         p.Begin();
         p.Move(13, 29);
         p.Line(30, 29);
         p.Stroke(kInk, 1);
     }},
    {710, 1, 1, [](Pen& p) { Pointer(p); Symbol(p, "clef-g-8vb", 11, 3, 21, 29); }},
    {711, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 1, false); }},
    {712, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 2, false); }},
    {713, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 3, false); }},
    {714, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 4, false); }},
    {715, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 5, false); }},
    {716, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 6, false); }},
    {717, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 7, false); }},
    {718, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 1, true); }},
    {719, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 2, true); }},
    {720, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 3, true); }},
    {721, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 4, true); }},
    {722, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 5, true); }},
    {723, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 6, true); }},
    {724, 1, 1, [](Pen& p) { Pointer(p); KeySymbol(p, 7, true); }},
    {725, 1, 1, [](Pen& p) { Pointer(p); TimeSymbol(p, "2", "4"); }},
    {726, 1, 1, [](Pen& p) { Pointer(p); TimeSymbol(p, "3", "4"); }},
    {727, 1, 1, [](Pen& p) { Pointer(p); TimeSymbol(p, "4", "4"); }},
    {728, 1, 1, [](Pen& p) { Pointer(p); TimeSymbol(p, "2", "2"); }},
    {729, 1, 1, [](Pen& p) { Pointer(p); TimeSymbol(p, "6", "8"); }},
    {730, 1, 1, [](Pen& p) { Pointer(p); TimeSymbol(p, "6", "4"); }},
    {731, 1, 1, [](Pen& p) { Pointer(p); Symbol(p, "commontime", 14, 13, 15, 14); }},
    {732, 1, 1, [](Pen& p) { Pointer(p); Symbol(p, "allabreve", 14, 11, 15, 18); }},
    {733, 1, 1, [](Pen& p) { Pointer(p); Symbol(p, "free_time", 14, 11, 15, 18); }},
    {734, 1, 1, [](Pen& p) { Pointer(p); TextSymbol(p); }},
    {735, 1, 1, [](Pen& p) { Pointer(p); Symbol(p, "octave-mark-8va", 13, 12, 18, 14); }},
    {736, 1, 1, [](Pen& p) { Pointer(p); Symbol(p, "octave-mark-8vb", 13, 12, 18, 14); }},
    {737, 1, 1, [](Pen& p) { Pointer(p); Symbol(p, "octave-mark-15ma", 12, 12, 19, 14); }},
    {738, 1, 1, [](Pen& p) { Pointer(p); Symbol(p, "octave-mark-15mb", 12, 12, 19, 14); }},
    {739, 1, 1, [](Pen& p) { Pointer(p); PedalSymbol(p, 0); }},
    {740, 1, 1, [](Pen& p) { Pointer(p); PedalSymbol(p, 1); }},
    {741, 1, 1, [](Pen& p) { Pointer(p); PedalSymbol(p, 2); }},
    {742, 1, 1, [](Pen& p) { Pointer(p); PedalSymbol(p, 3); }},
    {743, 1, 1, [](Pen& p) { Pointer(p); PedalSymbol(p, 4); }},
    {744, 1, 1, [](Pen& p) { Pointer(p); GlissandoSymbol(p, 0); }},
    {745, 1, 1, [](Pen& p) { Pointer(p); GlissandoSymbol(p, 1); }},
    {746, 1, 1, [](Pen& p) { Pointer(p); GlissandoSymbol(p, 2); }},
};

// Returns null when the bitmap context can't be made; otherwise the caller owns the image and
// releases it. At scale 2 the bitmap is 64 wide and the pointer's tip at (1, 1) lands on (2, 2).
PImage* DrawCursor(const CursorImage& cursor, int scale)
{
    const int side = kCursorSide * scale;
    PGC* gc = PGCCreateBitmapContext(nullptr, side, side, 0);
    if (!gc)
        return nullptr;
    {
        // The inner block ends the pen's life before the image is taken and while the context it
        // draws on still exists.
        Pen pen(gc, side);
        pen.Scale(scale, scale);
        cursor.draw(pen);
    }
    PImage* image = PGCBitmapContextCreateImage(gc);
    PGCRelease(gc);
    return image;
}

// Low byte first, as the cursor format wants it, whatever the byte order of the machine. Bits
// above the sixteenth are dropped.
void Put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(uint8_t(v & 0xff));
    out.push_back(uint8_t((v >> 8) & 0xff));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t((v >> (8 * i)) & 0xff));
}

// A cursor file of one PNG image: the directory, its one entry (the hot
// spot in the planes and bit-count fields), then the image.
bool WriteCursorFile(const std::string& path, const std::vector<uint8_t>& png, int side, int hotX, int hotY)
{
    std::vector<uint8_t> out;
    // The six header bytes: a zero, type 2 for a cursor, and the number of images.
    Put16(out, 0);
    Put16(out, 2);
    Put16(out, 1);
    // Width and height have one byte each, so 256 can't be stored and is written as 0, which the
    // format reads as 256. The sides used here, 32 and 64, are stored as they are.
    out.push_back(uint8_t(side >= 256 ? 0 : side));
    out.push_back(uint8_t(side >= 256 ? 0 : side));
    out.push_back(0);
    out.push_back(0);
    Put16(out, unsigned(hotX));
    Put16(out, unsigned(hotY));
    Put32(out, uint32_t(png.size()));
    // The offset of the image data: 6 header bytes plus 16 for the single entry. A second entry
    // would move it by another 16.
    Put32(out, 22);
    out.insert(out.end(), png.begin(), png.end());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers opening and
    // writing.
    return bool(file);
}

// An empty file counts as a failure. When the file can't be opened, out keeps its old contents.
bool ReadAll(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !out.empty();
}

} // namespace

const CursorImage* Cursors(int& count)
{
    count = int(sizeof(kCursors) / sizeof(kCursors[0]));
    return kCursors;
}

bool WriteCursors(const std::string& resourcesFolder)
{
    const std::string png = resourcesFolder + "/png";
    const std::string cur = resourcesFolder + "/cur";
    std::error_code error;
    // Called with an error code, this reports a failure instead of throwing; a folder that already
    // exists is no error.
    std::filesystem::create_directories(png, error);
    std::filesystem::create_directories(cur, error);
    if (error) {
        std::fprintf(stderr, "image-resources: cannot make %s: %s\n", cur.c_str(), error.message().c_str());
        return false;
    }
    for (const CursorImage& c : kCursors) {
        for (int scale = 1; scale <= 2; ++scale) {
            const std::string suffix = scale == 1 ? "" : "@2x";
            const std::string name = std::to_string(c.number) + suffix;
            PImage* image = DrawCursor(c, scale);
            const std::string pngPath = png + "/" + name + ".png";
            const bool written = image && PImageWritePNGFile(image, pngPath.c_str());
            // Released before the tests below, so that their early returns needn't free it.
            PImageRelease(image);
            std::vector<uint8_t> bytes;
            // The order matters: the PNG must be on disk before it is read back, and its bytes go
            // into the cursor file unchanged. The hot spot grows with the scale, so (12, 12)
            // becomes (24, 24) in the @2x file.
            if (!written || !ReadAll(pngPath, bytes) ||
                !WriteCursorFile(cur + "/" + name + ".cur", bytes, kCursorSide * scale, c.hotX * scale,
                                 c.hotY * scale)) {
                std::fprintf(stderr, "image-resources: cannot write cursor %s\n", name.c_str());
                return false;
            }
            // Asked only after both files of this scale are written, so they stay in the folder
            // even when this ends the run.
            if (GlyphFailed())
                return false;
        }
    }
    return true;
}

} // namespace imageresources
