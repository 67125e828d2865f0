#include "app/editor/MVMidiInputCaret.h"

#include <cmath>

#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintSurface.h"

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
    // The old line is repainted away before the caret moves on.
    if (!bHidden) {
        bHidden = true;
        Notify();
    }
    fX = x;
    fY = y;
    fHeight = height;
    // A whole hidden phase from the move on.
    if (!bStopped)
        timerBlink.Install(kBlinkSeconds);
}

void MVMidiInputCaret::tmntfTimer()
{
    if (pWindow && !pWindow->IsWindowValid()) {
        bHidden = false;
        bStopped = true;
        return;
    }
    bHidden = !bHidden;
    Notify();
    timerBlink.Install(kBlinkSeconds);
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
