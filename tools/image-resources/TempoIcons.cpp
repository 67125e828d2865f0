#include "tools/image-resources/TempoIcons.h"

#include "tools/image-resources/Glyphs.h"

namespace imageresources {
namespace {

// Pixels of a stave unit: the tallest note, with its flags, fits the square.
constexpr double kUnit = 0.26;
constexpr double kHeadX = 9, kHeadY = 26;

void GlyphAt(Pen& p, const char* name, double x, double y, double s, Colour c)
{
    const Glyph& glyph = GlyphNamed(name);
    if (glyph.commands.empty())
        return;
    p.Begin();
    p.Save();
    p.Translate(x, y);
    p.Scale(s, s);
    GlyphAdd(p, glyph, glyph.left, glyph.top, 1);
    p.Restore();
    p.EOFill(c);
}

// The note of the value with its head centred on (kHeadX, kHeadY), stem up,
// and a dot right of the head when asked.
void TempoNote(Pen& p, int value, bool dotted)
{
    const char* head = value == 0   ? "note-head-whole"
                       : value == 1 ? "note-head-half"
                                    : "note-head-quarter-and-shorter";
    const double u = kUnit;
    GlyphAt(p, head, kHeadX, kHeadY - 100 * u, u, kSlate);
    const double right = kHeadX + GlyphNamed(head).right * u;
    if (value >= 1) {
        const double width = 7.5 * u, top = kHeadY - 87.5 * u;
        p.Begin();
        p.Rect(right - width, top, width, kHeadY - 3 * u - top);
        p.Fill(kSlate);
        const int flags = value - 2;
        for (int i = 0; i < flags; ++i)
            GlyphAt(p, i + 1 == flags ? "flag" : "flag-stacked", right, top + i * 14.875 * u, 0.7 * u, kSlate);
    }
    if (dotted) {
        // Clear of the flags, level with the head.
        const double x = right + (value >= 3 ? 9 : 3.5);
        p.Begin();
        p.Circle(x, kHeadY - 1, 1.9);
        p.Fill(kSlate);
    }
}

template <int V, bool D>
void Draw(Pen& p)
{
    TempoNote(p, V, D);
}

const RibbonIcon kTempoIcons[] = {
    {655, Draw<0, false>}, {656, Draw<1, false>}, {657, Draw<2, false>}, {658, Draw<3, false>},
    {659, Draw<4, false>}, {660, Draw<5, false>}, {661, Draw<6, false>}, {662, Draw<0, true>},
    {663, Draw<1, true>},  {664, Draw<2, true>},  {665, Draw<3, true>},  {666, Draw<4, true>},
    {667, Draw<5, true>},  {668, Draw<6, true>},
};

} // namespace

const RibbonIcon* TempoIcons(int& count)
{
    count = int(sizeof kTempoIcons / sizeof kTempoIcons[0]);
    return kTempoIcons;
}

} // namespace imageresources
