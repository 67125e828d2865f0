#include "tools/image-resources/PartsIcons.h"

namespace imageresources {
namespace {

// Five staff lines across the square from top y, one every gap pixels.
void StaffLines(Pen& p, double x0, double x1, double top, double gap, Colour c)
{
    p.Begin();
    for (int i = 0; i < 5; ++i) {
        p.Move(x0, top + i * gap);
        p.Line(x1, top + i * gap);
    }
    p.Stroke(c, 1.6);
}

// A part: a brace holding two small staves.
void Part(Pen& p)
{
    p.Begin();
    p.Move(7, 4);
    p.Curve(3, 6, 7, 14, 3, 16);
    p.Curve(7, 18, 3, 26, 7, 28);
    p.Stroke(kBlue, 2.2);
    for (int s = 0; s < 2; ++s) {
        p.Begin();
        for (int i = 0; i < 5; ++i) {
            const double y = 5 + 13 * s + i * 2.4;
            p.Move(10, y);
            p.Line(29, y);
        }
        p.Stroke(kSlate, 1.2);
    }
}

void Stave(Pen& p)
{
    StaffLines(p, 3, 29, 8, 4, kSlate);
}

// A stave with a chain link over its right end.
void LinkedStave(Pen& p)
{
    StaffLines(p, 3, 29, 6, 4, kSlate);
    p.Begin();
    p.Round(12, 20, 10, 7, 3.5);
    p.Round(18, 23, 10, 7, 3.5);
    p.Stroke(kBlue, 2.2);
}

void Arrow(Pen& p, bool up)
{
    const double tip = up ? 5 : 27, base = up ? 27 : 5;
    p.Begin();
    p.Move(16, base);
    p.Line(16, tip + (up ? 8 : -8));
    p.Stroke(kSlate, 3.4);
    ArrowHead(p, 16, tip, up ? -kPi / 2 : kPi / 2, 12, 9, kSlate);
}

void MoveUp(Pen& p)
{
    Arrow(p, true);
}

void MoveDown(Pen& p)
{
    Arrow(p, false);
}

// A cross in a red circle.
void Delete(Pen& p)
{
    p.Begin();
    p.Circle(16, 16, 12);
    p.Fill(Rgb(214, 66, 56));
    p.Begin();
    p.Move(11, 11);
    p.Line(21, 21);
    p.Move(21, 11);
    p.Line(11, 21);
    p.Stroke(kWhite, 3.2);
}

// A snare drum seen from the side, with two crossed sticks above it.
void DrumKit(Pen& p)
{
    p.Begin();
    p.Move(5, 15);
    p.Line(5, 25);
    p.Curve(5, 30, 27, 30, 27, 25);
    p.Line(27, 15);
    p.Close();
    p.FillStroke(kPaleBlue, kSlate, 1.6);
    p.Begin();
    p.Ellipse(16, 15, 11, 3.5);
    p.FillStroke(kWhite, kSlate, 1.6);
    p.Begin();
    for (int i = 0; i < 4; ++i) {
        const double x = 8 + i * 5.3;
        p.Move(x, 18);
        p.Line(x + 2.6, 27);
    }
    p.Stroke(kBlue, 1.2);
    p.Begin();
    p.Move(7, 3);
    p.Line(18, 12);
    p.Move(25, 3);
    p.Line(14, 12);
    p.Stroke(kSlate, 2.2);
}

const RibbonIcon kPartsIcons[] = {
    {580, Part}, {581, Stave}, {592, LinkedStave}, {593, MoveUp}, {594, MoveDown}, {595, Delete}, {596, DrumKit},
};

} // namespace

const RibbonIcon* PartsIcons(int& count)
{
    count = int(sizeof kPartsIcons / sizeof kPartsIcons[0]);
    return kPartsIcons;
}

} // namespace imageresources
