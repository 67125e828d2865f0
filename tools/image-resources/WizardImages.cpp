#include "tools/image-resources/WizardImages.h"

#include "tools/image-resources/Glyphs.h"

namespace imageresources {
namespace {

constexpr Colour kInk = Rgb(20, 24, 28);
// The staff of the key pictures: five lines 10 pixels apart.
constexpr double kStaffTop = 24, kStaffGap = 10, kStaffLeft = 3, kStaffRight = 85;

void Fraction(Pen& p, const char* top, const char* bottom)
{
    GlyphFillInBox(p, top, 22, 4, 44, 38, kInk);
    GlyphFillInBox(p, bottom, 22, 46, 44, 38, kInk);
}

void Staff(Pen& p)
{
    for (int i = 0; i < 5; ++i) {
        p.Begin();
        p.Move(kStaffLeft, kStaffTop + i * kStaffGap);
        p.Line(kStaffRight, kStaffTop + i * kStaffGap);
        p.Stroke(kInk, 1.5);
    }
    GlyphFillInBox(p, "clef-g", 4, 10, 20, 68, kInk);
}

// Staff steps from the top line (one step a half space) of the sharps and
// flats of a treble-clef key, in the order they are written.
constexpr int kSharpSteps[7] = {0, 3, -1, 2, 5, 1, 4};
constexpr int kFlatSteps[7] = {4, 1, 5, 2, 6, 3, 7};

void Key(Pen& p, int count, bool flats)
{
    Staff(p);
    const double step = 8;
    for (int i = 0; i < count; ++i) {
        const double cx = 29 + step * i + step / 2;
        const double y = kStaffTop + (flats ? kFlatSteps[i] : kSharpSteps[i]) * kStaffGap / 2;
        // A flat's bowl sits on its note: the glyph's middle is above it.
        if (flats)
            GlyphFillCentred(p, "flat", cx, y - 5, 24, kInk);
        else
            GlyphFillCentred(p, "sharp", cx, y, 26, kInk);
    }
}

template <int N, bool F>
void KeyOf(Pen& p)
{
    Key(p, N, F);
}

const RibbonIcon kWizardImages[] = {
    {597, [](Pen& p) { Fraction(p, "4", "4"); }},
    {598, [](Pen& p) { Fraction(p, "3", "4"); }},
    {599, [](Pen& p) { Fraction(p, "2", "4"); }},
    {600, [](Pen& p) { Fraction(p, "2", "2"); }},
    {601, [](Pen& p) { Fraction(p, "6", "8"); }},
    {602, [](Pen& p) { GlyphFillInBox(p, "commontime", 14, 14, 60, 60, kInk); }},
    {603, [](Pen& p) { GlyphFillInBox(p, "allabreve", 14, 8, 60, 72, kInk); }},
    {604, [](Pen& p) { GlyphFillInBox(p, "free_time", 10, 20, 68, 48, kInk); }},
    {605, KeyOf<0, false>},
    {606, KeyOf<1, false>},
    {607, KeyOf<2, false>},
    {608, KeyOf<3, false>},
    {609, KeyOf<4, false>},
    {610, KeyOf<5, false>},
    {611, KeyOf<6, false>},
    {612, KeyOf<7, false>},
    {613, KeyOf<1, true>},
    {614, KeyOf<2, true>},
    {615, KeyOf<3, true>},
    {616, KeyOf<4, true>},
    {617, KeyOf<5, true>},
    {618, KeyOf<6, true>},
    {619, KeyOf<7, true>},
};

} // namespace

const RibbonIcon* WizardImages(int& count)
{
    count = int(sizeof kWizardImages / sizeof kWizardImages[0]);
    return kWizardImages;
}

} // namespace imageresources
