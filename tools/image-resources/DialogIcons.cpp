#include "tools/image-resources/DialogIcons.h"

namespace imageresources {

namespace {

// An open circle turning back on itself, its arrow head at the start: the
// reset symbol, radius r around (16, 16).
void TurnBack(Pen& p, double r, double width, Colour colour)
{
    const double a0 = -kPi * 0.40, a1 = kPi * 1.35;
    p.Begin();
    p.Arc(16, 16, r, a0, a1, true);
    p.Stroke(colour, width);
    // The head points along the turn at its start.
    const double hx = 16 + r * std::cos(a0), hy = 16 + r * std::sin(a0);
    const double tx = -std::sin(a0), ty = std::cos(a0); // backwards along the arc
    const double nx = std::cos(a0), ny = std::sin(a0);  // outwards
    const double len = width * 2.6;
    p.Begin();
    p.Move(hx - tx * len * 0.2, hy - ty * len * 0.2);
    p.Line(hx + tx * len + nx * len * 0.75, hy + ty * len + ny * len * 0.75);
    p.Line(hx + tx * len - nx * len * 0.75, hy + ty * len - ny * len * 0.75);
    p.Close();
    p.Fill(colour);
}

// 777: the bend dialog's reset to the preset's curve, over a bent line.
void ResetCurveIcon(Pen& p)
{
    p.Begin();
    p.Move(8, 22);
    p.Curve(13, 22, 14, 11, 24, 11);
    p.Stroke(kBlue, 2);
    TurnBack(p, 11.5, 2.2, kSlate);
}

// 793: a voice's colour back to the default, around a black swatch.
void ResetColourIcon(Pen& p)
{
    p.Begin();
    p.Round(10.5, 10.5, 11, 11, 2);
    p.FillStroke(Rgb(20, 20, 20), kSlate, 1);
    TurnBack(p, 11.5, 2.2, kBlue);
}

const RibbonIcon kIcons[] = {
    {777, ResetCurveIcon},
    {793, ResetColourIcon},
};

} // namespace

const RibbonIcon* DialogIcons(int& count)
{
    count = int(sizeof kIcons / sizeof kIcons[0]);
    return kIcons;
}

} // namespace imageresources
