// The ribbon's icons in a 32-pixel square, y running down. Outlines are
// 1.5 pixels on half-pixel coordinates so that they stay crisp; musical
// symbols come from the shared glyph outlines.

#include "tools/image-resources/RibbonIcons.h"

#include <cmath>
#include <initializer_list>

#include "tools/image-resources/Glyphs.h"

namespace imageresources {

namespace {

// Draws the ribbon's pictures as vector paths and publishes them in a table that pairs a number
// with a drawing function. A caller asks RibbonIcons for the table and its length, then runs an
// entry on a Pen; the function issues its paths and returns nothing. Small helpers supply the
// recurring parts, such as pages, staves, notes, badges and gears, and the icon functions combine
// them with paths of their own. Painting order matters throughout, because later shapes cover
// earlier ones and many joins are hidden that way. The pen's line cap, dash and transform are
// shared state, so a helper that changes them affects what is drawn next.
constexpr double kLine = 1.5;
// Staff lines and other secondary marks: the outline colour, lighter.
constexpr Colour kFaint = Rgb(58, 70, 80, 0.42);

// ---- shared pieces

// A page with its top-right corner folded over.
void PagePath(Pen& p, double l, double t, double r, double b, double fold)
{
    // Only builds the outline and leaves painting to the caller. The cut corner is the diagonal
    // from (r - fold, t) to (r, t + fold): with r 24.5, t 2.5 and fold 6 it runs from (18.5, 2.5)
    // to (24.5, 8.5).
    p.Begin();
    p.Move(l, t);
    p.Line(r - fold, t);
    p.Line(r, t + fold);
    p.Line(r, b);
    p.Line(l, b);
    p.Close();
}

void PageDraw(Pen& p, double l, double t, double r, double b, double fold, Colour fill = kWhite)
{
    PagePath(p, l, t, r, b, fold);
    p.FillStroke(fill, kSlate, kLine);
    // The flap is a second, unfilled path through the inner corner (r - fold, t + fold). It meets
    // both ends of the diagonal, so its fold value has to be the one given to PagePath.
    p.Begin();
    p.Move(r - fold, t);
    p.Line(r - fold, t + fold);
    p.Line(r, t + fold);
    p.Stroke(kSlate, kLine);
}

// Short grey lines standing for the page's music.
void PageLines(Pen& p, double l, double r, double top, int count, double gap)
{
    // The lines go into one path and are stroked once. The last lies at top + (count - 1) * gap,
    // so with a count of 1 the gap has no effect.
    p.Begin();
    for (int i = 0; i < count; ++i) {
        p.Move(l, top + i * gap);
        p.Line(r, top + i * gap);
    }
    p.Stroke(kFaint, 1);
}

// A blue round badge with a white plus, ringed in white to part it from
// what lies under it.
void PlusBadge(Pen& p, double cx, double cy, double r)
{
    // The white ring is stroked on the circle's edge, so it reaches 0.75 beyond r. A badge of
    // radius 6.5 therefore covers 7.25 units around its centre, which matters when placing one
    // near the edge of the square.
    p.Begin();
    p.Circle(cx, cy, r);
    p.FillStroke(kBlue, kWhite, 1.5);
    p.Begin();
    p.Move(cx - r * 0.52, cy);
    p.Line(cx + r * 0.52, cy);
    p.Move(cx, cy - r * 0.52);
    p.Line(cx, cy + r * 0.52);
    p.Stroke(kWhite, 1.8);
}

void Staff(Pen& p, double l, double r, double top, double gap, Colour c = kFaint, int lines = 5)
{
    p.Begin();
    for (int i = 0; i < lines; ++i) {
        p.Move(l, top + i * gap);
        p.Line(r, top + i * gap);
    }
    p.Stroke(c, 1);
}

// A notehead centred on (x, y): the score's own glyph, about 1.84 size
// high.
void NoteHead(Pen& p, double x, double y, double size, Colour c)
{
    GlyphFillCentred(p, "note-head-quarter-and-shorter", x, y, 1.84 * size, c);
}

// A note with its stem up (to the head's right) or down (to its left),
// the stem length from the head's centre.
void Note(Pen& p, double x, double y, double size, double stem, bool up, Colour c)
{
    NoteHead(p, x, y, size, c);
    // The 0.75 is half the stem's width and puts the stem's outer edge exactly 1.1 * size from the
    // head's centre. For x 25 and size 2.4 with the stem up, sx is 25 + 2.64 - 0.75 = 26.89.
    const double sx = up ? x + 1.1 * size - 0.75 : x - 1.1 * size + 0.75;
    p.Begin();
    // Starts 0.3 * size away from the centre, towards the stem's free end, so that the stem grows
    // out of the head's side and does not show beyond it.
    p.Move(sx, up ? y - 0.3 * size : y + 0.3 * size);
    p.Line(sx, up ? y - stem : y + stem);
    // A butt cap ends the stem exactly at the given length; a round one would add 0.75. The cap is
    // then set to round without reading what it was before, so round is the state that every
    // caller gets back.
    PGCSetLineCap(p.gc(), PLineCap::Butt);
    p.Stroke(c, 1.5);
    PGCSetLineCap(p.gc(), PLineCap::Round);
}

// A horizontal arrow with a head at each end.
void DoubleArrow(Pen& p, double x0, double x1, double y, Colour c)
{
    // The shaft stops 3 units short of x0 and x1, leaving the points to the heads; a shaft drawn
    // to the full length would blunt them.
    p.Begin();
    p.Move(x0 + 3, y);
    p.Line(x1 - 3, y);
    p.Stroke(c, 1.6);
    ArrowHead(p, x0, y, kPi, 4, 3, c);
    ArrowHead(p, x1, y, 0, 4, 3, c);
}

// A gear of n teeth; the hub left as a hole.
void Gear(Pen& p, double cx, double cy, double outer, double inner, double hole, int n, Colour fill,
          Colour line)
{
    p.Begin();
    for (int i = 0; i < n; ++i) {
        // Here a is the middle of tooth i and w is half the pitch. Each tooth spans 0.62 w to
        // either side at the root and 0.36 w at the tip, which gives it sloping flanks. With 8
        // teeth w is 22.5 degrees, so a tooth is about 28 degrees wide at the root and 16 at the
        // tip, in a pitch of 45.
        const double a = 2 * kPi * i / n, w = kPi / n;
        const double pts[4][2] = {{inner, a - w * 0.62}, {outer, a - w * 0.36}, {outer, a + w * 0.36},
                                  {inner, a + w * 0.62}};
        for (int k = 0; k < 4; ++k) {
            const double x = cx + pts[k][0] * std::cos(pts[k][1]), y = cy + pts[k][0] * std::sin(pts[k][1]);
            // Only the very first point starts the outline. Each later tooth is reached by a line
            // from the root of the one before, which draws the valley between them, and Close adds
            // the last valley.
            if (i == 0 && k == 0)
                p.Move(x, y);
            else
                p.Line(x, y);
        }
    }
    p.Close();
    // The hub is a second closed figure in the same path. The even-odd rule leaves it unfilled
    // whichever way the circle runs, while its rim is stroked along with the teeth.
    p.Circle(cx, cy, hole);
    PGCSetFillColor(p.gc(), fill.r, fill.g, fill.b, fill.a);
    PGCSetStrokeColor(p.gc(), line.r, line.g, line.b, line.a);
    PGCSetLineWidth(p.gc(), kLine);
    PGCDrawPath(p.gc(), PPathDrawingMode::EOFillStroke);
}

// A speech bubble: a rounded box with a tail at the bottom left or right.
void Bubble(Pen& p, double l, double t, double r, double b, bool tailLeft, Colour fill)
{
    // The outline runs clockwise from the top left, so the bottom edge is travelled from right to
    // left and the tail's points must come in that order. The tail reaches 5 units below b, for
    // which the caller has to leave room. A bubble needs to be at least 12.5 wide, the 9 of the
    // tail plus the 3.5 of the far corner, or the bottom edge doubles back.
    const double rad = 3.5;
    p.Begin();
    p.Move(l + rad, t);
    p.Line(r - rad, t);
    p.Arc(r - rad, t + rad, rad, -kPi / 2, 0, false);
    p.Line(r, b - rad);
    p.Arc(r - rad, b - rad, rad, 0, kPi / 2, false);
    if (tailLeft) {
        p.Line(l + 9, b);
        p.Line(l + 3, b + 5);
        p.Line(l + 4.5, b);
    } else {
        p.Line(r - 4.5, b);
        p.Line(r - 3, b + 5);
        p.Line(r - 9, b);
    }
    p.Line(l + rad, b);
    p.Arc(l + rad, b - rad, rad, kPi / 2, kPi, false);
    p.Line(l, t + rad);
    p.Arc(l + rad, t + rad, rad, kPi, kPi * 1.5, false);
    p.Close();
    p.FillStroke(fill, kSlate, kLine);
}

// Each shape stroked wide in the outline colour, then narrower in the
// fill: one outlined figure however the shapes overlap.
void OutlinedStrokes(Pen& p, void (*shape)(Pen&), double width, Colour fill)
{
    // The shape is called twice and must only add to the current path: a Begin or a paint call
    // inside it would break the two passes. A width of 3.6 is first stroked at 6.6, so 1.5 of
    // slate remains visible on each side of the fill.
    p.Begin();
    shape(p);
    p.Stroke(kSlate, width + 2 * kLine);
    p.Begin();
    shape(p);
    p.Stroke(fill, width);
}

// ---- the Score tab

void NewScoreIcon(Pen& p)
{
    PageDraw(p, 5.5, 2.5, 24.5, 29.5, 6);
    Staff(p, 9, 21, 12, 2.5);
    Staff(p, 9, 21, 21.5, 2.5, kFaint, 3);
    // A four-pointed spark: the wizard.
    const double cx = 24, cy = 8.5, r = 7.5, w = 2.2;
    // The curves run from tip to tip, but their control points lie near the centre, w along one
    // axis and 0.3 off it. That pulls the sides inwards and makes the points thin. A larger w
    // gives a fatter spark; r alone sets its reach.
    p.Begin();
    p.Move(cx, cy - r);
    p.Curve(cx + 0.3, cy - w, cx + w, cy - 0.3, cx + r, cy);
    p.Curve(cx + w, cy + 0.3, cx + 0.3, cy + w, cx, cy + r);
    p.Curve(cx - 0.3, cy + w, cx - w, cy + 0.3, cx - r, cy);
    p.Curve(cx - w, cy - 0.3, cx - 0.3, cy - w, cx, cy - r);
    p.Close();
    p.FillStroke(kBlue, kWhite, 1.2);
    p.Begin();
    p.Circle(28.5, 16.5, 1.3);
    p.Circle(19, 4, 1.0);
    p.Fill(kBlue);
}

void NewBlankIcon(Pen& p)
{
    PageDraw(p, 5.5, 2.5, 24.5, 29.5, 6);
    PlusBadge(p, 23.5, 23.5, 6.5);
}

void OpenIcon32(Pen& p)
{
    // The folder's back with its tab, a sheet standing in it, the front
    // leaning out.
    p.Begin();
    // Left open on purpose of the layering: filling closes the shape by itself, while the stroke
    // omits the missing edge, and the front panel painted last covers that region.
    p.Move(2.5, 26.5);
    p.Line(2.5, 6.5);
    p.Line(10.5, 6.5);
    p.Line(13.5, 9.5);
    p.Line(25.5, 9.5);
    p.Line(25.5, 14);
    p.FillStroke(kPaleBlue, kSlate, kLine);
    p.Begin();
    p.Rect(7.5, 4.5, 15, 14);
    p.FillStroke(kWhite, kSlate, 1);
    // The lines fall at 8, 10.5 and 13, all above the front panel's top edge at 14.5. The sheet
    // itself goes down to 18.5, and its lower end is hidden by that panel.
    PageLines(p, 10, 20, 8, 3, 2.5);
    p.Begin();
    p.Move(2.5, 26.5);
    p.Line(7.5, 14.5);
    p.Line(30.5, 14.5);
    p.Line(25.5, 26.5);
    p.Close();
    p.FillStroke(kBlue, kSlate, kLine);
}

void SaveIcon32(Pen& p)
{
    p.Begin();
    // The starting point is where the first corner's arc begins: centre 6.5 less radius 2 is 4.5.
    // Three corners are rounded this way, and the top right one is cut off diagonally.
    p.Move(4.5, 6.5);
    p.Arc(6.5, 6.5, 2, kPi, kPi * 1.5, false);
    p.Line(23.5, 4.5);
    p.Line(27.5, 8.5);
    p.Line(27.5, 25.5);
    p.Arc(25.5, 25.5, 2, 0, kPi * 0.5, false);
    p.Line(6.5, 27.5);
    p.Arc(6.5, 25.5, 2, kPi * 0.5, kPi, false);
    p.Close();
    p.FillStroke(kBlue, kSlate, kLine);
    // The shutter at the top, the label below.
    p.Begin();
    p.Rect(9.5, 4.5, 13, 7.5);
    p.FillStroke(kPaleBlue, kSlate, 1);
    p.Begin();
    p.Rect(17.5, 6, 2.5, 4.5);
    p.Fill(kSlate);
    p.Begin();
    p.Round(8, 16, 16, 10, 1.2);
    p.Fill(kWhite);
    PageLines(p, 10.5, 21.5, 19.5, 2, 3);
}

void ExportIcon(Pen& p)
{
    PageDraw(p, 3.5, 2.5, 21.5, 29.5, 6);
    PageLines(p, 7, 17, 12, 4, 2.5);
    PageLines(p, 7, 13, 24, 1, 2.5);
    // An arrow leaving the page on the right.
    p.Begin();
    // The same shaft is stroked twice, 6 wide in white and then 3 wide in blue. This leaves a 1.5
    // margin on each side that keeps the arrow clear of the page's edge and lines.
    p.Move(13, 19);
    p.Line(25, 19);
    p.Stroke(kWhite, 6);
    p.Begin();
    p.Move(13, 19);
    p.Line(25, 19);
    p.Stroke(kBlue, 3);
    ArrowHead(p, 31, 19, 0, 7.5, 5.5, kBlue);
}

void UndoIcon32(Pen& p, bool redo)
{
    if (redo) {
        // Redo is undo mirrored: x becomes 32 - x, so the arrowhead at 2.5 lands at 29.5. The
        // translation has to come before the scale, or the picture would fall outside the square.
        // The transform is still in force on return, so whatever is drawn next with this pen is
        // mirrored too.
        p.Translate(32, 0);
        p.Scale(-1, 1);
    }
    p.Begin();
    p.Move(10, 11);
    p.Line(18.5, 11);
    // The half circle's centre and radius fit the two straights: 18.75 - 7.75 is 11, the upper
    // line, and 18.75 + 7.75 is 26.5, the lower one. Moving either line means working out both
    // numbers again.
    p.Arc(18.5, 18.75, 7.75, -kPi / 2, kPi / 2, false);
    p.Line(11, 26.5);
    p.Stroke(kSlate, 3);
    ArrowHead(p, 2.5, 11, kPi, 9, 6.5, kBlue);
}

void PrintIcon(Pen& p)
{
    // The sheet going in.
    p.Begin();
    // The feed sheet reaches down to 12.5, but the body painted next starts at 10.5 and hides its
    // lower end. The printed sheet comes last, so it lies over the body's front.
    p.Rect(8.5, 2.5, 15, 10);
    p.FillStroke(kWhite, kSlate, kLine);
    // The body.
    p.Begin();
    p.Round(2.5, 10.5, 27, 13, 2.5);
    p.FillStroke(kPaleBlue, kSlate, kLine);
    p.Begin();
    p.Circle(25, 14.5, 1.4);
    p.Fill(kBlue);
    // The printed sheet coming out.
    p.Begin();
    p.Rect(7.5, 18.5, 17, 11);
    p.FillStroke(kWhite, kSlate, kLine);
    PageLines(p, 10.5, 21.5, 22, 3, 2.5);
}

void SendIcon(Pen& p)
{
    p.Begin();
    p.Rect(2.5, 6.5, 23, 17);
    p.FillStroke(kWhite, kSlate, kLine);
    p.Begin();
    p.Move(2.5, 6.5);
    p.Line(14, 16);
    p.Line(25.5, 6.5);
    p.Stroke(kSlate, kLine);
    // On its way: an arrow at the lower right.
    p.Begin();
    // A white stroke 6.5 wide under the blue one of 3 cuts a gap of 1.75 on each side where the
    // arrow crosses the envelope's lower edge.
    p.Move(17, 25);
    p.Line(25, 25);
    p.Stroke(kWhite, 6.5);
    p.Begin();
    p.Move(17, 25);
    p.Line(25, 25);
    p.Stroke(kBlue, 3);
    ArrowHead(p, 31, 25, 0, 7, 5.5, kBlue);
}

void CloudPath(Pen& p)
{
    // The outline takes just the outer part of three circles, from left over the top to the right,
    // so that the fill and stroke show one silhouette without inner arcs. Painting is left to the
    // caller.
    p.Begin();
    p.Move(8, 25.5);
    p.Arc(8, 19.5, 6, kPi / 2, kPi * 1.45, false);
    p.Arc(15.5, 13.5, 7.5, kPi * 1.1, kPi * 1.9, false);
    p.Arc(24, 18.5, 5.5, -kPi * 0.45, kPi / 2, false);
    p.Close();
}

void CloudIcon(Pen& p)
{
    CloudPath(p);
    p.FillStroke(kWhite, kSlate, kLine);
    // Up and down: to and from the service.
    p.Begin();
    p.Move(13, 23);
    p.Line(13, 17.5);
    p.Move(19, 13.5);
    p.Line(19, 19);
    p.Stroke(kBlue, 2);
    // Since y runs down, -kPi / 2 points up and kPi / 2 points down. Both arrows take up the same
    // height, 13.5 to 23, one with its head at the top and the other at the bottom.
    ArrowHead(p, 13, 13.5, -kPi / 2, 4.5, 3.2, kBlue);
    ArrowHead(p, 19, 23, kPi / 2, 4.5, 3.2, kBlue);
}

void ScoreSettingsIcon(Pen& p)
{
    PageDraw(p, 3.5, 2.5, 22.5, 29.5, 6);
    Staff(p, 7, 18.5, 10, 2.5);
    PageLines(p, 7, 13, 23, 2, 2.5);
    // A white ring keeps the gear apart from the page.
    p.Begin();
    // The white disc must come before the gear. It also shows through the gear's hub hole, which
    // would otherwise let the page through.
    p.Circle(23, 22.5, 8.2);
    p.Fill(kWhite);
    Gear(p, 23, 22.5, 7.8, 5.6, 2.3, 8, kBlue, kSlate);
}

void SettingsIcon(Pen& p)
{
    Gear(p, 16, 16, 13.5, 9.8, 4.3, 9, kWhite, kSlate);
    p.Begin();
    // An even-odd ring between radii 7.2 and 4.3. The inner radius equals the gear's hub hole, so
    // the hole stays open; the blue covers the outer half of the hub's outline, from 4.3 to 5.05.
    p.Circle(16, 16, 7.2);
    p.Circle(16, 16, 4.3);
    p.EOFill(kBlue);
}

void PartsSetupIcon(Pen& p)
{
    // Two staves joined by a bracket, and a plus: parts added.
    Staff(p, 7, 28, 4.5, 2.5, kSlate);
    Staff(p, 7, 28, 18.5, 2.5, kSlate);
    p.Begin();
    // Joins the top line of the upper stave to the bottom line of the lower one, which lies at
    // 18.5 + 4 * 2.5 = 28.5.
    p.Move(7, 4.5);
    p.Line(7, 28.5);
    p.Stroke(kSlate, 1);
    p.Begin();
    p.Rect(3, 4, 2.2, 25);
    p.Fill(kSlate);
    NoteHead(p, 14, 8.25, 1.6, kSlate);
    NoteHead(p, 20, 20.0, 1.6, kSlate);
    PlusBadge(p, 24.5, 24.5, 6.5);
}

void MidiIcon(Pen& p)
{
    // A five-pin connector seen from the front.
    p.Begin();
    p.Circle(16, 16, 13);
    p.FillStroke(kWhite, kSlate, 2);
    p.Begin();
    p.Round(13.5, 25.5, 5, 4, 1);
    p.Fill(kSlate);
    p.Begin();
    for (int i = 0; i < 5; ++i) {
        // The angles go from kPi to 2 * kPi in quarter steps, which with y running down is the
        // upper half circle from left to right. The first pin is at (8, 17), the third at (16, 9)
        // and the fifth at (24, 17).
        const double a = kPi * (1.0 + i * 0.25);
        p.Circle(16 + 8 * std::cos(a), 17 + 8 * std::sin(a), 1.9);
    }
    p.Fill(kBlue);
}

void PianoIcon(Pen& p)
{
    const double l = 2.5, t = 7.5, w = 27, h = 18, key = w / 7;
    p.Begin();
    p.Round(l, t, w, h, 1.5);
    p.FillStroke(kWhite, kSlate, kLine);
    // A key pressed.
    p.Begin();
    // Starts where the black keys end and stops 0.75 above the case's bottom edge, which is the
    // half of the outline's width that lies inside. It is painted before the dividing lines so
    // that they stay visible on its sides.
    p.Rect(l + 2 * key, t + h * 0.62, key, h * 0.38 - 0.75);
    p.Fill(kPaleBlue);
    p.Begin();
    for (int i = 1; i < 7; ++i) {
        // A key is 27 / 7, about 3.86 wide, so the boundaries fall between pixels. Rounding and
        // adding 0.5 centres each 1-unit line on a pixel column: the first boundary, 6.36, becomes
        // 6.5. The lines start at 0.6 of the height, slightly above the black keys' lower end at
        // 0.62, so no gap opens.
        p.Move(std::round(l + i * key) + 0.5, t + h * 0.6);
        p.Line(std::round(l + i * key) + 0.5, t + h);
    }
    p.Stroke(kSlate, 1);
    // Boundary 3 is skipped: it is the place between E and F, where a keyboard starting at C has
    // no black key.
    for (int i : {1, 2, 4, 5, 6}) {
        p.Begin();
        p.Rect(l + i * key - key * 0.32, t, key * 0.64, h * 0.62);
        p.Fill(i == 2 ? kBlue : kSlate);
    }
}

void TranscriberIcon(Pen& p)
{
    // Sound in, notes out.
    const double heights[] = {3, 7, 12, 6, 14, 9, 4, 8, 2};
    p.Begin();
    // The bound of 9 is the length of heights, and the two have to change together. The bars are
    // centred on y 16 and run from x 2.5 to 16.9, ending short of the arrow.
    for (int i = 0; i < 9; ++i) {
        const double x = 2.5 + i * 1.8;
        p.Move(x, 16 - heights[i] / 2);
        p.Line(x, 16 + heights[i] / 2);
    }
    p.Stroke(kBlue, 1.2);
    ArrowHead(p, 21, 16, 0, 3.5, 2.6, kSlate);
    Note(p, 25, 22, 2.4, 15, true, kSlate);
}

void TransposeIcon(Pen& p)
{
    Staff(p, 2, 30, 8.5, 4);
    // The faint note sits on the bottom line at 24.5 and the dark one 10 units higher. A staff
    // step is half the gap, 2 units, so the note has moved up by five steps.
    Note(p, 10, 24.5, 2.6, 14, true, kFaint);
    Note(p, 20, 14.5, 2.6, 14, true, kSlate);
    // Up and down by the interval.
    p.Begin();
    p.Move(28, 9);
    p.Line(28, 23);
    p.Stroke(kBlue, 2);
    ArrowHead(p, 28, 4, -kPi / 2, 5.5, 4, kBlue);
    ArrowHead(p, 28, 28, kPi / 2, 5.5, 4, kBlue);
}

// ---- the Edit tab

// A circular arrow, a quarter open, its head at the end.
void CircleArrow(Pen& p, double cx, double cy, double r, Colour c)
{
    p.Begin();
    // The white disc clears a space around the arrow. The arc's 2-unit stroke reaches r + 1, so
    // 1.6 of white remains outside it. The disc covers anything already there, which is why the
    // arrow has to be drawn after the page.
    p.Circle(cx, cy, r + 2.6);
    p.Fill(kWhite);
    p.Begin();
    p.Arc(cx, cy, r, -kPi * 0.2, kPi * 1.25, true);
    p.Stroke(c, 2);
    const double a = -kPi * 0.2;
    // The head is moved off the arc's end by fixed amounts so that it sits over the stroke. For
    // centre (23.5, 23.5) and r 5, the end at about (27.5, 20.6) becomes (29.0, 23.4). The offsets
    // do not scale with r, so another radius may need new ones.
    ArrowHead(p, cx + r * std::cos(a) + 1.5, cy + r * std::sin(a) + 2.8, kPi * 0.42, 4.6, 3.3, c);
}

void LayoutIcon(Pen& p)
{
    PageDraw(p, 3.5, 2.5, 24.5, 29.5, 6);
    // Three systems of measures.
    for (int row = 0; row < 3; ++row) {
        const double y = 9.5 + row * 6;
        Staff(p, 7, 21, y, 1.5, kFaint, 3);
        p.Begin();
        // The middle barline shifts by one unit per row, to 12, 13 and 14, so the measures differ
        // from system to system. Adding 0.5 centres the 1-unit line on a pixel column.
        for (double x : {7.0, 12.0 + row, 21.0}) {
            p.Move(x + 0.5, y);
            p.Line(x + 0.5, y + 3);
        }
        p.Stroke(kSlate, 1);
    }
    CircleArrow(p, 23.5, 23.5, 5, kBlue);
}

void AutoFormatIcon(Pen& p)
{
    Staff(p, 2, 30, 4.5, 3.5);
    // The heads stand 9 units apart, at 7, 16 and 25: the even spacing is what the arrow below
    // measures. Their heights are those of staff lines, such as 4.5 + 3 * 3.5 = 15.
    Note(p, 7, 15, 2.4, 10, true, kSlate);
    Note(p, 16, 11.5, 2.4, 10, true, kSlate);
    Note(p, 25, 18.5, 2.4, 10, true, kSlate);
    DoubleArrow(p, 3, 29, 26.5, kBlue);
}

void AutoFormatMeasureIcon(Pen& p)
{
    p.Begin();
    // The shading goes down first so that the staff, barlines and notes stay visible on it. Its
    // height of 14 is the staff's four gaps of 3.5, and the arrow below has the same width, 9 to
    // 23.
    p.Rect(9, 4.5, 14, 14);
    p.Fill(kPaleBlue);
    Staff(p, 2, 30, 4.5, 3.5);
    p.Begin();
    for (double x : {9.0, 23.0}) {
        p.Move(x, 4.5);
        p.Line(x, 18.5);
    }
    p.Stroke(kSlate, 1);
    Note(p, 13, 15, 2.2, 9, true, kSlate);
    Note(p, 19, 11.5, 2.2, 9, true, kSlate);
    DoubleArrow(p, 9, 23, 25.5, kBlue);
}

void AutoFormatNewNotesIcon(Pen& p)
{
    Staff(p, 2, 30, 4.5, 3.5);
    Note(p, 7, 15, 2.4, 10, true, kSlate);
    Note(p, 17, 11.5, 2.4, 10, true, kBlue);
    DoubleArrow(p, 3, 21, 26.5, kSlate);
    // Spark: as each note is placed.
    p.Begin();
    p.Move(26, 16);
    p.Line(26, 24);
    p.Move(22, 20);
    p.Line(30, 20);
    p.Stroke(kBlue, 2);
}

void NoteColourIcon(Pen& p)
{
    Note(p, 9, 24, 3.6, 20, true, kBlue);
    // A brush laying the colour on.
    p.Save();
    // The brush is drawn upright around the origin, then turned by 36 degrees and moved. Its tip
    // at (0, 11) lands near (16.5, 23.9), level with the notehead's centre at 24. Save and Restore
    // keep the transform from reaching later drawing.
    p.Translate(23, 15);
    p.Rotate(kPi * 0.2);
    p.Begin();
    p.Round(-1.8, -13, 3.6, 12, 1.8);
    p.FillStroke(kWhite, kSlate, kLine);
    p.Begin();
    p.Rect(-2.5, -1.5, 5, 3.5);
    p.FillStroke(kPaleBlue, kSlate, kLine);
    p.Begin();
    p.Move(-2.5, 2);
    p.Curve(-2.8, 6, -1, 9, 0, 11);
    p.Curve(1, 9, 2.8, 6, 2.5, 2);
    p.Close();
    p.FillStroke(kBlue, kSlate, 1.2);
    p.Restore();
}

void DeleteIcon(Pen& p)
{
    // A bin with its lid.
    p.Begin();
    // The path is not closed, so the rim gets no stroke of its own; the lid, which comes down to
    // the same 9.5, forms the top edge.
    p.Move(7.5, 9.5);
    p.Line(9, 28.5);
    p.Line(23, 28.5);
    p.Line(24.5, 9.5);
    p.FillStroke(kWhite, kSlate, kLine);
    p.Begin();
    p.Move(12.5, 13);
    p.Line(13, 25);
    p.Move(16, 13);
    p.Line(16, 25);
    p.Move(19.5, 13);
    p.Line(19, 25);
    p.Stroke(kFaint, 1.5);
    p.Begin();
    p.Round(4.5, 6.5, 23, 3, 1);
    p.FillStroke(kBlue, kSlate, kLine);
    p.Begin();
    p.Move(12.5, 6.5);
    p.Line(12.5, 3.5);
    p.Line(19.5, 3.5);
    p.Line(19.5, 6.5);
    p.Stroke(kSlate, kLine);
}

void CutIcon(Pen& p)
{
    // Blades crossing over the rings.
    p.Begin();
    p.Move(10.5, 19);
    p.Line(21.5, 2.5);
    p.Move(21.5, 19);
    p.Line(10.5, 2.5);
    p.Stroke(kSlate, 2.6);
    p.Begin();
    p.Circle(16, 15.5, 1.1);
    p.Fill(kWhite);
    for (double x : {9.0, 23.0}) {
        p.Begin();
        // The rings are stroked, not filled, so they stay hollow. Their band runs from 3.2 to 5.8
        // around each centre, and the blades' lower ends, about 5.2 away, disappear under it.
        p.Circle(x, 24, 4.5);
        p.Stroke(kBlue, 2.6);
    }
}

void CopyIcon(Pen& p)
{
    // The rear sheet is painted first and in the paler colour; the front one covers its
    // overlapping corner.
    PageDraw(p, 4.5, 2.5, 19.5, 21.5, 5, kPaleBlue);
    PageDraw(p, 12.5, 10.5, 27.5, 29.5, 5);
    PageLines(p, 15.5, 24.5, 18, 4, 2.5);
}

void PasteIcon(Pen& p)
{
    p.Begin();
    p.Round(4.5, 5.5, 19, 24, 2);
    p.FillStroke(kPaleBlue, kSlate, kLine);
    p.Begin();
    p.Round(9.5, 2.5, 9, 5, 1.5);
    p.FillStroke(kBlue, kSlate, kLine);
    PageDraw(p, 13.5, 12.5, 27.5, 29.5, 4.5);
    PageLines(p, 16.5, 24.5, 19.5, 3, 2.5);
}

void MeasureStaff(Pen& p)
{
    // The lines run from 8.5 to 22.5. InsertMeasureIcon uses the same limits for its shading and
    // barlines.
    Staff(p, 2, 30, 8.5, 3.5, kSlate);
}

void InsertMeasureIcon(Pen& p)
{
    p.Begin();
    p.Rect(11, 8.5, 10, 14);
    p.Fill(kPaleBlue);
    MeasureStaff(p);
    p.Begin();
    for (double x : {11.0, 21.0}) {
        p.Move(x + 0.5, 8.5);
        p.Line(x + 0.5, 22.5);
    }
    p.Stroke(kSlate, 1);
    ArrowHead(p, 16, 8, kPi / 2, 5, 4, kBlue);
    PlusBadge(p, 16, 26, 5);
}

void AppendMeasureIcon(Pen& p)
{
    p.Begin();
    p.Rect(16, 8.5, 10, 14);
    p.Fill(kPaleBlue);
    // Calls Staff directly because the lines must stop at 26, the right edge of the shaded
    // measure, which makes it the last one. MeasureStaff would carry on to 30.
    Staff(p, 2, 26, 8.5, 3.5, kSlate);
    p.Begin();
    p.Move(16.5, 8.5);
    p.Line(16.5, 22.5);
    p.Stroke(kSlate, 1);
    p.Begin();
    p.Move(2.5, 8.5);
    p.Line(2.5, 22.5);
    p.Stroke(kSlate, 1);
    NoteHead(p, 9, 15.5, 1.9, kSlate);
    PlusBadge(p, 25, 24.5, 6);
}

// ---- the Notation tab

void SelectIcon(Pen& p)
{
    p.Begin();
    p.Move(9.5, 3.5);
    p.Line(9.5, 25.5);
    p.Line(14.5, 20.5);
    p.Line(18.5, 28.5);
    p.Line(22, 27);
    p.Line(18, 19.5);
    p.Line(25, 19.5);
    p.Close();
    p.FillStroke(kWhite, kSlate, kLine);
    p.Begin();
    p.Move(11.5, 8.5);
    p.Line(11.5, 20.5);
    p.Line(13.8, 18.2);
    p.Close();
    p.Fill(kPaleBlue);
}

void HandShape(Pen& p)
{
    // Four fingers, the thumb and the palm: thick round strokes.
    const double tops[] = {9, 5.5, 6.5, 10};
    for (int i = 0; i < 4; ++i) {
        const double x = 9.5 + i * 4.3;
        // Only adds segments, with no Begin or paint call, because OutlinedStrokes runs it once
        // for each of its two strokes. The fingers are 4.3 apart and are filled 3.6 wide, leaving
        // 0.7 between neighbours that the wider slate pass fills.
        p.Move(x, 17);
        p.Line(x, tops[i]);
    }
    p.Move(5, 17.5);
    p.Line(9.5, 23);
    p.Move(10, 22);
    p.Line(21.5, 22);
    p.Move(12, 26);
    p.Line(20, 26);
    p.Move(11, 18);
    p.Line(20, 18);
}

void PanIcon(Pen& p)
{
    OutlinedStrokes(p, HandShape, 3.6, kWhite);
    // Fill the palm solid under the strokes' joins.
    p.Begin();
    p.Round(9.6, 15.5, 13.6, 11.5, 3.5);
    p.Fill(kWhite);
    p.Begin();
    // Strokes the fingers again over the palm's upper edge, at the x positions computed in
    // HandShape: 9.5, 13.8, 18.1 and 22.4. They are written out here, so a change there must be
    // repeated.
    p.Move(9.5, 10);
    p.Line(9.5, 16);
    p.Move(13.8, 7);
    p.Line(13.8, 16);
    p.Move(18.1, 8);
    p.Line(18.1, 16);
    p.Move(22.4, 11);
    p.Line(22.4, 16);
    p.Stroke(kWhite, 3.6);
    // The gaps between the fingers.
    p.Begin();
    // Each line lies halfway between two fingers, as (9.5 + 13.8) / 2 = 11.65. It has to come
    // after the white fills, which would cover it.
    p.Move(11.65, 17.5);
    p.Line(11.65, 10);
    p.Move(15.95, 17.5);
    p.Line(15.95, 8.5);
    p.Move(20.25, 17.5);
    p.Line(20.25, 10.5);
    p.Stroke(kSlate, 1);
}

void ZoomIcon(Pen& p)
{
    p.Begin();
    // The handle goes first. Its inner end is about 9.2 from the lens's centre and the rim reaches
    // 10.1, so the lens hides it.
    p.Move(19.5, 19.5);
    p.Line(28, 28);
    p.Stroke(kSlate, 4.5);
    p.Begin();
    p.Circle(13, 13, 9);
    p.FillStroke(kWhite, kSlate, 2.2);
    p.Begin();
    p.Move(8.5, 13);
    p.Line(17.5, 13);
    p.Move(13, 8.5);
    p.Line(13, 17.5);
    p.Stroke(kBlue, 2.4);
}

void BarlineIcon(Pen& p)
{
    Staff(p, 2, 29.5, 8.5, 3.75, kSlate);
    // A final double bar: thin, then thick.
    p.Begin();
    // The bars are filled rectangles, so they end flush with the outer staff lines' centres: 15 is
    // four gaps of 3.75.
    p.Rect(19, 8.5, 1.5, 15);
    p.Rect(23.5, 8.5, 4, 15);
    p.Fill(kBlue);
}

void RepeatIcon(Pen& p)
{
    Staff(p, 2, 30, 8.5, 3.75, kSlate);
    // A start repeat: thick, thin and the two dots.
    p.Begin();
    p.Rect(6, 8.5, 4, 15);
    p.Rect(12.5, 8.5, 1.5, 15);
    // The middle line is at 16, and the dots sit in the spaces on either side of it, whose centres
    // are 14.125 and 17.875.
    p.Circle(17.5, 14.1, 1.6);
    p.Circle(17.5, 17.9, 1.6);
    p.Fill(kBlue);
    NoteHead(p, 24, 16, 1.9, kSlate);
}

void VoiceIcon(Pen& p)
{
    Staff(p, 2, 30, 8.5, 3.75);
    // Two voices on one stave: one stem up, one down.
    Note(p, 10, 14.1, 2.6, 12, true, kBlue);
    Note(p, 22, 19.75, 2.6, 11, false, kSlate);
}



void BeamsIcon(Pen& p)
{
    Staff(p, 2, 30, 6.5, 4.5);
    Note(p, 8, 24.75, 2.9, 16, true, kSlate);
    Note(p, 21, 20.25, 2.9, 13.5, true, kSlate);
    p.Begin();
    // The beam is 4 deep. The stems end at 24.75 - 16 = 8.75 and 20.25 - 13.5 = 6.75, the middle
    // heights of its left and right edges, so the beam's slope and the stem lengths have to change
    // together.
    p.Move(11.4, 6.75);
    p.Line(24.4, 4.75);
    p.Line(24.4, 8.75);
    p.Line(11.4, 10.75);
    p.Close();
    p.Fill(kBlue);
}



void OctaveLineIcon(Pen& p)
{
    GlyphFillInBox(p, "octave-mark-8va", 1, 3, 19, 14, kSlate, 0.3);
    // The line's dashes and its end hook.
    const double dash[] = {2.5, 2};
    p.Begin();
    p.Move(21, 6);
    p.Line(29.5, 6);
    PGCSetLineDash(p.gc(), 0, dash, 2);
    // Round caps would add 0.8 to both ends of each dash and shrink the 2-unit gaps to 0.4. Dash
    // and cap are both put back before the hook is stroked, or the hook and the staff would be
    // dashed as well.
    PGCSetLineCap(p.gc(), PLineCap::Butt);
    p.Stroke(kBlue, 1.6);
    PGCSetLineDash(p.gc(), 0, nullptr, 0);
    PGCSetLineCap(p.gc(), PLineCap::Round);
    p.Begin();
    p.Move(29.5, 5.2);
    p.Line(29.5, 13);
    p.Stroke(kBlue, 1.6);
    Staff(p, 2, 30, 20.5, 3, kFaint, 3);
}

void PedalIcon(Pen& p)
{
    GlyphFillInBox(p, "pedal-mark", 1.5, 1.5, 27, 15.5, kSlate, 0.3);
    // The pedal line: down, along with a lift, and up.
    p.Begin();
    p.Move(3, 20);
    p.Line(3, 27.5);
    p.Line(14, 27.5);
    p.Line(17, 22.5);
    p.Line(20, 27.5);
    p.Line(29, 27.5);
    p.Line(29, 20);
    p.Stroke(kBlue, 1.8);
}

void MoreSymbolsIcon(Pen& p)
{
    GlyphFillInBox(p, "fermata", 1, 3, 15, 11, kSlate, 0.3);
    GlyphFillInBox(p, "segno", 18, 1.5, 13, 14, kSlate, 0.3);
    GlyphFillInBox(p, "trill-tr", 2, 16.5, 13, 12, kSlate, 0.3);
    p.Begin();
    for (int i = 0; i < 3; ++i)
        p.Circle(19 + i * 4.5, 23, 1.7);
    p.Fill(kBlue);
}

void ImageIcon(Pen& p)
{
    p.Begin();
    p.Rect(2.5, 5.5, 27, 21);
    p.FillStroke(kWhite, kSlate, kLine);
    p.Begin();
    p.Circle(22, 11.5, 2.6);
    p.Fill(kBlue);
    p.Begin();
    p.Move(4.5, 24.5);
    p.Line(12, 13);
    p.Line(18, 21);
    p.Line(21, 17.5);
    p.Line(27.5, 24.5);
    p.Close();
    p.FillStroke(kPaleBlue, kSlate, 1.2);
}

void TextIcon(Pen& p)
{
    // A serifed capital T and a text cursor beside it.
    p.Begin();
    // One closed outline, mirrored about x = 13: each point on the left has a partner on the
    // right, such as 4 and 22 or 11 and 15. An edit to one serif needs the same edit on the other.
    p.Move(4, 4);
    p.Line(22, 4);
    p.Line(22, 10);
    p.Line(20.5, 10);
    p.Curve(20.2, 7.6, 19.2, 6.6, 16.6, 6.6);
    p.Line(15, 6.6);
    p.Line(15, 25.5);
    p.Curve(15, 26.6, 15.8, 27, 17.8, 27);
    p.Line(17.8, 28.5);
    p.Line(8.2, 28.5);
    p.Line(8.2, 27);
    p.Curve(10.2, 27, 11, 26.6, 11, 25.5);
    p.Line(11, 6.6);
    p.Line(9.4, 6.6);
    p.Curve(6.8, 6.6, 5.8, 7.6, 5.5, 10);
    p.Line(4, 10);
    p.Close();
    p.Fill(kSlate);
    p.Begin();
    p.Move(26, 9);
    p.Line(26, 28);
    p.Move(23.5, 9);
    p.Line(28.5, 9);
    p.Move(23.5, 28);
    p.Line(28.5, 28);
    p.Stroke(kBlue, 1.6);
}

void LyricsIcon(Pen& p)
{
    Staff(p, 2, 30, 3.5, 3, kFaint);
    Note(p, 9, 12.5, 2.3, 9, true, kSlate);
    Note(p, 22, 9.5, 2.3, 9, true, kSlate);
    // "la" under each note, joined by a hyphen.
    for (double x : {4.5, 19.5}) {
        p.Begin();
        p.Move(x + 1, 20);
        p.Line(x + 1, 28.5);
        p.Move(x + 8.2, 24.2);
        p.Line(x + 8.2, 28.5);
        p.Stroke(kBlue, 1.6);
        p.Begin();
        // The bowl's right edge, x + 5.8 + 2.4, meets the upright stroke at x + 8.2, and the two
        // together make the "a".
        p.Ellipse(x + 5.8, 26.4, 2.4, 2.2);
        p.Stroke(kBlue, 1.6);
    }
    p.Begin();
    p.Move(15.5, 26);
    p.Line(17.5, 26);
    p.Stroke(kBlue, 1.6);
}

void RelationshipsIcon(Pen& p)
{
    Note(p, 8, 26, 2.8, 12, true, kSlate);
    Note(p, 24, 22.5, 2.8, 12, true, kSlate);
    // A slur over both: a thin crescent.
    p.Begin();
    p.Move(6, 11);
    // Both edges share their end points, so the slur tapers to nothing there. The control points
    // differ by 2.7 in height, which makes it about 2 units thick in the middle before the stroke
    // is added.
    p.Curve(10, 3.5, 22, 3.5, 27.5, 8);
    p.Curve(22, 6.2, 10, 6.2, 6, 11);
    p.Close();
    p.FillStroke(kBlue, kBlue, 1.1);
}

void VoltaIcon(Pen& p)
{
    Staff(p, 2, 30, 18.5, 3, kFaint);
    p.Begin();
    p.Move(4.5, 15);
    p.Line(4.5, 5.5);
    p.Line(29, 5.5);
    p.Stroke(kBlue, 1.8);
    GlyphFillInBox(p, "1", 7.5, 8, 5, 7.5, kSlate);
    p.Begin();
    p.Circle(14, 14.6, 1.1);
    p.Fill(kSlate);
    p.Begin();
    p.Move(4.5, 18.5);
    p.Line(4.5, 30.5);
    p.Stroke(kSlate, 1.2);
}

void SignaturesIcon(Pen& p)
{
    Staff(p, 2, 30, 6.5, 4.5);
    GlyphFillInBox(p, "sharp", 3, 6.5 - 2, 8, 17, kBlue);
    // The staff's middle line is at 15.5. Each digit's box is 8.4 high and fits the two spaces
    // above or below it, 0.3 clear of the lines.
    GlyphFillInBox(p, "4", 15, 6.8, 12, 8.4, kSlate, 0.6);
    GlyphFillInBox(p, "4", 15, 15.8, 12, 8.4, kSlate, 0.6);
}

// ---- the Drums and Guitar tabs

void DrumKitIcon(Pen& p)
{
    // A snare drum with two sticks.
    p.Begin();
    p.Move(4.5, 16);
    p.Line(4.5, 24);
    p.Curve(4.5, 30, 27.5, 30, 27.5, 24);
    p.Line(27.5, 16);
    p.FillStroke(kBlue, kSlate, kLine);
    p.Begin();
    p.Move(10, 20.3);
    p.Line(10, 27.6);
    p.Move(16, 20.9);
    p.Line(16, 28.2);
    p.Move(22, 20.3);
    p.Line(22, 27.6);
    p.Stroke(kPaleBlue, 1.2);
    p.Begin();
    // The drum's head covers the shell's open top. Its half width of 11.5 around 16 gives 4.5 and
    // 27.5, the shell's sides, so the outlines meet.
    p.Ellipse(16, 16, 11.5, 4.5);
    p.FillStroke(kWhite, kSlate, kLine);
    p.Begin();
    p.Move(7, 2.5);
    p.Line(17.5, 13.5);
    p.Move(26, 2.5);
    p.Line(15.5, 13.5);
    p.Stroke(kSlate, 2);
}

void InstrumentsIcon(Pen& p)
{
    // A cymbal on its stand.
    p.Begin();
    p.Move(16, 10);
    p.Line(16, 28);
    p.Move(16, 24);
    p.Line(10, 29.5);
    p.Move(16, 24);
    p.Line(22, 29.5);
    p.Stroke(kSlate, 1.6);
    p.Save();
    p.Translate(16, 9.5);
    // Tilts the cymbal by about 7 degrees around its mount on the stand, right side up. The stand
    // is already drawn, so the cymbal covers its top, and the stud after Restore is placed in
    // untilted coordinates.
    p.Rotate(-0.12);
    p.Begin();
    p.Move(-13.5, 2);
    p.Curve(-8, -1.5, -4, -2, -3, -3.5);
    p.Curve(-2, -5, 2, -5, 3, -3.5);
    p.Curve(4, -2, 8, -1.5, 13.5, 2);
    p.Curve(8, 3.2, -8, 3.2, -13.5, 2);
    p.Close();
    p.FillStroke(kBlue, kSlate, kLine);
    p.Restore();
    p.Begin();
    p.Circle(16, 6.3, 1.2);
    p.Fill(kWhite);
}


void NoteheadIcon(Pen& p)
{
    Staff(p, 2, 30, 8.5, 3.75, kFaint);
    GlyphFillCentred(p, "note-head-quarter-and-shorter", 6, 16.1, 7.5, kSlate);
    GlyphFillCentred(p, "note-head-x", 16, 16.1, 7.5, kSlate, 0.3);
    GlyphFillCentred(p, "note-head-diamond-black", 26, 16.1, 10, kBlue);
}

void HelpIcon32(Pen& p)
{
    p.Begin();
    p.Circle(16, 16, 13.5);
    p.Fill(kBlue);
    p.Begin();
    p.Arc(16, 12.2, 4.6, kPi * 1.05, kPi * 2.25, true);
    p.Line(16, 18.2);
    p.Line(16, 19.5);
    p.Stroke(kWhite, 3);
    p.Begin();
    p.Circle(16, 24.6, 1.9);
    p.Fill(kWhite);
}

void TuningIcon(Pen& p)
{
    // A tuning fork ringing.
    p.Begin();
    p.Move(12, 2.5);
    p.Line(12, 13);
    p.Arc(16, 13, 4, kPi, 0, true);
    p.Line(20, 2.5);
    p.Stroke(kSlate, 2.6);
    p.Begin();
    p.Move(12, 13);
    p.Arc(16, 13, 4, kPi, 0, false);
    p.Stroke(kSlate, 2.6);
    p.Begin();
    p.Move(16, 17);
    p.Line(16, 29);
    p.Stroke(kSlate, 2.8);
    p.Begin();
    // The ringing marks come in pairs around angle 0 and angle kPi, the left ones mirroring the
    // right. The outer pair reaches 12.5 from x 16, which still fits in the square.
    p.Arc(16, 8, 8.5, -kPi * 0.2, kPi * 0.2, true);
    p.Arc(16, 8, 8.5, kPi * 0.8, kPi * 1.2, true);
    p.Arc(16, 8, 12.5, -kPi * 0.16, kPi * 0.16, true);
    p.Arc(16, 8, 12.5, kPi * 0.84, kPi * 1.16, true);
    p.Stroke(kBlue, 1.5);
}

void ChordIcon(Pen& p)
{
    // A chord diagram: six strings, four frets, the nut and the fingers.
    const double l = 6.5, t = 6, step = 3.8, fret = 5.5;
    p.Begin();
    for (int s = 0; s < 6; ++s) {
        p.Move(l + s * step, t);
        p.Line(l + s * step, t + 4 * fret);
    }
    for (int f = 1; f <= 4; ++f) {
        p.Move(l, t + f * fret);
        p.Line(l + 5 * step, t + f * fret);
    }
    p.Stroke(kSlate, 1);
    p.Begin();
    // The nut is 1 wider than the strings' span, which takes in the outer strings' half widths,
    // and overlaps the grid's top by 0.1 so that no seam shows.
    p.Rect(l - 0.5, t - 2.5, 5 * step + 1, 2.6);
    p.Fill(kSlate);
    p.Begin();
    // A whole number of steps puts a dot on a string, counted from 0 at the left, and a half
    // number of frets puts it midway between two fret lines: 2.5 is the middle of the third fret.
    p.Circle(l + 1 * step, t + 2.5 * fret, 1.9);
    p.Circle(l + 2 * step, t + 1.5 * fret, 1.9);
    p.Circle(l + 4 * step, t + 2.5 * fret, 1.9);
    p.Fill(kBlue);
}

void FretboardIcon(Pen& p)
{
    p.Begin();
    p.Rect(1.5, 8.5, 29, 15);
    p.FillStroke(kPaleBlue, kSlate, kLine);
    p.Begin();
    p.Rect(1.5, 8.5, 2, 15);
    p.Fill(kSlate);
    p.Begin();
    // The spaces narrow towards the right, 7, 6 and then 5, as on a real neck.
    for (double x : {10.5, 17.5, 23.5, 28.5}) {
        p.Move(x, 8.5);
        p.Line(x, 23.5);
    }
    p.Stroke(kSlate, 1);
    p.Begin();
    for (int s = 0; s < 5; ++s) {
        p.Move(2, 10.5 + s * 2.75);
        p.Line(30, 10.5 + s * 2.75);
    }
    p.Stroke(kFaint, 1);
    p.Begin();
    // Each dot lies on a string, 10.5 plus a multiple of 2.75, and midway between frets: 14 is the
    // middle of 10.5 and 17.5. Changed frets or strings need new dot positions.
    p.Circle(7, 13.25, 1.8);
    p.Circle(14, 18.75, 1.8);
    p.Circle(20.5, 16, 1.8);
    p.Fill(kBlue);
}

void ViewIcon(Pen& p)
{
    p.Begin();
    p.Move(2, 16);
    // The lids bulge to three quarters of the control points' distance, so the eye spans y 8.5 to
    // 23.5 and the iris, 10 to 22, fits inside without touching the outline.
    p.Curve(8, 6, 24, 6, 30, 16);
    p.Curve(24, 26, 8, 26, 2, 16);
    p.Close();
    p.FillStroke(kWhite, kSlate, kLine);
    p.Begin();
    p.Circle(16, 16, 6);
    p.Fill(kBlue);
    p.Begin();
    p.Circle(16, 16, 2.6);
    p.Fill(kSlate);
    p.Begin();
    p.Circle(18, 14, 1.2);
    p.Fill(kWhite);
}


// ---- the Help tab

void ForumIcon(Pen& p)
{
    Bubble(p, 2.5, 3.5, 20.5, 15.5, true, kPaleBlue);
    // Painted second so that it covers the first bubble's lower right corner. The three dots are
    // centred on this one, whose middle is (20, 17.5).
    Bubble(p, 10.5, 11.5, 29.5, 23.5, false, kWhite);
    p.Begin();
    for (int i = 0; i < 3; ++i)
        p.Circle(15 + i * 5, 17.5, 1.5);
    p.Fill(kBlue);
}

void FAQIcon(Pen& p)
{
    Bubble(p, 3.5, 3.5, 28.5, 22.5, true, kWhite);
    p.Begin();
    p.Arc(16, 10.2, 3.6, kPi * 1.05, kPi * 2.25, true);
    p.Line(16, 14.8);
    p.Line(16, 15.6);
    p.Stroke(kBlue, 2.4);
    p.Begin();
    p.Circle(16, 19.2, 1.5);
    p.Fill(kBlue);
}

void TutorialIcon(Pen& p)
{
    p.Begin();
    p.Round(2.5, 4.5, 27, 19, 2.5);
    p.FillStroke(kWhite, kSlate, kLine);
    p.Begin();
    p.Move(13, 9);
    p.Line(21.5, 14);
    p.Line(13, 19);
    p.Close();
    p.Fill(kBlue);
    p.Begin();
    p.Move(10, 28);
    p.Line(22, 28);
    p.Move(16, 24);
    p.Line(16, 28);
    p.Stroke(kSlate, kLine);
}

void BugIcon(Pen& p)
{
    p.Begin();
    // The legs and feelers are written once and mirrored about x = 16 by the sign of side. They
    // are stroked before the body and head, which hide their inner ends.
    for (int side : {-1, 1}) {
        p.Move(16 + side * 5, 14);
        p.Line(16 + side * 11, 11);
        p.Move(16 + side * 6, 19);
        p.Line(16 + side * 12, 19);
        p.Move(16 + side * 5, 24);
        p.Line(16 + side * 11, 28);
        p.Move(16 + side * 1.5, 7);
        p.Line(16 + side * 4.5, 2.5);
    }
    p.Stroke(kSlate, 1.5);
    p.Begin();
    p.Circle(16, 9, 3.6);
    p.Fill(kSlate);
    p.Begin();
    p.Ellipse(16, 19.5, 7, 9);
    p.FillStroke(kBlue, kSlate, kLine);
    p.Begin();
    p.Move(16, 11);
    p.Line(16, 28.5);
    p.Stroke(kSlate, 1.2);
    p.Begin();
    p.Circle(13, 17, 1.2);
    p.Circle(19, 22, 1.2);
    p.Fill(kWhite);
}

// Each row pairs an icon's number with the function that draws it. The rows are grouped by tab and
// not sorted by number, so a search by number cannot rely on their order. The two UndoIcon32 rows
// use a lambda to fix its second argument, since an entry is called with the pen alone.
const RibbonIcon kIcons[] = {
    // Score
    {382, NewScoreIcon},
    {381, NewBlankIcon},
    {383, OpenIcon32},
    {384, SaveIcon32},
    {386, ExportIcon},
    {392, [](Pen& p) { UndoIcon32(p, false); }},
    {393, [](Pen& p) { UndoIcon32(p, true); }},
    {764, SendIcon},
    {499, CloudIcon},
    {401, ScoreSettingsIcon},
    {403, PartsSetupIcon},
    {387, PrintIcon},
    {761, MidiIcon},
    {372, PianoIcon},
    {755, TranscriberIcon},
    {405, TransposeIcon},
    {502, SettingsIcon},
    // Edit
    {397, LayoutIcon},
    {394, AutoFormatIcon},
    {398, AutoFormatMeasureIcon},
    {396, AutoFormatNewNotesIcon},
    {788, NoteColourIcon},
    {391, DeleteIcon},
    {388, CutIcon},
    {389, CopyIcon},
    {390, PasteIcon},
    {399, InsertMeasureIcon},
    {400, AppendMeasureIcon},
    // Notation
    {406, SelectIcon},
    {407, PanIcon},
    {408, ZoomIcon},
    {409, BarlineIcon},
    {410, RepeatIcon},
    {411, VoiceIcon},
    {427, BeamsIcon},
    {452, OctaveLineIcon},
    {456, PedalIcon},
    {791, MoreSymbolsIcon},
    {792, ImageIcon},
    {445, TextIcon},
    {503, LyricsIcon},
    {438, RelationshipsIcon},
    {446, VoltaIcon},
    {451, SignaturesIcon},
    // Drums
    {461, DrumKitIcon},
    {474, InstrumentsIcon},
    {486, NoteheadIcon},
    {760, HelpIcon32},
    // Guitar
    {776, TuningIcon},
    {462, ChordIcon},
    {464, FretboardIcon},
    {463, ViewIcon},
    // Help
    {772, ForumIcon},
    {771, FAQIcon},
    {774, TutorialIcon},
    {775, BugIcon},
};

} // namespace

// Sets count to the number of entries, overwriting what the caller passed, and returns the table
// itself. The table has static storage, so the pointer stays valid while the program runs and must
// not be freed.
const RibbonIcon* RibbonIcons(int& count)
{
    // Worked out from the array, so an added or removed row needs no change here.
    count = int(sizeof kIcons / sizeof kIcons[0]);
    return kIcons;
}

} // namespace imageresources
