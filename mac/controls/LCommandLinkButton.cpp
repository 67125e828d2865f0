#include "mac/controls/LCommandLinkButton.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "library/core/LString.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/controls/PButton.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PRunLoop.h"

namespace {

int LCommandLinkRound(float value)
{
    return int(value + 0.5f);
}

void LCommandLinkSetPen(LPaintContext& context, PColor colour)
{
    LGuiPen pen;
    pen.colour = LGuiColorFromPlatform(colour);
    pen.width = 1;
    LPaintSurface::SetPen(context, pen);
}

// A line from the current point towards the corner, then an arc of the
// radius tangent to both legs, ending on the leg towards the next point.
void LCommandLinkArcTo(PGC* gc, PPoint& current, PPoint corner, PPoint next, double radius)
{
    const double ax = current.x - corner.x, ay = current.y - corner.y;
    const double bx = next.x - corner.x, by = next.y - corner.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la <= 0 || lb <= 0 || radius <= 0) {
        PGCAddLineToPoint(gc, corner.x, corner.y);
        current = corner;
        return;
    }
    const double ux = ax / la, uy = ay / la, vx = bx / lb, vy = by / lb;
    const double cosine = std::fmax(-1.0, std::fmin(1.0, ux * vx + uy * vy));
    const double angle = std::acos(cosine);
    if (angle < 1e-9 || M_PI - angle < 1e-9) {
        PGCAddLineToPoint(gc, corner.x, corner.y);
        current = corner;
        return;
    }
    const double t = radius / std::tan(angle / 2);
    const PPoint t1 = PPointMake(corner.x + ux * t, corner.y + uy * t);
    const PPoint t2 = PPointMake(corner.x + vx * t, corner.y + vy * t);
    const double k = 4.0 / 3.0 * std::tan((M_PI - angle) / 4) * radius;
    PGCAddLineToPoint(gc, t1.x, t1.y);
    PGCAddCurveToPoint(gc, t1.x - ux * k, t1.y - uy * k, t2.x - vx * k, t2.y - vy * k, t2.x, t2.y);
    current = t2;
}

} // namespace

// The button.

LCommandLinkButton::~LCommandLinkButton()
{
    m_icon.Release();
}

void LCommandLinkButton::AddCommandLink(LWindow& window, int id, const char* title, const char* note)
{
    PView* root = window.GetRootView();
    if (!root)
        return;
    auto* view = new LCocoaCommandLinkButton(PRectMake(0, 0, 500, 30), id, &window);
    root->AddSubview(view);
    auto* button = new LCommandLinkButton;
    view->SetCmdLinkBtn(button);
    view->Release();
    button->Init(window, id, title, note);
}

void LMacWindow::AddCommandLink(int id, const char* title, const char* note)
{
    LCommandLinkButton::AddCommandLink(*this, id, title, note);
}

void LCommandLinkButton::Init(LWindow& window, int id, const char* title, const char* note)
{
    if (!window.GetControlHandle(id))
        return;
    LStringRemoveAmpersand(m_title, title, sizeof m_title);
    LStringRemoveAmpersand(m_note, note, sizeof m_note);
    LPaintControl::Init(window, id);
}

int LCommandLinkButton::CellX(float factor) const
{
    const LWindow* window = GetParentWindow();
    return window ? LCommandLinkRound(factor * window->GetCharWidthPixels()) : 0;
}

int LCommandLinkButton::CellY(float factor) const
{
    const LWindow* window = GetParentWindow();
    return window ? LCommandLinkRound(factor * window->GetCharHeightPixels()) : 0;
}

void LCommandLinkButton::MeasureTitle(LPaintContext& context, Metrics& metrics) const
{
    float width = 0, height = 0;
    LPaintSurface::MeasureText(context, width, height, m_title, LBoundingBox2T<float>{0, 0, 0, 0},
                               LDrawTextFormat());
    metrics.titleWidth = std::ceil(width);
    const LDrawTextFormat wrapping(kAlignmentXLeft, kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone, false);
    LPaintSurface::MeasureText(context, width, height, m_title,
                               LBoundingBox2T<float>{0, 0, float(int(metrics.titleWidth)), FLT_MAX}, wrapping);
    metrics.titleHeight = std::ceil(height);
}

void LCommandLinkButton::MeasureNote(LPaintContext& context, Metrics& metrics) const
{
    float width = 0, height = 0;
    LPaintSurface::MeasureText(context, width, height, m_note, LBoundingBox2T<float>{0, 0, 0, 0},
                               LDrawTextFormat());
    const int noteWidth = int(std::ceil(width));
    // The note may grow a little beside the title, never past the limit.
    metrics.noteWrapWidth = std::min(noteWidth + CellX(1.5f), CellX(62));
    const LDrawTextFormat wrapping(kAlignmentXLeft, kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone, false);
    LPaintSurface::MeasureText(context, width, height, m_note,
                               LBoundingBox2T<float>{0, 0, float(metrics.noteWrapWidth), FLT_MAX}, wrapping);
    metrics.noteHeight = std::ceil(height);
}

void LCommandLinkButton::MeasureCommandLinkButtonSizePixels(int& width, int& height) const
{
    width = height = 0;
    if (!GetParentWindow())
        return;
    LPaintContext context;
    context.view = GetPaintView();
    Metrics metrics;
    {
        LFontRestoreScope restore(context);
        SetFontSize(context, true);
        MeasureTitle(context, metrics);
    }
    {
        LFontRestoreScope restore(context);
        SetFontSize(context, false);
        MeasureNote(context, metrics);
    }
    width = std::max(metrics.noteWrapWidth, int(metrics.titleWidth)) +
            2 * (CellX(0.25f) + CellX(1.2f) + CellX(1.25f));
    height = int(metrics.titleHeight) + int(metrics.noteHeight) + 3 * CellY(0.59f) + 2 * CellX(0.25f);
}

void LCommandLinkButton::MeasureCommandLinkButtonSizePixels(const LWindow& window, int id, int& width, int& height)
{
    width = height = 0;
    auto* view = dynamic_cast<LCocoaCommandLinkButton*>(window.GetControlHandle(id));
    if (view && view->GetCmdLinkBtn())
        view->GetCmdLinkBtn()->MeasureCommandLinkButtonSizePixels(width, height);
}

void LMacWindow::MeasureCommandLinkButtonSizePixels(int id, int& width, int& height) const
{
    LCommandLinkButton::MeasureCommandLinkButtonSizePixels(*this, id, width, height);
}

void LCommandLinkButton::Paint(LPaintContext& context)
{
    if (!GetParentWindow() || !context.graphicsContext)
        return;
    PGC* gc = context.graphicsContext;
    const int w = GetWidth(), h = GetHeight();
    const int m = CellX(0.25f), n = CellX(1.25f), d = CellX(1.2f), v = CellY(0.59f), p = CellX(1.5f);

    if (m_hover)
        LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiGrey8(m_pressed ? 200 : 225)), float(m),
                                float(m), float(w - 2 * m), float(h - 2 * m));

    LCommandLinkSetPen(context, m_hover || m_pressed ? PColorWindowFrame() : PColorLightGray());
    {
        const double right = w - 1.5, bottom = h - 1.5, midX = (w - 1) / 2.0, midY = (h - 1) / 2.0;
        PPoint current = PPointMake(0.5, midY);
        PGCBeginPath(gc);
        PGCMoveToPoint(gc, current.x, current.y);
        LCommandLinkArcTo(gc, current, PPointMake(0.5, 0.5), PPointMake(midX, 0.5), m);
        LCommandLinkArcTo(gc, current, PPointMake(right, 0.5), PPointMake(right, midY), m);
        LCommandLinkArcTo(gc, current, PPointMake(right, bottom), PPointMake(midX, bottom), m);
        LCommandLinkArcTo(gc, current, PPointMake(0.5, bottom), PPointMake(0.5, midY), m);
        PGCClosePath(gc);
        PGCStrokePath(gc);
    }

    LCommandLinkSetPen(context, PColorControlText());
    Metrics metrics;
    const int y0 = m + v;
    const int x1 = m + 2 * n + d;
    {
        LFontRestoreScope restore(context);
        SetFontSize(context, true);
        MeasureTitle(context, metrics);
        LPaintSurface::FillEllipse(context, float(m + n), float(y0 + (int(metrics.titleHeight) - d) / 2), float(d),
                                   float(d), LGuiSolidBrush(LGuiGrey8(64)));
        LPaintSurface::_DrawText(context, m_title, float(x1), float(y0), 2147483648.0f, 2147483648.0f,
                                 kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, true);
    }
    if (m_hover || m_pressed) {
        const int underline = y0 + int(metrics.titleHeight);
        LPaintSurface::DrawLine(context, x1, underline, x1 + int(metrics.titleWidth), underline);
    }
    {
        LFontRestoreScope restore(context);
        SetFontSize(context, false);
        MeasureNote(context, metrics);
        LPaintSurface::_DrawText(context, m_note, float(x1 + p), float(y0 + int(metrics.titleHeight) + v),
                                 float(metrics.noteWrapWidth), float(int(metrics.noteHeight)), kAlignmentXLeft,
                                 kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone, true);
    }
}

void LCommandLinkButton::Redisplay()
{
    if (GetParentWindow())
        Update();
}

void LCommandLinkButton::EvMouseIn()
{
    m_hover = true;
    Redisplay();
}

void LCommandLinkButton::EvMouseOut()
{
    // Leaving the control cancels a press.
    if (m_hover || m_pressed)
        m_hover = m_pressed = false;
    Redisplay();
}

void LCommandLinkButton::EvLButtonDown(int, int)
{
    m_pressed = true;
    Redisplay();
}

void LCommandLinkButton::EvLButtonUp(int x, int y)
{
    // While the button is held the view hears of leaving only after the
    // release: a release outside is the cancelled press.
    const bool inside = x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight();
    if (m_pressed && inside) {
        LWindow* window = GetParentWindow();
        PView* view = GetView();
        if (window && view)
            window->PostCommand(int(view->GetTag()));
    }
    m_pressed = false;
    Redisplay();
}

// The view.

LCocoaCommandLinkButton::LCocoaCommandLinkButton(PRect rect, int cid, LMacWindow* window)
    : LCocoaPaintControlImpl(rect, cid, window)
{
}

LCocoaCommandLinkButton::~LCocoaCommandLinkButton()
{
    LCommandLinkButton* button = m_cmdLinkBtn;
    m_cmdLinkBtn = nullptr;
    delete button;
}

void LCocoaCommandLinkButton::SetCmdLinkBtn(LCommandLinkButton* button)
{
    if (button == m_cmdLinkBtn)
        return;
    delete m_cmdLinkBtn;
    m_cmdLinkBtn = button;
}

bool LCocoaCommandLinkButton::PerformKeyEquivalent(PEvent* event)
{
    if (!m_default || !event || !IsEnabled() || IsHiddenOrHasHiddenAncestor() || !m_cmdLinkBtn)
        return false;
    const uint64_t held = event->GetModifierFlags() &
                          (PEventModifierFlagCommand | PEventModifierFlagOption | PEventModifierFlagControl);
    const char* characters = event->GetCharacters();
    if (held || !characters || std::strcmp(characters, "\r") != 0)
        return false;
    LWindow* window = m_cmdLinkBtn->GetParentWindow();
    if (!window)
        return false;
    window->PostCommand(int(GetTag()));
    return true;
}
