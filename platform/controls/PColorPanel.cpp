/*
 * Shows one shared floating colour picker and keeps its colour as hue, saturation and brightness.
 * The content view turns presses and drags into calls of the panel's User methods, while typed
 * keys reach the panel's KeyDown. Both paths end in Redisplay, which remembers the colour for a
 * later panel and asks the view to draw again from the panel's state. Red, green and blue are
 * derived from that state when needed, so a typed component makes a round trip through RGB and
 * back.
 */
#include "platform/controls/PColorPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PBackend.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PRunLoop.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PView.h"

namespace {

constexpr unsigned kKeyReturn = 36;
constexpr unsigned kKeyTab = 48;
constexpr unsigned kKeyBackspace = 51;
constexpr unsigned kKeyEnter = 76;

// The negated test also sends NaN to 0, which a plain v <= 0 would let through.
double PColorPanelClamp(double v)
{
    if (!(v > 0))
        return 0;
    return v > 1 ? 1 : v;
}

// Rounds to the nearest byte instead of cutting: 0.5 * 255 = 127.5 gives 128.
int PColorPanelByte(double v)
{
    return static_cast<int>(std::lround(PColorPanelClamp(v) * 255));
}

// The right and bottom edges lie outside, so rectangles that touch never both claim a point.
bool PColorPanelInside(PRect r, PPoint p)
{
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width &&
           p.y < r.origin.y + r.size.height;
}

void PColorPanelDrawText(PGC* gc, const char* text, PRect rect, bool centred)
{
    PFont* font = PFontCreateSystemFont(11);
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, text, std::strlen(text));
    PTextLayoutSetFont(layout, font);
    PTextLayoutSetForegroundColor(layout, PColor{0, 0, 0, 1});
    PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
    // The measured size centres the line; floor keeps its origin at whole offsets from the
    // rectangle. A 13 high line in a 16 high rectangle starts 1 down, not 1.5.
    const PSize size = PTextMeasureLine(font, text, std::strlen(text));
    const double x = centred ? rect.origin.x + std::floor((rect.size.width - size.width) * 0.5) : rect.origin.x;
    PTextLayoutDraw(layout, gc, PPointMake(x, rect.origin.y + std::floor((rect.size.height - size.height) * 0.5)));
    PTextLayoutRelease(layout);
    PFontRelease(font);
}

// The content view: draws the parts and turns presses and drags into the
// panel's user entry points.
class PColorPanelView : public PView {
public:
    explicit PColorPanelView(PColorPanel* panel)
        : PView(PRectMake(0, 0, PColorPanel::kWidth, PColorPanel::kHeight)), m_panel(panel)
    {
    }

    void DrawRect(PGC* gc, PRect) override;
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override { m_dragging = 0; }

protected:
    ~PColorPanelView() override { PImageRelease(m_hueSaturation); }

private:
    void Track(PEvent* event);
    PImage* HueSaturationImage();

    PColorPanel* m_panel; // not retained: the panel owns the view
    PImage* m_hueSaturation = nullptr;
    int m_dragging = 0; // 1 the hue and saturation area, 2 the brightness bar
};

// Fills one row: hue runs from 0 at the left pixel to 1 at the right one, at full brightness. The
// context points to the image height, from which the row number gets its saturation.
void PColorPanelRowWriter(void* context, int y, uint32_t* row, int width)
{
    const int height = *static_cast<const int*>(context);
    // Drawn upright in a flipped view, the image's first row lies at the
    // bottom: saturation 0 there.
    const double saturation = height > 1 ? double(y) / (height - 1) : 1;
    for (int x = 0; x < width; ++x) {
        const PColor c = PColorFromHSV(width > 1 ? double(x) / (width - 1) : 0, saturation, 1);
        // Alpha takes the top byte and is always full, then red, green and blue: hue 0 at
        // saturation 1 gives 0xFFFF0000.
        row[x] = 0xFF000000u | (uint32_t(PColorPanelByte(c.red)) << 16) | (uint32_t(PColorPanelByte(c.green)) << 8) |
                 uint32_t(PColorPanelByte(c.blue));
    }
}

// Built on the first draw and kept for the life of the view, since the picture does not depend on
// the chosen colour. The context is the address of a local, so it must not be used after the
// create call returns.
PImage* PColorPanelView::HueSaturationImage()
{
    if (!m_hueSaturation) {
        const PRect r = PColorPanel::GetHueSaturationRect();
        int height = int(r.size.height);
        m_hueSaturation = PImageCreateWithRowWriter(int(r.size.width), height, &PColorPanelRowWriter, &height);
    }
    return m_hueSaturation;
}

void PColorPanelView::DrawRect(PGC* gc, PRect)
{
    PGCSetFillColor(gc, 0.93, 0.93, 0.93, 1);
    PGCFillRect(gc, GetBounds());

    const PRect hs = PColorPanel::GetHueSaturationRect();
    PGCDrawImage(gc, hs, HueSaturationImage());
    PGCSetStrokeColor(gc, 0.5, 0.5, 0.5, 1);
    PGCSetLineWidth(gc, 1);
    // The half-unit offset puts a line of width 1 on the pixels just around the area rather than
    // across two rows of them.
    PGCStrokeRect(gc, PRectMake(hs.origin.x - 0.5, hs.origin.y - 0.5, hs.size.width + 1, hs.size.height + 1));
    // The picked point: a small ring.
    const double px = hs.origin.x + m_panel->GetHue() * (hs.size.width - 1);
    // Saturation grows upwards while y grows downwards, hence 1 minus. Track inverts this same
    // mapping, size minus 1 included, so the two must change together or the ring will drift from
    // the pointer.
    const double py = hs.origin.y + (1 - m_panel->GetSaturation()) * (hs.size.height - 1);
    PGCSetStrokeColor(gc, 0, 0, 0, 1);
    PGCBeginPath(gc);
    PGCAddEllipseInRect(gc, PRectMake(px - 4, py - 4, 8, 8));
    PGCStrokePath(gc);

    // The brightness bar from black to the full colour, in steps.
    const PRect bar = PColorPanel::GetBrightnessRect();
    const int steps = int(bar.size.width);
    for (int i = 0; i < steps; ++i) {
        const PColor c = PColorFromHSV(m_panel->GetHue(), m_panel->GetSaturation(), steps > 1 ? double(i) / (steps - 1) : 1);
        PGCSetFillColor(gc, c.red, c.green, c.blue, 1);
        PGCFillRect(gc, PRectMake(bar.origin.x + i, bar.origin.y, 1, bar.size.height));
    }
    PGCSetStrokeColor(gc, 0.5, 0.5, 0.5, 1);
    PGCStrokeRect(gc, PRectMake(bar.origin.x - 0.5, bar.origin.y - 0.5, bar.size.width + 1, bar.size.height + 1));
    const double mx = bar.origin.x + m_panel->GetBrightness() * (bar.size.width - 1);
    PGCSetFillColor(gc, 1, 1, 1, 1);
    // The white marker with a dark outline stays visible at both the black and the bright end of
    // the bar.
    PGCFillRect(gc, PRectMake(mx - 2, bar.origin.y - 2, 4, bar.size.height + 4));
    PGCSetStrokeColor(gc, 0, 0, 0, 1);
    PGCStrokeRect(gc, PRectMake(mx - 2.5, bar.origin.y - 2.5, 5, bar.size.height + 5));

    const PRect swatch = PColorPanel::GetSwatchRect();
    const PColor colour = m_panel->GetColor();
    PGCSetFillColor(gc, colour.red, colour.green, colour.blue, 1);
    PGCFillRect(gc, swatch);
    PGCSetStrokeColor(gc, 0.5, 0.5, 0.5, 1);
    PGCStrokeRect(gc, PRectMake(swatch.origin.x - 0.5, swatch.origin.y - 0.5, swatch.size.width + 1,
                                swatch.size.height + 1));

    static const char* const kNames[] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        const PRect f = PColorPanel::GetFieldRect(i);
        PColorPanelDrawText(gc, kNames[i], PRectMake(f.origin.x, f.origin.y - 18, f.size.width, 16), true);
        PGCSetFillColor(gc, 1, 1, 1, 1);
        PGCFillRect(gc, f);
        const bool edited = m_panel->GetEditedField() == i;
        if (edited)
            PGCSetStrokeColor(gc, 0.2, 0.45, 0.85, 1);
        else
            PGCSetStrokeColor(gc, 0.6, 0.6, 0.6, 1);
        PGCSetLineWidth(gc, edited ? 2 : 1);
        PGCStrokeRect(gc, PRectMake(f.origin.x + 0.5, f.origin.y + 0.5, f.size.width - 1, f.size.height - 1));
        PGCSetLineWidth(gc, 1);
        PColorPanelDrawText(gc, m_panel->GetFieldText(i), PRectMake(f.origin.x + 5, f.origin.y, f.size.width - 10, f.size.height),
                            false);
    }
}

// Maps the pointer to the part where the press began, even after it has left that part. Values
// beyond 0 to 1 are passed on as they are, and the panel clamps them, so a drag past an edge holds
// the end value.
void PColorPanelView::Track(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse)
        return;
    const PPoint p = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    if (m_dragging == 1) {
        const PRect r = PColorPanel::GetHueSaturationRect();
        m_panel->UserPickedHueSaturation((p.x - r.origin.x) / (r.size.width - 1),
                                         1 - (p.y - r.origin.y) / (r.size.height - 1));
    } else if (m_dragging == 2) {
        const PRect r = PColorPanel::GetBrightnessRect();
        m_panel->UserSetBrightness((p.x - r.origin.x) / (r.size.width - 1));
    }
}

void PColorPanelView::MouseDown(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse)
        return;
    const PPoint p = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    // Cleared first, so a press on a field, which returns early, leaves nothing for later drags to
    // move.
    m_dragging = 0;
    for (int i = 0; i < 3; ++i) {
        if (PColorPanelInside(PColorPanel::GetFieldRect(i), p)) {
            m_panel->UserBeginEditing(i);
            return;
        }
    }
    // Typed digits are applied before the pick. In the other order they would overwrite one
    // component of the colour just picked.
    m_panel->UserEndEditing();
    if (PColorPanelInside(PColorPanel::GetHueSaturationRect(), p))
        m_dragging = 1;
    else if (PColorPanelInside(PColorPanel::GetBrightnessRect(), p))
        m_dragging = 2;
    Track(event);
}

void PColorPanelView::MouseDragged(PEvent* event)
{
    Track(event);
}

PColorPanel* PColorPanelShared = nullptr; // one reference
PColor PColorPanelLastColour{1, 1, 1, 1};

} // namespace

// Splits the hue circle into six sectors, in each of which one component stays at v, one at p, and
// the third moves along q (falling) or t (rising). Hue 0.5 with full saturation and value gives h
// = 3, sector 3, f = 0, p = 0, q = 1: cyan {0, 1, 1}.
PColor PColorFromHSV(double hue, double saturation, double value)
{
    const double h = PColorPanelClamp(hue) * 6;
    const double s = PColorPanelClamp(saturation);
    const double v = PColorPanelClamp(value);
    // Hue 1 gives h = 6, which belongs to no sector. Held at 5 with f = 1, it makes q equal p and
    // so yields the same red as hue 0.
    const int sector = std::min(5, int(h));
    const double f = h - sector;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0:
        return PColor{v, t, p, 1};
    case 1:
        return PColor{q, v, p, 1};
    case 2:
        return PColor{p, v, t, 1};
    case 3:
        return PColor{p, q, v, 1};
    case 4:
        return PColor{t, p, v, 1};
    default:
        return PColor{v, p, q, 1};
    }
}

// The inverse of PColorFromHSV; alpha is dropped and a null output is skipped. Greys have no hue
// and report 0, and black also reports saturation 0, which avoids dividing by zero.
void PColorToHSV(PColor colour, double* hue, double* saturation, double* value)
{
    const double r = PColorPanelClamp(colour.red), g = PColorPanelClamp(colour.green), b = PColorPanelClamp(colour.blue);
    const double max = std::max(r, std::max(g, b)), min = std::min(r, std::min(g, b));
    const double d = max - min;
    double h = 0;
    if (d > 0) {
        if (max == r)
            h = (g - b) / d;
        else if (max == g)
            h = 2 + (b - r) / d;
        else
            h = 4 + (r - g) / d;
        h /= 6;
        // Reds leaning to blue come out negative and wrap round: {1, 0, 0.5} gives -0.5 / 6 =
        // -0.083, then 0.917.
        if (h < 0)
            h += 1;
    }
    if (hue)
        *hue = h;
    if (saturation)
        *saturation = max > 0 ? d / max : 0;
    if (value)
        *value = max;
}

PColorPanel::PColorPanel()
    : PWindow(PRectMake(200, 300, kWidth, kHeight), PWindowStyleTitled | PWindowStyleClosable | PWindowStyleUtility,
              true)
{
    SetTitle("Colors");
    SetLevel(PWindowLevelFloating);
    auto* view = new PColorPanelView(this);
    SetContentView(view);
    // Drops the creating reference, leaving the window to hold the view.
    view->Release();
    SetColor(PColorPanelLastColour);
}

// A closed panel, or one made under another backend, is replaced by a new one, which starts from
// the last colour. The caller gets no reference of its own.
PColorPanel* PColorPanel::GetShared()
{
    if (PColorPanelShared && (PColorPanelShared->IsClosed() || PColorPanelShared->GetBackend() != PBackendGetCurrent()))
        ReleaseShared();
    if (!PColorPanelShared)
        PColorPanelShared = new PColorPanel;
    return PColorPanelShared;
}

void PColorPanel::ReleaseShared()
{
    PColorPanel* panel = PColorPanelShared;
    // Cleared before Close, so that code run by the closing cannot reach this panel through the
    // shared pointer.
    PColorPanelShared = nullptr;
    if (!panel)
        return;
    if (!panel->IsClosed())
        panel->Close();
    panel->Release();
}

PColor PColorPanel::GetColor() const
{
    return PColorFromHSV(m_hue, m_saturation, m_brightness);
}

// Replaces the whole colour and drops unfinished typing without applying it. Unlike SetFromRGB, a
// grey here resets the hue to 0.
void PColorPanel::SetColor(PColor colour)
{
    PColorToHSV(colour, &m_hue, &m_saturation, &m_brightness);
    m_editedField = -1;
    m_typed.clear();
    Redisplay();
}

void PColorPanel::SetFromRGB(double red, double green, double blue)
{
    // A grey keeps the hue picked before.
    double hue = 0;
    // Hue goes to a local because a grey reports 0; written straight to the member, it would make
    // the ring jump to the left edge.
    PColorToHSV(PColor{red, green, blue, 1}, &hue, &m_saturation, &m_brightness);
    if (m_saturation > 0)
        m_hue = hue;
    Redisplay();
}

void PColorPanel::Redisplay()
{
    PColorPanelLastColour = GetColor();
    if (PView* view = GetContentView())
        view->SetNeedsDisplay();
}

void PColorPanel::UserPickedHueSaturation(double hue, double saturation)
{
    m_hue = PColorPanelClamp(hue);
    m_saturation = PColorPanelClamp(saturation);
    Redisplay();
}

void PColorPanel::UserSetBrightness(double brightness)
{
    m_brightness = PColorPanelClamp(brightness);
    Redisplay();
}

void PColorPanel::UserSetComponent(int field, int value)
{
    if (field < 0 || field > 2)
        return;
    const PColor c = GetColor();
    // Works in bytes, the values the fields show, so the two other components keep their displayed
    // numbers. Typing 300 for green over 51, 102, 153 gives 51, 255, 153.
    double rgb[3] = {double(PColorPanelByte(c.red)), double(PColorPanelByte(c.green)),
                     double(PColorPanelByte(c.blue))};
    rgb[field] = std::clamp(value, 0, 255);
    SetFromRGB(rgb[0] / 255, rgb[1] / 255, rgb[2] / 255);
}

void PColorPanel::UserBeginEditing(int field)
{
    // Applies what was typed in the previous field first; an index outside 0 to 2 therefore just
    // ends editing.
    UserEndEditing();
    if (field < 0 || field > 2)
        return;
    m_editedField = field;
    m_typed.clear();
    Redisplay();
}

void PColorPanel::UserEndEditing()
{
    const int field = m_editedField;
    if (field < 0)
        return;
    m_editedField = -1;
    // With nothing typed the colour stays untouched; atoi would otherwise turn the empty text into
    // 0.
    if (!m_typed.empty())
        UserSetComponent(field, std::atoi(m_typed.c_str()));
    m_typed.clear();
    Redisplay();
}

// An edited field shows its digits once there are some, and until then the current component. The
// pointer belongs to the panel and may go stale at the next call or key, so use it at once.
const char* PColorPanel::GetFieldText(int field) const
{
    if (field == m_editedField && !m_typed.empty())
        return m_typed.c_str();
    if (field < 0 || field > 2)
        return "";
    const PColor c = GetColor();
    const double v = field == 0 ? c.red : field == 1 ? c.green : c.blue;
    char text[8];
    std::snprintf(text, sizeof text, "%d", PColorPanelByte(v));
    m_fieldText = text;
    return m_fieldText.c_str();
}

bool PColorPanel::KeyDown(PEvent* event)
{
    if (!event)
        return false;
    const unsigned code = event->GetKeyCode();
    // With no field in edit only Tab is taken, and it opens the red field; other keys go to the
    // window.
    if (m_editedField < 0) {
        if (code != kKeyTab)
            return PWindow::KeyDown(event);
        UserBeginEditing(0);
        return true;
    }
    if (code == kKeyTab) {
        // Wraps from blue back to red: (2 + 1) % 3 = 0. UserBeginEditing applies the digits of the
        // field being left.
        const int next = (m_editedField + 1) % 3;
        UserBeginEditing(next);
        return true;
    }
    if (code == kKeyReturn || code == kKeyEnter) {
        UserEndEditing();
        return true;
    }
    if (code == kKeyBackspace) {
        // Once the last digit is gone the field shows the current component again, and ending the
        // edit then changes nothing.
        if (!m_typed.empty())
            m_typed.pop_back();
        Redisplay();
        return true;
    }
    const char* chars = event->GetCharacters();
    // Accepts exactly one digit character. A fourth digit is swallowed without effect, while other
    // characters fall through to the window.
    if (chars && chars[0] >= '0' && chars[0] <= '9' && chars[1] == 0) {
        // Three digits at most: a value of 0 to 255 once cut.
        if (m_typed.size() < 3)
            m_typed += chars[0];
        Redisplay();
        return true;
    }
    return PWindow::KeyDown(event);
}
