/*
 * Paints the transcriber's pictures as vector paths and offers them in two tables of number and
 * draw function. The transport buttons share one size, so their rows hold nothing more, while the
 * letters, the sharp and the placeholder also carry a width and height. Coordinates are fixed
 * pixels, so each function suits only a surface of its own size. The transport shapes take their
 * colour as an argument, which lets the normal and greyed buttons share one outline. Drawing
 * functions begin their own paths, except EllipseArc, which adds to the path its caller has begun.
 */
#include "tools/image-resources/TranscriberIcons.h"

namespace imageresources {

namespace {

constexpr Colour kGreyed = Rgb(170, 176, 182);
constexpr Colour kLetter = kWhite;
// Half of this, 2.1 pixels, falls outside a letter's path, so the paths themselves stay at x = 25
// or less to keep clear of the sharp.
constexpr double kLetterStroke = 4.2;

// ---- the note window's letters, in a 40-pixel square; the strokes keep
// left of x = 27, where the sharp goes

// An ellipse's arc around (cx, cy) from angle a0 to a1, added to the path.
void EllipseArc(Pen& p, double cx, double cy, double rx, double ry, double a0, double a1)
{
    p.Save();
    p.Translate(cx, cy);
    // A circle of radius ry is squeezed sideways into the ellipse: 10 / 15 turns a radius of 15
    // into a half width of 10. The scale is undone before the caller strokes, otherwise the line's
    // thickness would be squeezed too.
    p.Scale(rx / ry, 1);
    p.Arc(0, 0, ry, a0, a1, true);
    p.Restore();
}

void LetterA(Pen& p)
{
    p.Begin();
    p.Move(5, 35);
    p.Line(15, 5);
    p.Line(25, 35);
    // At y = 25 the legs are at about 8.3 and 21.7, so the bar ends inside their strokes.
    p.Move(8.5, 25);
    p.Line(21.5, 25);
    p.Stroke(kLetter, kLetterStroke);
}

void LetterB(Pen& p)
{
    p.Begin();
    p.Move(7, 35);
    p.Line(7, 5);
    p.Line(16, 5);
    // The radii are chosen so that the bowls meet at the middle bar: 12.25 + 7.25 and 27.25 - 7.75
    // are both 19.5.
    p.Arc(16, 12.25, 7.25, -kPi / 2, kPi / 2, false);
    p.Line(7, 19.5);
    p.Move(7, 19.5);
    p.Line(17, 19.5);
    p.Arc(17, 27.25, 7.75, -kPi / 2, kPi / 2, false);
    p.Line(7, 35);
    p.Stroke(kLetter, kLetterStroke);
}

void LetterC(Pen& p)
{
    p.Begin();
    // The end angles mirror each other about the horizontal, which puts the letter's tips at about
    // (21.4, 9.1) and (21.4, 30.9).
    EllipseArc(p, 14.5, 20, 10, 15, -0.26 * kPi, -1.74 * kPi);
    p.Stroke(kLetter, kLetterStroke);
}

void LetterD(Pen& p)
{
    p.Begin();
    p.Move(7, 5);
    p.Line(12, 5);
    // The control points on either side of (24.5, 20) share its x, so the two curves join without
    // a corner.
    p.Curve(21.5, 5, 24.5, 11, 24.5, 20);
    p.Curve(24.5, 29, 21.5, 35, 12, 35);
    p.Line(7, 35);
    p.Close();
    p.Stroke(kLetter, kLetterStroke);
}

void LetterE(Pen& p)
{
    p.Begin();
    p.Move(24, 5);
    p.Line(7, 5);
    p.Line(7, 35);
    p.Line(24, 35);
    p.Move(7, 20);
    p.Line(21, 20);
    p.Stroke(kLetter, kLetterStroke);
}

void LetterF(Pen& p)
{
    p.Begin();
    p.Move(24, 5);
    p.Line(7, 5);
    p.Line(7, 35);
    p.Move(7, 20);
    p.Line(20, 20);
    p.Stroke(kLetter, kLetterStroke);
}

void LetterG(Pen& p)
{
    p.Begin();
    // The arc ends at a full turn, the point (24.5, 20), so the line that follows is the letter's
    // level bar.
    EllipseArc(p, 14.5, 20, 10, 15, -0.26 * kPi, -2 * kPi);
    p.Line(16, 20);
    p.Stroke(kLetter, kLetterStroke);
}

// 13 x 18 pixels: two upright strokes and two rising bars.
void SharpSign(Pen& p)
{
    p.Begin();
    p.Move(4.5, 1.5);
    p.Line(4.5, 17);
    p.Move(8.5, 1);
    p.Line(8.5, 16.5);
    // A path is stroked at one width, so the thin uprights are finished before the thicker bars
    // begin.
    p.Stroke(kLetter, 1.6);
    p.Begin();
    p.Move(1.5, 7.5);
    p.Line(11.5, 5);
    p.Move(1.5, 13.5);
    p.Line(11.5, 11);
    p.Stroke(kLetter, 2.6);
}

// ---- the piano roll's placeholder: a keyboard beside a spectrogram with
// a few detected notes, 160 x 120

void Placeholder(Pen& p)
{
    p.Begin();
    // The half-pixel offset makes the 1-pixel outline cover whole pixels instead of blurring over
    // two.
    p.Round(8.5, 8.5, 143, 103, 8);
    p.FillStroke(Rgb(36, 40, 46), Rgb(90, 98, 108), 1);
    // The spectrogram's energy as soft columns.
    for (int i = 0; i < 11; ++i) {
        const double x = 44 + i * 9.5;
        // The remainder gives uneven heights that are the same on every run: 30, 67, 59 and so on,
        // up to 72. The columns all stand on y = 104.
        const double h = 30 + ((i * 37) % 45);
        p.Begin();
        p.Rect(x, 104 - h, 7, h);
        p.Fill(Rgb(33, 122, 214, 0.18 + 0.04 * (i % 3)));
    }
    // The keyboard along the pitch axis, keys running across.
    p.Begin();
    p.Rect(14, 14, 24, 92);
    p.FillStroke(kWhite, Rgb(90, 98, 108), 1);
    p.Begin();
    for (int i = 1; i < 8; ++i) {
        p.Move(14, 14 + i * 11.5);
        p.Line(38, 14 + i * 11.5);
    }
    p.Stroke(Rgb(150, 156, 164), 1);
    p.Begin();
    // Eight white keys of 11.5 pixels make up the 92. Black keys lie across their divisions,
    // leaving out 3 and 7, where a real keyboard has two white keys side by side.
    for (int i : {1, 2, 4, 5, 6})
        p.Rect(14, 14 + i * 11.5 - 3.5, 14, 7);
    p.Fill(Rgb(36, 40, 46));
    // Detected notes as bars on the keys' rows.
    struct Bar {
        double x, row, length;
    } bars[] = {{46, 0.5, 30}, {80, 2.5, 44}, {52, 3.5, 26}, {96, 5.5, 38}, {60, 6.5, 52}};
    // A row ending in .5 is the middle of a white key: row 2.5 is centred at 14 + 28.75 = 42.75.
    // Subtracting 3, half the bar's height, gives its top.
    for (const Bar& b : bars) {
        p.Begin();
        p.Round(b.x, 14 + b.row * 11.5 - 3, b.length, 6, 3);
        p.Fill(Rgb(242, 160, 48));
    }
}

// ---- the transport buttons, 32 pixels square

void Triangle(Pen& p, double tipX, double baseX, Colour c)
{
    p.Begin();
    // The triangle points to whichever side tipX lies on: left when it is less than baseX, right
    // otherwise.
    p.Move(baseX, 8.5);
    p.Line(tipX, 16);
    p.Line(baseX, 23.5);
    p.Close();
    p.FillStroke(c, c, 2);
}

void Play(Pen& p, Colour c)
{
    // The same outline as PlayIcon in ToolIcons.cpp, and Stop matches StopIcon, so change them
    // together to keep the greyed buttons in step with the normal ones.
    Triangle(p, 25.5, 10.5, c);
}

void Stop(Pen& p, Colour c)
{
    p.Begin();
    p.Round(8.5, 8.5, 15, 15, 2);
    p.Fill(c);
}

void ReturnToStart(Pen& p, Colour c)
{
    p.Begin();
    p.Rect(7, 8, 3.5, 16);
    p.Fill(c);
    Triangle(p, 13, 25, c);
}

void Rewind(Pen& p, Colour c)
{
    Triangle(p, 4.5, 16, c);
    Triangle(p, 16, 27.5, c);
}

void FastForward(Pen& p, Colour c)
{
    // Mirrors Rewind about x = 16, with the first tip touching the second base.
    Triangle(p, 16, 4.5, c);
    Triangle(p, 27.5, 16, c);
}

// A play head over a two-way arrow.
void Scrub(Pen& p, Colour c)
{
    p.Begin();
    p.Move(16, 5);
    p.Line(16, 27);
    p.Stroke(c, 2.4);
    p.Begin();
    p.Move(4, 16);
    // The shaft is broken from 12.5 to 19.5 to keep the play head clear.
    p.Line(12.5, 16);
    p.Move(19.5, 16);
    p.Line(28, 16);
    p.Stroke(c, 2);
    for (int side : {-1, 1}) {
        // side sets both the place and the direction: tips at 3 and 29, with bases 5 pixels nearer
        // the middle.
        const double tip = 16 + side * 13;
        p.Begin();
        p.Move(tip, 16);
        p.Line(tip - side * 5, 11.5);
        p.Line(tip - side * 5, 20.5);
        p.Close();
        p.FillStroke(c, c, 1);
    }
}

// Two arrows chasing each other round.
void Loop(Pen& p, Colour c)
{
    for (int half = 0; half < 2; ++half) {
        // The second pass adds half a turn to each angle, so it repeats the first arrow rotated
        // about the centre.
        const double a0 = half * kPi + 0.15 * kPi, a1 = half * kPi + 0.85 * kPi;
        p.Begin();
        p.Arc(16, 16, 9, a0, a1, true);
        p.Stroke(c, 2.6);
        // The head at the arc's end, along its turning direction.
        const double ex = 16 + 9 * std::cos(a1 + 0.12 * kPi), ey = 16 + 9 * std::sin(a1 + 0.12 * kPi);
        // The unit tangent and the unit radius at a1: the head's base lies 6 pixels back along the
        // first and spreads 4 pixels either way along the second.
        const double tx = -std::sin(a1), ty = std::cos(a1);
        const double nx = std::cos(a1), ny = std::sin(a1);
        p.Begin();
        p.Move(ex, ey);
        p.Line(ex - 6 * tx + 4 * nx, ey - 6 * ty + 4 * ny);
        p.Line(ex - 6 * tx - 4 * nx, ey - 6 * ty - 4 * ny);
        p.Close();
        p.FillStroke(c, c, 1);
    }
}

// Play and Stop appear only greyed here, as their slate forms are 669 and 670 in the playback
// table.
const RibbonIcon kTransportIcons[] = {
    {671, [](Pen& p) { ReturnToStart(p, kSlate); }},
    {672, [](Pen& p) { Rewind(p, kSlate); }},
    {673, [](Pen& p) { FastForward(p, kSlate); }},
    {674, [](Pen& p) { Scrub(p, kSlate); }},
    {675, [](Pen& p) { Play(p, kGreyed); }},
    {676, [](Pen& p) { Stop(p, kGreyed); }},
    {677, [](Pen& p) { ReturnToStart(p, kGreyed); }},
    {678, [](Pen& p) { Rewind(p, kGreyed); }},
    {679, [](Pen& p) { FastForward(p, kGreyed); }},
    {680, [](Pen& p) { Scrub(p, kGreyed); }},
    {757, [](Pen& p) { Loop(p, kSlate); }},
};

// Width and height must agree with the coordinates used by the function in the same row.
const SizedImage kImages[] = {
    {747, 40, 40, LetterA}, {748, 40, 40, LetterB}, {749, 40, 40, LetterC}, {750, 40, 40, LetterD},
    {751, 40, 40, LetterE}, {752, 40, 40, LetterF}, {753, 40, 40, LetterG}, {754, 13, 18, SharpSign},
    {756, 160, 120, Placeholder},
};

} // namespace

const RibbonIcon* TranscriberTransportIcons(int& count)
{
    count = int(sizeof kTransportIcons / sizeof kTransportIcons[0]);
    return kTransportIcons;
}

const SizedImage* TranscriberImages(int& count)
{
    count = int(sizeof kImages / sizeof kImages[0]);
    return kImages;
}

} // namespace imageresources
