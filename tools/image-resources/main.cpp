// Draws the numbered image and icon resources of the application into
// PNG files, the way the image loaders find them:
//   image-resources RESOURCES_FOLDER     writes RESOURCES_FOLDER/png/<number>.png
//                                        (cursors also <number>@2x.png and
//                                        cur/<number>.cur with the hot spot)
//   image-resources --list               prints the numbers, one a line
// The icons that screens of scale 2 show also come as <number>@2x.png, drawn
// again at twice the pixels rather than enlarged.
//   image-resources --help
// Every picture is drawn here with paths, so the set stays in one style:
// slate outlines, white or pale fills and one blue accent. The QR code of
// the empty-window background (358) is slate modules on white. The ribbon's
// icons (RibbonIcons.cpp) draw musical symbols from the shared glyph
// outlines of data/paths.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tools/image-resources/Cursors.h"
#include "tools/image-resources/DialogIcons.h"
#include "tools/image-resources/Glyphs.h"
#include "tools/image-resources/Pen.h"
#include "tools/image-resources/QRCode.h"
#include "tools/image-resources/RibbonIcons.h"
#include "tools/image-resources/PartsIcons.h"
#include "tools/image-resources/TempoIcons.h"
#include "tools/image-resources/PaletteIcons.h"
#include "tools/image-resources/ToolIcons.h"
#include "tools/image-resources/TranscriberIcons.h"
#include "tools/image-resources/ScoreSettingsImages.h"
#include "tools/image-resources/WizardImages.h"

namespace {

using namespace imageresources;

// ---- shared pieces, in a 16-pixel square unless told

void HelpMark(Pen& p)
{
    p.Begin();
    p.Circle(8, 8, 7.3);
    p.Fill(kBlue);
    p.Begin();
    p.Arc(8, 6.1, 2.4, kPi * 1.05, kPi * 2.25, true);
    p.Line(8, 9.2);
    p.Line(8, 10);
    p.Stroke(kWhite, 1.7);
    p.Begin();
    p.Circle(8, 12.4, 1.05);
    p.Fill(kWhite);
}

// The volume slider's ends, 23 pixels square: a speaker, quiet with one
// small wave, loud with three.
void Speaker(Pen& p, bool loud)
{
    p.Begin();
    p.Move(3, 9);
    p.Line(7, 9);
    p.Line(12, 4.5);
    p.Line(12, 18.5);
    p.Line(7, 14);
    p.Line(3, 14);
    p.Close();
    p.Fill(kSlate);
    const int waves = loud ? 3 : 1;
    for (int i = 0; i < waves; ++i) {
        p.Begin();
        p.Arc(12, 11.5, 3.5 + 3.0 * i, -kPi * 0.3, kPi * 0.3, true);
        p.Stroke(kSlate, 1.5);
    }
}

// A chevron in a 16-pixel square, pointing up or down.
void Chevron(Pen& p, bool up)
{
    const double tip = up ? 5.5 : 10.5, ends = up ? 10.5 : 5.5;
    p.Begin();
    p.Move(3.5, ends);
    p.Line(8, tip);
    p.Line(12.5, ends);
    p.Stroke(kSlate, 2);
}

void Page(Pen& p)
{
    p.Begin();
    p.Move(3.5, 1.5);
    p.Line(9.5, 1.5);
    p.Line(12.5, 4.5);
    p.Line(12.5, 14.5);
    p.Line(3.5, 14.5);
    p.Close();
    p.FillStroke(kWhite, kSlate, 1);
    p.Begin();
    p.Move(9.5, 1.5);
    p.Line(9.5, 4.5);
    p.Line(12.5, 4.5);
    p.Stroke(kSlate, 1);
}

void NewIcon(Pen& p)
{
    Page(p);
    p.Begin();
    p.Move(8, 7.5);
    p.Line(8, 12.5);
    p.Move(5.5, 10);
    p.Line(10.5, 10);
    p.Stroke(kBlue, 1.6);
}

void OpenIcon(Pen& p)
{
    // Back of the folder with its tab.
    p.Begin();
    p.Move(1.5, 13.5);
    p.Line(1.5, 3.5);
    p.Line(5.5, 3.5);
    p.Line(7, 5);
    p.Line(12.5, 5);
    p.Line(12.5, 7.5);
    p.FillStroke(kPaleBlue, kSlate, 1);
    // The open front, leaning out.
    p.Begin();
    p.Move(1.5, 13.5);
    p.Line(4, 7.5);
    p.Line(15, 7.5);
    p.Line(12.5, 13.5);
    p.Close();
    p.FillStroke(kBlue, kSlate, 1);
}

void SaveIcon(Pen& p)
{
    p.Begin();
    p.Move(2, 3.5);
    p.Arc(3.5, 3.5, 1.5, kPi, kPi * 1.5, false);
    p.Line(11.5, 2);
    p.Line(14, 4.5);
    p.Line(14, 12.5);
    p.Arc(12.5, 12.5, 1.5, 0, kPi * 0.5, false);
    p.Line(3.5, 14);
    p.Arc(3.5, 12.5, 1.5, kPi * 0.5, kPi, false);
    p.Close();
    p.FillStroke(kBlue, kSlate, 1);
    // Shutter at the top and label below.
    p.Begin();
    p.Rect(5, 2.5, 6, 3.5);
    p.Fill(kPaleBlue);
    p.Begin();
    p.Rect(8.5, 3, 1.3, 2.5);
    p.Fill(kSlate);
    p.Begin();
    p.Round(4, 8.5, 8, 5, 0.8);
    p.Fill(kWhite);
    p.Begin();
    p.Move(5.5, 10.2);
    p.Line(10.5, 10.2);
    p.Move(5.5, 12);
    p.Line(9, 12);
    p.Stroke(kPaleBlue, 0.9);
}

// A hooked arrow: mirrored for redo.
void UndoIcon(Pen& p, bool redo)
{
    if (redo) {
        PGCTranslateCTM(p.gc(), 16, 0);
        PGCScaleCTM(p.gc(), -1, 1);
    }
    p.Begin();
    p.Move(5, 6);
    p.Line(9.5, 6);
    p.Arc(9.5, 9.75, 3.75, -kPi / 2, kPi / 2, false);
    p.Line(5.5, 13.5);
    p.Stroke(kSlate, 2);
    ArrowHead(p, 1.5, 6, kPi, 5, 3.6, kBlue);
}

// ---- the titled panel's title bar: light marks on a dark bar, 10 pixels

enum class Look { Normal, Hover, Dim };

void TitleIconBack(Pen& p, Look look)
{
    if (look != Look::Hover)
        return;
    p.Begin();
    p.Round(0, 0, 10, 10, 2);
    p.Fill(Rgb(255, 255, 255, 0.28));
}

Colour TitleIconColour(Look look)
{
    switch (look) {
    case Look::Hover:
        return kWhite;
    case Look::Dim:
        return Rgb(226, 230, 234, 0.38);
    default:
        return kTitleIcon;
    }
}

// A filled triangle pointing right (collapsed), down (expanded) or up.
enum class Point { Right, Down, Up };

void Triangle(Pen& p, Point where, Look look)
{
    TitleIconBack(p, look);
    p.Begin();
    switch (where) {
    case Point::Right:
        p.Move(3, 1.8);
        p.Line(7.6, 5);
        p.Line(3, 8.2);
        break;
    case Point::Down:
        p.Move(1.8, 3);
        p.Line(8.2, 3);
        p.Line(5, 7.6);
        break;
    case Point::Up:
        p.Move(1.8, 7);
        p.Line(8.2, 7);
        p.Line(5, 2.4);
        break;
    }
    p.Close();
    p.Fill(TitleIconColour(look));
}

// A move button: an arrow with a shaft, pointing up or down.
void MoveArrow(Pen& p, bool up, Look look)
{
    TitleIconBack(p, look);
    const Colour c = TitleIconColour(look);
    if (!up) {
        PGCTranslateCTM(p.gc(), 0, 10);
        PGCScaleCTM(p.gc(), 1, -1);
    }
    p.Begin();
    p.Move(5, 4.5);
    p.Line(5, 8.6);
    p.Stroke(c, 1.6);
    p.Begin();
    p.Move(5, 1.2);
    p.Line(8.6, 5.2);
    p.Line(1.4, 5.2);
    p.Close();
    p.Fill(c);
}

// Stretched over the whole title bar: only its rows matter.
void TitleBackground(Pen& p, bool active)
{
    if (active) {
        p.VerticalGradient(0, 0, 8, 32, Rgb(70, 146, 224), Rgb(38, 106, 180), 1);
        p.Begin();
        p.Rect(0, 0, 8, 1);
        p.Fill(Rgb(120, 180, 240));
    } else {
        p.VerticalGradient(0, 0, 8, 32, Rgb(112, 121, 129), Rgb(80, 88, 95), 1);
        p.Begin();
        p.Rect(0, 0, 8, 1);
        p.Fill(Rgb(146, 154, 161));
    }
    p.Begin();
    p.Rect(0, 31, 8, 1);
    p.Fill(Rgb(40, 46, 52));
}

// ---- the on-screen keyboard's buttons, in a 32-pixel square

// Three white keys with two black keys between, in the rectangle.
void Keys(Pen& p, double x, double y, double w, double h)
{
    p.Begin();
    p.Round(x, y, w, h, 1.5);
    p.FillStroke(kWhite, kSlate, 1.5);
    const double key = w / 3;
    p.Begin();
    p.Move(x + key, y + h * 0.55);
    p.Line(x + key, y + h);
    p.Move(x + 2 * key, y + h * 0.55);
    p.Line(x + 2 * key, y + h);
    p.Stroke(kSlate, 1.2);
    for (int i = 1; i <= 2; ++i) {
        p.Begin();
        p.Rect(x + i * key - key * 0.28, y, key * 0.56, h * 0.6);
        p.Fill(kSlate);
    }
}

// A horizontal arrow from x0 to x1 at y, its head at x1.
void Arrow(Pen& p, double x0, double x1, double y)
{
    const double dir = x1 > x0 ? 1 : -1;
    p.Begin();
    p.Move(x0, y);
    p.Line(x1 - dir * 4, y);
    p.Stroke(kBlue, 2.4);
    ArrowHead(p, x1, y, dir > 0 ? 0 : kPi, 6, 4.2, kBlue);
}

void OctaveIcon(Pen& p, bool up)
{
    Keys(p, 6, 15, 20, 14);
    if (up)
        Arrow(p, 7, 26, 7);
    else
        Arrow(p, 25, 6, 7);
}

enum class Width { Wider, Narrower, Default };

void KeyWidthIcon(Pen& p, Width what)
{
    Keys(p, 6, 15, 20, 14);
    switch (what) {
    case Width::Wider:
        Arrow(p, 16, 29, 7);
        Arrow(p, 16, 3, 7);
        break;
    case Width::Narrower:
        Arrow(p, 2, 14, 7);
        Arrow(p, 30, 18, 7);
        break;
    case Width::Default:
        Arrow(p, 16, 27, 7);
        Arrow(p, 16, 5, 7);
        p.Begin();
        p.Move(2.5, 2);
        p.Line(2.5, 12);
        p.Move(29.5, 2);
        p.Line(29.5, 12);
        p.Stroke(kSlate, 2);
        break;
    }
}

void KeyTextIcon(Pen& p)
{
    Keys(p, 6, 15, 20, 14);
    // A letter "A" above the keys.
    p.Begin();
    p.Move(10.5, 12);
    p.Line(16, 1.5);
    p.Line(21.5, 12);
    p.Move(12.6, 8.2);
    p.Line(19.4, 8.2);
    p.Stroke(kBlue, 2.4);
}

void CloseIcon(Pen& p)
{
    p.Begin();
    p.Move(8, 8);
    p.Line(24, 24);
    p.Move(24, 8);
    p.Line(8, 24);
    p.Stroke(kSlate, 3);
}

void UndockIcon(Pen& p)
{
    // A window with its title bar, and an arrow leaving it at the top right.
    p.Begin();
    p.Move(18, 7);
    p.Line(4.5, 7);
    p.Line(4.5, 27.5);
    p.Line(25, 27.5);
    p.Line(25, 14);
    p.Stroke(kSlate, 2);
    p.Begin();
    p.Rect(4.5, 7, 12, 3.5);
    p.Fill(kSlate);
    p.Begin();
    p.Move(14, 18);
    p.Line(24.5, 7.5);
    p.Stroke(kBlue, 2.6);
    ArrowHead(p, 27.5, 4.5, -kPi / 4, 8, 4.6, kBlue);
}

// ---- the logo: a mark and the name in monoline letters

// The mark in a 64-pixel square: a rounded blue tile with a staff and a note.
void Mark(Pen& p)
{
    p.Begin();
    p.Round(2, 2, 60, 60, 13);
    p.Fill(kBlue);
    p.Begin();
    p.Round(2, 2, 60, 30, 13);
    p.Fill(Rgb(255, 255, 255, 0.10));
    p.Begin();
    for (int i = 0; i < 5; ++i) {
        p.Move(11, 18 + i * 7);
        p.Line(53, 18 + i * 7);
    }
    p.Stroke(Rgb(255, 255, 255, 0.45), 1.6);
    // A note head on the lowest space, its stem and flag.
    PGCSaveGState(p.gc());
    PGCTranslateCTM(p.gc(), 27, 42.5);
    PGCRotateCTM(p.gc(), -0.38);
    p.Begin();
    PGCAddEllipseInRect(p.gc(), PRectMake(-6.5, -4.6, 13, 9.2));
    p.Fill(kWhite);
    PGCRestoreGState(p.gc());
    p.Begin();
    p.Move(32.6, 40.5);
    p.Line(32.6, 12);
    p.Stroke(kWhite, 2.6);
    p.Begin();
    p.Move(32.6, 12);
    PGCAddCurveToPoint(p.gc(), 34, 20, 44, 20, 41.5, 31);
    p.Stroke(kWhite, 2.6);
}

// "Duveziz" with its baseline at y and cap height h, starting at x; the
// letters are strokes of the current width. Returns the end x.
double Name(Pen& p, double x, double y, double h)
{
    const double xh = h * 0.7, r = xh / 2;
    const double gap = h * 0.22;
    // D
    p.Move(x, y - h);
    p.Line(x, y);
    p.Line(x + h * 0.3, y);
    p.Arc(x + h * 0.3, y - h / 2, h / 2, kPi / 2, -kPi / 2, false);
    p.Close();
    x += h * 0.8 + gap;
    // u
    p.Move(x, y - xh);
    p.Line(x, y - r);
    p.Arc(x + r, y - r, r, kPi, 0, false);
    p.Move(x + 2 * r, y - xh);
    p.Line(x + 2 * r, y);
    x += 2 * r + gap;
    // v
    p.Move(x, y - xh);
    p.Line(x + r * 0.95, y);
    p.Line(x + r * 1.9, y - xh);
    x += r * 1.9 + gap;
    // e
    p.Move(x, y - r);
    p.Line(x + 2 * r, y - r);
    p.Arc(x + r, y - r, r, 0, -kPi * 1.72, false);
    x += 2 * r + gap;
    // z, i, z
    for (int letter = 0; letter < 3; ++letter) {
        if (letter == 1) {
            p.Move(x, y - xh);
            p.Line(x, y);
            x += gap;
            continue;
        }
        p.Move(x, y - xh);
        p.Line(x + r * 1.7, y - xh);
        p.Line(x, y);
        p.Line(x + r * 1.7, y);
        x += r * 1.7 + gap;
    }
    return x - gap;
}

// The i's dot, apart from the strokes so that it can be filled.
void NameDot(Pen& p, double x, double y, double h, double width)
{
    const double xh = h * 0.7, r = xh / 2, gap = h * 0.22;
    const double ix = x + h * 0.8 + gap + 2 * r + gap + r * 1.9 + gap + 2 * r + gap + r * 1.7 + gap;
    p.Begin();
    p.Circle(ix, y - xh - h * 0.24, width * 0.62);
}

// The maker's logo for a mid-grey background: the mark and the name.
void Logo(Pen& p)
{
    PGCSaveGState(p.gc());
    PGCTranslateCTM(p.gc(), 4, 8);
    Mark(p);
    PGCRestoreGState(p.gc());
    const double stroke = 5.5;
    p.Begin();
    Name(p, 88, 60, 36);
    p.Stroke(kWhite, stroke);
    NameDot(p, 88, 60, 36, stroke);
    p.Fill(kWhite);
}

void ProductImage(Pen& p)
{
    PGCScaleCTM(p.gc(), 2, 2);
    Mark(p);
}

// ---- the empty-window background's QR code: whole modules of 5 pixels with
// the four-module quiet zone readers need

// What the QR code encodes: the phone version has no web address yet to point at.
constexpr char kQRTarget[] = "duveziz:mobile";
static_assert(sizeof kQRTarget - 1 <= kQRCodeVersion2LCapacity, "the QR code's text must fit its version");
constexpr int kQRModule = 5;
constexpr int kQRQuiet = 4;
constexpr int kQRSide = (kQRCodeVersion2Size + 2 * kQRQuiet) * kQRModule;

void QRCodeImage(Pen& p)
{
    p.Begin();
    p.Rect(0, 0, kQRSide, kQRSide);
    p.Fill(kWhite);
    const auto modules = QRCodeEncodeVersion2L(kQRTarget);
    p.Begin();
    for (size_t y = 0; y < modules.size(); ++y)
        for (size_t x = 0; x < modules[y].size(); ++x)
            if (modules[y][x])
                p.Rect((int(x) + kQRQuiet) * kQRModule, (int(y) + kQRQuiet) * kQRModule, kQRModule, kQRModule);
    p.Fill(kSlate);
}

// ---- the status bar's zoom buttons: a magnifier with a minus or a plus,
// 18 pixels; hovered on a pale square, pressed on a darker one

enum class Press { Normal, Hover, Pressed };

void ZoomButton(Pen& p, bool plus, Press press)
{
    if (press != Press::Normal) {
        p.Begin();
        p.Round(0.5, 0.5, 17, 17, 3);
        p.Fill(press == Press::Hover ? Rgb(255, 255, 255, 0.55) : Rgb(120, 130, 140, 0.45));
    }
    const Colour ink = press == Press::Pressed ? Rgb(20, 30, 40) : kSlate;
    p.Begin();
    p.Circle(7.5, 7.5, 4.8);
    p.Stroke(ink, 1.6);
    p.Begin();
    p.Move(11, 11);
    p.Line(15.5, 15.5);
    p.Stroke(ink, 2.4);
    p.Begin();
    p.Move(5.2, 7.5);
    p.Line(9.8, 7.5);
    if (plus) {
        p.Move(7.5, 5.2);
        p.Line(7.5, 9.8);
    }
    p.Stroke(ink, 1.4);
}

// ---- the list

struct Resource {
    int number;
    int width;
    int height;
    void (*draw)(Pen&);
};

const Resource kResources[] = {
    {309, 18, 18, [](Pen& p) { ZoomButton(p, true, Press::Normal); }},
    {310, 18, 18, [](Pen& p) { ZoomButton(p, true, Press::Hover); }},
    {311, 18, 18, [](Pen& p) { ZoomButton(p, true, Press::Pressed); }},
    {312, 18, 18, [](Pen& p) { ZoomButton(p, false, Press::Normal); }},
    {313, 18, 18, [](Pen& p) { ZoomButton(p, false, Press::Hover); }},
    {314, 18, 18, [](Pen& p) { ZoomButton(p, false, Press::Pressed); }},
    {315, 16, 16, [](Pen& p) { HelpMark(p); }},
    {321, 23, 23, [](Pen& p) { Speaker(p, false); }},
    {322, 23, 23, [](Pen& p) { Speaker(p, true); }},
    {379, 16, 16, [](Pen& p) { Chevron(p, false); }},
    {380, 16, 16, [](Pen& p) { Chevron(p, true); }},
    {326, 16, 16, [](Pen& p) { UndoIcon(p, false); }},
    {327, 16, 16, [](Pen& p) { UndoIcon(p, true); }},
    {328, 16, 16, [](Pen& p) { SaveIcon(p); }},
    {329, 16, 16, [](Pen& p) { OpenIcon(p); }},
    {330, 16, 16, [](Pen& p) { NewIcon(p); }},
    {331, 8, 32, [](Pen& p) { TitleBackground(p, false); }},
    {344, 8, 32, [](Pen& p) { TitleBackground(p, true); }},
    {332, 10, 10, [](Pen& p) { Triangle(p, Point::Down, Look::Normal); }},
    {333, 10, 10, [](Pen& p) { Triangle(p, Point::Right, Look::Normal); }},
    // 334 and 337 are the arrow's dimmed looks, loaded with the others.
    {334, 10, 10, [](Pen& p) { Triangle(p, Point::Down, Look::Dim); }},
    {335, 10, 10, [](Pen& p) { Triangle(p, Point::Down, Look::Hover); }},
    {336, 10, 10, [](Pen& p) { Triangle(p, Point::Right, Look::Hover); }},
    {337, 10, 10, [](Pen& p) { Triangle(p, Point::Right, Look::Dim); }},
    {338, 10, 10, [](Pen& p) { MoveArrow(p, true, Look::Normal); }},
    {339, 10, 10, [](Pen& p) { MoveArrow(p, false, Look::Normal); }},
    {340, 10, 10, [](Pen& p) { MoveArrow(p, true, Look::Hover); }},
    {341, 10, 10, [](Pen& p) { MoveArrow(p, false, Look::Hover); }},
    {342, 10, 10, [](Pen& p) { MoveArrow(p, true, Look::Dim); }},
    {343, 10, 10, [](Pen& p) { MoveArrow(p, false, Look::Dim); }},
    {357, 300, 80, [](Pen& p) { Logo(p); }},
    {358, kQRSide, kQRSide, [](Pen& p) { QRCodeImage(p); }},
    {787, 128, 128, [](Pen& p) { ProductImage(p); }},
    // The About page's icon, a 64-point square.
    {300, 64, 64, [](Pen& p) { Mark(p); }},
    {366, 32, 32, [](Pen& p) { KeyTextIcon(p); }},
    {367, 32, 32, [](Pen& p) { KeyWidthIcon(p, Width::Wider); }},
    {368, 32, 32, [](Pen& p) { KeyWidthIcon(p, Width::Narrower); }},
    {369, 32, 32, [](Pen& p) { KeyWidthIcon(p, Width::Default); }},
    {370, 32, 32, [](Pen& p) { OctaveIcon(p, false); }},
    {371, 32, 32, [](Pen& p) { OctaveIcon(p, true); }},
    // The toolbar's Help button.
    {302, 32, 32, [](Pen& p) {
         PGCScaleCTM(p.gc(), 2, 2);
         HelpMark(p);
     }},
    {375, 32, 32, [](Pen& p) {
         PGCScaleCTM(p.gc(), 2, 2);
         HelpMark(p);
     }},
    {373, 32, 32, [](Pen& p) { CloseIcon(p); }},
    {374, 32, 32, [](Pen& p) { UndockIcon(p); }},
};

// Scale 2 draws the same picture into twice the pixels, under the suffix
// "@2x".
bool Write(const Resource& resource, const std::string& folder, int scale = 1)
{
    PGC* gc = PGCCreateBitmapContext(nullptr, resource.width * scale, resource.height * scale, 0);
    if (!gc)
        return false;
    {
        Pen pen(gc, resource.height * scale);
        PGCScaleCTM(gc, scale, scale);
        resource.draw(pen);
    }
    PImage* image = PGCBitmapContextCreateImage(gc);
    PGCRelease(gc);
    if (!image)
        return false;
    const std::string path =
        folder + "/" + std::to_string(resource.number) + (scale == 2 ? "@2x" : "") + ".png";
    const bool written = PImageWritePNGFile(image, path.c_str());
    PImageRelease(image);
    if (!written)
        std::fprintf(stderr, "image-resources: cannot write %s\n", path.c_str());
    return written;
}

// The square icon sets drawn from glyphs: the ribbon's, the tools', the
// playback strip's and the menu's; and the dialogs' button images.
struct IconSet {
    const RibbonIcon* (*list)(int&);
    int side;
};

const IconSet kIconSets[] = {
    {RibbonIcons, kRibbonIconSide},
    {ToolIcons, kRibbonIconSide},
    {PlaybackIcons, kRibbonIconSide},
    {TempoIcons, kRibbonIconSide},
    {PaletteIcons, kRibbonIconSide},
    {PartsIcons, kRibbonIconSide},
    {MenuIcons, kMenuIconSide},
    {DialogIcons, kRibbonIconSide},
    {ScoreSettingsButtons, kRibbonIconSide},
    {ScoreSettingsPictures, kScoreSettingsPictureSide},
    {TranscriberTransportIcons, kRibbonIconSide},
};

void Usage(std::FILE* to)
{
    std::fputs("usage: image-resources RESOURCES_FOLDER   writes RESOURCES_FOLDER/png/<number>.png\n"
               "       image-resources --list             prints the resource numbers\n"
               "       image-resources --help\n",
               to);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        Usage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        Usage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const Resource& r : kResources)
            std::printf("%d\n", r.number);
        int count = 0;
        for (const IconSet& set : kIconSets) {
            const RibbonIcon* icons = set.list(count);
            for (int i = 0; i < count; ++i)
                std::printf("%d\n", icons[i].number);
        }
        const CursorImage* cursors = Cursors(count);
        for (int i = 0; i < count; ++i)
            std::printf("%d\n", cursors[i].number);
        const RibbonIcon* wizard = WizardImages(count);
        for (int i = 0; i < count; ++i)
            std::printf("%d\n", wizard[i].number);
        const SizedImage* transcriber = TranscriberImages(count);
        for (int i = 0; i < count; ++i)
            std::printf("%d\n", transcriber[i].number);
        return 0;
    }
    const std::string folder = std::string(argv[1]) + "/png";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "image-resources: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    // The status bar's zoom buttons and the caption strip's buttons are
    // drawn at both scales too: at scale 2 the bars take the @2x pictures.
    auto bothScales = [](int number) { return (number >= 309 && number <= 314) || (number >= 326 && number <= 330); };
    for (const Resource& r : kResources)
        if (!Write(r, folder) || (bothScales(r.number) && !Write(r, folder, 2)))
            return 1;
    GlyphSetFolder(DUVEZIZ_GLYPH_PATHS_DIR);
    for (const IconSet& set : kIconSets) {
        int count = 0;
        const RibbonIcon* icons = set.list(count);
        for (int i = 0; i < count; ++i) {
            const Resource r{icons[i].number, set.side, set.side, icons[i].draw};
            if (!Write(r, folder) || !Write(r, folder, 2))
                return 1;
            // A glyph it could not read leaves the icon incomplete.
            if (GlyphFailed())
                return 1;
        }
    }
    // The wizard's pictures, one size for both scales: the controls scale
    // them down.
    {
        int count = 0;
        const RibbonIcon* images = WizardImages(count);
        for (int i = 0; i < count; ++i) {
            const Resource r{images[i].number, kWizardImageSide, kWizardImageSide, images[i].draw};
            if (!Write(r, folder) || GlyphFailed())
                return 1;
        }
    }
    // The transcriber's pictures of their own sizes, at both scales.
    {
        int count = 0;
        const SizedImage* images = TranscriberImages(count);
        for (int i = 0; i < count; ++i) {
            const Resource r{images[i].number, images[i].width, images[i].height, images[i].draw};
            if (!Write(r, folder) || !Write(r, folder, 2))
                return 1;
        }
    }
    // The tools' cursors, with their hot spots in cur/.
    if (!WriteCursors(argv[1]))
        return 1;
    return 0;
}
