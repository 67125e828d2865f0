#include "tools/image-resources/ScoreSettingsImages.h"

namespace imageresources {
namespace {

constexpr Colour kInk = Rgb(20, 24, 28);
constexpr Colour kPaper = Rgb(252, 252, 250);
constexpr Colour kMark = kBlue;

void Sheet(Pen& p, double x, double y, double w, double h)
{
    p.Begin();
    p.Rect(x, y, w, h);
    p.FillStroke(kPaper, kSlate, 1.5);
    // A fold at the top right corner.
    p.Begin();
    p.Move(x + w - 6, y);
    p.Line(x + w - 6, y + 6);
    p.Line(x + w, y + 6);
    p.Stroke(kSlate, 1);
}

void Lines(Pen& p, double x, double y, double w, int count, double gap, Colour c, double width)
{
    for (int i = 0; i < count; ++i) {
        p.Begin();
        p.Move(x, y + i * gap);
        p.Line(x + w, y + i * gap);
        p.Stroke(c, width);
    }
}

// A vertical measure with arrow heads at both ends.
void Span(Pen& p, double x, double top, double bottom)
{
    p.Begin();
    p.Move(x, top + 3);
    p.Line(x, bottom - 3);
    p.Stroke(kMark, 1.5);
    ArrowHead(p, x, top, -1.5707963, 4, 3, kMark);
    ArrowHead(p, x, bottom, 1.5707963, 4, 3, kMark);
}

void Staff(Pen& p, double x, double y, double w, double gap) { Lines(p, x, y, w, 5, gap, kInk, 1); }

// Three text lines placed left, centre or right, or a block at the top,
// middle or bottom of a frame.
void Alignment(Pen& p, int horizontal, int vertical)
{
    p.Begin();
    p.Rect(5, 5, 22, 22);
    p.Stroke(kSlate, 1);
    if (horizontal >= 0) {
        const double widths[3] = {16, 11, 14};
        for (int i = 0; i < 3; ++i) {
            const double w = widths[i];
            const double x = horizontal == 0 ? 8 : horizontal == 1 ? 16 - w / 2 : 24 - w;
            p.Begin();
            p.Move(x, 11 + i * 5);
            p.Line(x + w, 11 + i * 5);
            p.Stroke(kInk, 2);
        }
    } else {
        const double y = vertical == 0 ? 8 : vertical == 1 ? 13 : 18;
        p.Begin();
        p.Rect(9, y, 14, 6);
        p.Fill(kMark);
    }
}

template <int H, int V>
void AlignmentOf(Pen& p)
{
    Alignment(p, H, V);
}

const RibbonIcon kButtons[] = {
    {560, [](Pen& p) { Sheet(p, 9, 4, 14, 24); }},
    {561, [](Pen& p) { Sheet(p, 4, 9, 24, 14); }},
    {562,
     [](Pen& p) {
         Sheet(p, 10, 2, 12, 13);
         Sheet(p, 10, 17, 12, 13);
     }},
    {563,
     [](Pen& p) {
         Sheet(p, 2, 9, 13, 14);
         Sheet(p, 17, 9, 13, 14);
     }},
    {568, AlignmentOf<0, -1>},
    {569, AlignmentOf<1, -1>},
    {570, AlignmentOf<2, -1>},
    {571, AlignmentOf<-1, 0>},
    {572, AlignmentOf<-1, 1>},
    {573, AlignmentOf<-1, 2>},
};

const RibbonIcon kPictures[] = {
    // The page with two systems on it.
    {564,
     [](Pen& p) {
         Sheet(p, 10, 3, 28, 42);
         Staff(p, 14, 10, 20, 1.5);
         Staff(p, 14, 20, 20, 1.5);
         Staff(p, 14, 30, 20, 1.5);
     }},
    // The height of one stave, measured across its five lines.
    {565,
     [](Pen& p) {
         Staff(p, 4, 12, 30, 6);
         Span(p, 41, 12, 36);
     }},
    // The room between two systems.
    {566,
     [](Pen& p) {
         Staff(p, 4, 3, 30, 3);
         Staff(p, 4, 33, 30, 3);
         Span(p, 41, 15, 33);
     }},
    // The room between the staves of one system, joined by a bar line.
    {567,
     [](Pen& p) {
         Staff(p, 8, 3, 26, 3);
         Staff(p, 8, 33, 26, 3);
         p.Begin();
         p.Move(8, 3);
         p.Line(8, 45);
         p.Stroke(kInk, 1.5);
         Span(p, 41, 15, 33);
     }},
};

} // namespace

const RibbonIcon* ScoreSettingsButtons(int& count)
{
    count = int(sizeof kButtons / sizeof kButtons[0]);
    return kButtons;
}

const RibbonIcon* ScoreSettingsPictures(int& count)
{
    count = int(sizeof kPictures / sizeof kPictures[0]);
    return kPictures;
}

} // namespace imageresources
