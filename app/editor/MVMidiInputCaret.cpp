#include "app/editor/MVMidiInputCaret.h"

#include <cmath>

#include "mac/LMacWindow.h"
#include "mac/LPaintSurface.h"

namespace {

float MVCaretZoom(const LMatrix<float>& transform)
{
    return std::hypot(transform.m[0], transform.m[1]);
}

} // namespace

bool MVMidiInputCaret::CanNotify() const
{
    return pWindow && nMessage >= 0 && pWindow->IsWindowValid();
}

void MVMidiInputCaret::Notify() const
{
    // Id -1 would reach the window as a command.
    if (CanNotify())
        LMacWindow::SendInterWinMessage(pWindow->GetRootView(), nMessage, 0, 0);
}

void MVMidiInputCaret::Move(float x, float y, float height)
{
    fX = x;
    fY = y;
    fHeight = height;
    bHidden = false;
    if (!CanNotify())
        return;
    // A caret that just moved stays in sight for a whole phase.
    timerBlink.Install(kBlinkSeconds);
    if (!bMoved) {
        bMoved = true;
        Notify();
    }
}

void MVMidiInputCaret::tmntfTimer()
{
    if (!CanNotify()) {
        bHidden = false;
        return;
    }
    bHidden = !bHidden;
    timerBlink.Install(kBlinkSeconds);
    Notify();
}

LBoundingBox2T<int> MVMidiInputCaret::GetDeviceBounds(const LMatrix<float>& transform) const
{
    const LPointTemplate<float> top = transform.TransformPoint(fX, fY);
    const LPointTemplate<float> bottom = transform.TransformPoint(fX, fY + fHeight);
    const float pad = 2.0f;
    return LBoundingBox2T<int>{static_cast<int>(std::floor(std::fmin(top.x, bottom.x) - pad)),
                               static_cast<int>(std::floor(std::fmin(top.y, bottom.y) - pad)),
                               static_cast<int>(std::ceil(std::fmax(top.x, bottom.x) + pad)),
                               static_cast<int>(std::ceil(std::fmax(top.y, bottom.y) + pad))};
}

void MVMidiInputCaret::Draw(LPaintContext& context, const LMatrix<float>& transform) const
{
    if (bHidden)
        return;
    LPaintSurface::TransformReset(context);
    const LPointTemplate<float> top = transform.TransformPoint(fX, fY);
    const LPointTemplate<float> bottom = transform.TransformPoint(fX, fY + fHeight);
    // A view without scale shows no caret rather than an endless line.
    if (!(MVCaretZoom(transform) > 0))
        return;
    // Two device pixels at every zoom: a width that shrank with the zoom
    // would leave the caret a fraction of a pixel when zoomed in.
    LPaintSurface::DrawLine(context, top, bottom, brush, kLineWidth, nullptr);
}
