// The tool palette's images. Where the ribbon, the family items or the
// wizard already draw the same symbol the palette shows that drawing, so
// the two never drift apart; the rest comes from the glyph outlines.

#include "tools/image-resources/PaletteIcons.h"

#include <cmath>

#include "tools/image-resources/Glyphs.h"
#include "tools/image-resources/ToolIcons.h"
#include "tools/image-resources/WizardImages.h"

namespace imageresources {

namespace {

constexpr Colour kPaletteFaint = Rgb(58, 70, 80, 0.42);

void PaletteDrawFrom(Pen& p, const RibbonIcon* (*list)(int&), int number, double scale)
{
    int count = 0;
    const RibbonIcon* icons = list(count);
    for (int i = 0; i < count; ++i)
        if (icons[i].number == number) {
            p.Save();
            p.Scale(scale, scale);
            icons[i].draw(p);
            p.Restore();
            return;
        }
}

template <int N>
void FromRibbon(Pen& p)
{
    PaletteDrawFrom(p, RibbonIcons, N, 1);
}

template <int N>
void FromTools(Pen& p)
{
    PaletteDrawFrom(p, ToolIcons, N, 1);
}

template <int N>
void FromWizard(Pen& p)
{
    PaletteDrawFrom(p, WizardImages, N, double(kRibbonIconSide) / kWizardImageSide);
}

void PaletteStave(Pen& p, double top, double gap)
{
    p.Begin();
    for (int i = 0; i < 5; ++i) {
        p.Move(2, top + i * gap);
        p.Line(30, top + i * gap);
    }
    p.Stroke(kPaletteFaint, 1);
}

// A clef on a stave of 5-pixel spaces from y = 6; the box in pixels.
void ClefIcon(Pen& p, const char* name, double y, double h)
{
    PaletteStave(p, 6, 5);
    GlyphFillInBox(p, name, 6, y, 20, h, kSlate);
}

void NoteHead(Pen& p, double cx, double cy)
{
    GlyphFillCentred(p, "note-head-quarter-and-shorter", cx, cy, 5.2, kSlate);
}

// Two noteheads joined by a wavy or straight line, or a portamento's curve.
void GlissandoIcon(Pen& p, int kind)
{
    PaletteStave(p, 6, 5);
    NoteHead(p, 6, 23.5);
    NoteHead(p, 26, 8.5);
    p.Begin();
    if (kind == 0) {
        // A wave across the straight line between the heads.
        const double x0 = 9, y0 = 21, x1 = 23, y1 = 10.5;
        const double len = std::hypot(x1 - x0, y1 - y0), nx = -(y1 - y0) / len, ny = (x1 - x0) / len;
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0, a = 1.6 * std::sin(t * 4 * kPi);
            const double x = x0 + (x1 - x0) * t + nx * a, y = y0 + (y1 - y0) * t + ny * a;
            if (i == 0)
                p.Move(x, y);
            else
                p.Line(x, y);
        }
        p.Stroke(kBlue, 1.3);
    } else if (kind == 1) {
        p.Move(9, 21.5);
        p.Line(23, 10.5);
        p.Stroke(kBlue, 1.4);
    } else {
        p.Move(9, 22);
        p.Curve(17, 22, 17, 10, 23, 10);
        p.Stroke(kBlue, 1.4);
    }
}

// The fretboard panel's page buttons: two chevrons pointing the way.
void PageIcon(Pen& p, bool up)
{
    for (double y : {10.0, 18.0}) {
        const double tip = up ? y : y + 6, base = up ? y + 6 : y;
        p.Begin();
        p.Move(8, base);
        p.Line(16, tip);
        p.Line(24, base);
        p.Stroke(kSlate, 2.4);
    }
}

// A small chord grid with a plus over its corner.
void AddChordIcon(Pen& p)
{
    p.Begin();
    for (int i = 0; i < 4; ++i) {
        p.Move(6 + i * 5, 8);
        p.Line(6 + i * 5, 26);
    }
    for (int i = 0; i < 4; ++i) {
        p.Move(6, 8 + i * 6);
        p.Line(21, 8 + i * 6);
    }
    p.Stroke(kSlate, 1.2);
    p.Begin();
    p.Circle(23, 23, 6.5);
    p.Fill(kBlue);
    p.Begin();
    p.Move(19.5, 23);
    p.Line(26.5, 23);
    p.Move(23, 19.5);
    p.Line(23, 26.5);
    p.Stroke(kWhite, 1.8);
}

void SlurIcon(Pen& p)
{
    NoteHead(p, 7, 22);
    NoteHead(p, 25, 18);
    p.Begin();
    p.Move(5, 17);
    p.Curve(10, 8, 21, 6, 27, 13);
    p.Curve(21, 9, 11, 10, 5, 17);
    p.FillStroke(kBlue, kBlue, 1);
}

void TieIcon(Pen& p)
{
    // Two quarters with their stems up, the tie below the heads.
    for (double x : {8.0, 24.0}) {
        NoteHead(p, x, 19);
        p.Begin();
        p.Rect(x + 2.2, 5, 1.1, 13.5);
        p.Fill(kSlate);
    }
    p.Begin();
    p.Move(7, 23);
    p.Curve(11, 28.5, 21, 28.5, 25, 23);
    p.Curve(21, 26.8, 11, 26.8, 7, 23);
    p.FillStroke(kBlue, kBlue, 1);
}

// The text of a guitar line and its dashed extension.
void GuitarLineIcon(Pen& p, bool letRing)
{
    PaletteStave(p, 14, 3.5);
    p.Begin();
    if (letRing) {
        // "let ring": a ring of the string over a held note.
        p.Circle(8, 7, 3.5);
        p.Stroke(kSlate, 1.6);
    } else {
        // "P.M.": the palm over the strings.
        p.Rect(4, 4, 8, 2);
        p.Rect(4, 8, 8, 2);
        p.Fill(kSlate);
    }
    const double dash[] = {2.5, 2};
    p.Begin();
    p.Move(14, 7);
    p.Line(28, 7);
    PGCSetLineDash(p.gc(), 0, dash, 2);
    PGCSetLineCap(p.gc(), PLineCap::Butt);
    p.Stroke(kBlue, 1.4);
    PGCSetLineDash(p.gc(), 0, nullptr, 0);
    PGCSetLineCap(p.gc(), PLineCap::Round);
    p.Begin();
    p.Move(28, 5);
    p.Line(28, 10);
    p.Stroke(kBlue, 1.4);
}

void VibratoIcon(Pen& p)
{
    PaletteStave(p, 14, 3.5);
    GlyphFillInBox(p, "vibrato", 2, 3, 28, 8, kBlue);
}

template <int N>
void Handbell(Pen& p)
{
    static const char* const kNames[] = {
        "hb_gyro",          "hb_damp",       "hb_echo",           "hb_let_vibrate", "hb_mallet",
        "hb_mallet_lift",   "hb_mallet_suspend", "hb_martellato", "hb_martellato_lift", "hb_pluck",
        "hb_ring",          "hb_ring_touch", "hb_shake",          "hb_thumb_damp",  "hb_towerswing",
    };
    GlyphFillInBox(p, kNames[N], 4, 4, 24, 24, kSlate);
}

const RibbonIcon kPaletteIcons[] = {
    // The note toolbox.
    {508, FromRibbon<406>},
    {509, FromRibbon<407>},
    {510, FromRibbon<408>},
    {511, FromRibbon<409>},
    {513, FromTools<412>},
    {514, FromTools<413>},
    {515, FromTools<414>},
    {516, FromTools<415>},
    {517, FromTools<416>},
    {518, FromTools<417>},
    {519, FromTools<418>},
    {520, FromTools<419>},
    {521, FromTools<420>},
    {522, FromTools<421>},
    {523, FromTools<422>},
    {524, FromTools<423>},
    {525, FromTools<424>},
    {526, FromTools<425>},
    {527, SlurIcon},
    {528, FromTools<439>},
    {782, TieIcon},
    // Text and lyrics.
    {490, FromRibbon<445>},
    {491, FromRibbon<503>},
    // Clefs: treble, tenor, alto, bass, treble 8vb, tablature, percussion.
    {529, [](Pen& p) { ClefIcon(p, "clef-g", 1, 30); }},
    {530, [](Pen& p) { ClefIcon(p, "clef-c", 1, 20); }},
    {531, [](Pen& p) { ClefIcon(p, "clef-c", 6, 20); }},
    {532, [](Pen& p) { ClefIcon(p, "clef-f", 6, 16); }},
    {533, [](Pen& p) { ClefIcon(p, "clef-g-8vb", 1, 31); }},
    {534, [](Pen& p) { ClefIcon(p, "clef-tab", 6, 20); }},
    {535, [](Pen& p) { ClefIcon(p, "clef-unpitched1", 11, 10); }},
    // Dynamics and accents as the family items draw them.
    {536, FromTools<440>},
    {537, FromTools<441>},
    {538, FromTools<442>},
    {539, FromTools<443>},
    {540, FromTools<444>},
    {541, FromTools<428>},
    {542, FromTools<429>},
    {543, FromTools<430>},
    {544, FromTools<431>},
    {545, FromTools<432>},
    {546, FromTools<433>},
    {547, FromTools<434>},
    {548, FromTools<435>},
    {549, FromTools<436>},
    {550, FromTools<437>},
    // Octave and pedal lines.
    {551, FromRibbon<452>},
    {552, FromTools<453>},
    {553, FromTools<454>},
    {554, FromTools<455>},
    {555, FromRibbon<456>},
    {556, FromTools<457>},
    {557, FromTools<458>},
    {558, FromTools<459>},
    {559, FromTools<460>},
    // Time and key signatures as the wizard shows them.
    {620, FromWizard<597>},
    {621, FromWizard<598>},
    {622, FromWizard<599>},
    {623, FromWizard<600>},
    {624, FromWizard<601>},
    {625, FromWizard<602>},
    {626, FromWizard<603>},
    {627, FromWizard<604>},
    {628, FromWizard<605>},
    {629, FromWizard<606>},
    {630, FromWizard<607>},
    {631, FromWizard<608>},
    {632, FromWizard<609>},
    {633, FromWizard<610>},
    {634, FromWizard<611>},
    {635, FromWizard<612>},
    {636, FromWizard<613>},
    {637, FromWizard<614>},
    {638, FromWizard<615>},
    {639, FromWizard<616>},
    {640, FromWizard<617>},
    {641, FromWizard<618>},
    {642, FromWizard<619>},
    // The fretboard panel: page up, page down, add a chord.
    {643, [](Pen& p) { PageIcon(p, true); }},
    {644, [](Pen& p) { PageIcon(p, false); }},
    {645, AddChordIcon},
    // Glissandi and guitar lines.
    {487, [](Pen& p) { GlissandoIcon(p, 0); }},
    {488, [](Pen& p) { GlissandoIcon(p, 1); }},
    {489, [](Pen& p) { GlissandoIcon(p, 2); }},
    {765, [](Pen& p) { GuitarLineIcon(p, true); }},
    {766, [](Pen& p) { GuitarLineIcon(p, false); }},
    {767, VibratoIcon},
    // Handbell marks 798 to 812.
    {798, Handbell<0>},
    {799, Handbell<1>},
    {800, Handbell<2>},
    {801, Handbell<3>},
    {802, Handbell<4>},
    {803, Handbell<5>},
    {804, Handbell<6>},
    {805, Handbell<7>},
    {806, Handbell<8>},
    {807, Handbell<9>},
    {808, Handbell<10>},
    {809, Handbell<11>},
    {810, Handbell<12>},
    {811, Handbell<13>},
    {812, Handbell<14>},
};

} // namespace

const RibbonIcon* PaletteIcons(int& count)
{
    count = int(sizeof kPaletteIcons / sizeof kPaletteIcons[0]);
    return kPaletteIcons;
}

} // namespace imageresources
