/*
 * Turns what happens to a platform view into Ev calls on a paint control that the view does not
 * own. Frame changes, the end of a live resize and drawing during one all lead to
 * UpdatePaintControlSize, which converts points to pixels. The control may be null, so each
 * forwarding method tests the pointer before using it. Layer pictures take a separate path:
 * UpdateLayerWithImage stores one, and UpdateLayer announces it for display.
 */
#include "mac/controls/LCocoaPaintControlImpl.h"

#include "mac/controls/LControls.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LPaintControl.h"
#include "mac/controls/LScrollView.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PWindow.h"

LCocoaPaintControlImpl::LCocoaPaintControlImpl(PRect rect, int cid, LMacWindow* window)
    : LCocoaViewBase(rect, window)
{
    SetTag(cid);
}

LCocoaPaintControlImpl::~LCocoaPaintControlImpl()
{
    // The picture is the one reference held here. The control is merely forgotten, since it was
    // never retained.
    if (m_layerImage)
        PImageRelease(m_layerImage);
    m_paintControl = nullptr;
}

void LCocoaPaintControlImpl::FrameDidChange()
{
    LCocoaViewBase::FrameDidChange();
    UpdatePaintControlSize();
}

void LCocoaPaintControlImpl::ViewDidEndLiveResize()
{
    UpdatePaintControlSize();
}

// Tells the control about its size only when the pixel size differs, so repeated calls, as from
// DrawRect during a live resize, cost little.
void LCocoaPaintControlImpl::UpdatePaintControlSize()
{
    LMacWindow* window = GetLlibWindow();
    if (!window || !m_paintControl)
        return;
    // A document view measures as the scroll view around it: the control
    // is as large as what shows.
    PSize points = GetFrame().size;
    if (PScrollView* scroll = PViewGetEnclosingScrollView(this))
        if (scroll->GetDocumentView() == this)
            points = scroll->GetFrame().size;
    const double scale = LPaintControlSaneScale(LMacWindow::GetBackingScaleFactor(window->GetRootView()));
    // Adding 0.5 before truncating rounds to the nearest pixel: 33.3 points at scale 2 give 66.6,
    // then 67.1, so 67.
    const int width = LPaintTruncate(points.width * scale + 0.5);
    const int height = LPaintTruncate(points.height * scale + 0.5);
    if (width == m_paintControl->GetWidth() && height == m_paintControl->GetHeight())
        return;
    // The size is set before EvSize so that the handler already finds the new dimensions on the
    // control.
    m_paintControl->SetPixelSize(width, height);
    m_paintControl->EvSize();
}

void LCocoaPaintControlImpl::ResetCursorRects()
{
    // Old rectangles go first, so a view that has lost its stored cursor ends up with none.
    DiscardCursorRects();
    if (PObject* cursor = GetAssociatedObject(kDefaultCursorKey))
        AddCursorRect(GetBounds(), cursor);
}

void LCocoaPaintControlImpl::ViewDidHide()
{
    if (m_paintControl)
        m_paintControl->EvShow(false);
}

void LCocoaPaintControlImpl::ViewDidUnhide()
{
    if (m_paintControl)
        m_paintControl->EvShow(true);
}

namespace {
// A null window counts as not ready, which lets callers pass GetLlibWindow() unchecked.
bool LCocoaPaintControlWindowReady(const LMacWindow* window)
{
    return window && window->IsWindowValid();
}
} // namespace

bool LCocoaPaintControlImpl::BecomeFirstResponder()
{
    // The base class decides about focus. The control hears of it only after acceptance and cannot
    // change the answer.
    const bool accepted = LCocoaViewBase::BecomeFirstResponder();
    if (accepted && LCocoaPaintControlWindowReady(GetLlibWindow()) && m_paintControl)
        m_paintControl->EvFocusSet();
    return accepted;
}

bool LCocoaPaintControlImpl::ResignFirstResponder()
{
    const bool accepted = LCocoaViewBase::ResignFirstResponder();
    if (accepted && LCocoaPaintControlWindowReady(GetLlibWindow()) && m_paintControl)
        m_paintControl->EvFocusLost();
    return accepted;
}

void LCocoaPaintControlImpl::DrawRect(PGC* gc, PRect dirty)
{
    const PRect visible = GetVisibleRect();
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones.
    if (!(visible.size.width > 0) || !(visible.size.height > 0))
        return;
    // Windows draw nothing of themselves before they are set up or while
    // they go away.
    const LMacWindow* window = GetLlibWindow();
    if (!LCocoaPaintControlWindowReady(window) || !window->IsInitialised())
        return;
    // The background is filled before the control is looked at, so an opaque view without a
    // control still covers its bounds.
    if (IsOpaque()) {
        double rgba[4] = {PWindowDefaultBackground[0], PWindowDefaultBackground[1],
                          PWindowDefaultBackground[2], PWindowDefaultBackground[3]};
        PGCSetFillColor(gc, rgba[0], rgba[1], rgba[2], rgba[3]);
        PGCFillRect(gc, GetBounds());
    }
    if (!m_paintControl)
        return;
    // Brings the pixel size up to date before painting, so the control does not paint a frame for
    // the previous size.
    if (InLiveResize())
        UpdatePaintControlSize();
    m_paintControl->EvPaint(gc, dirty);
}

bool LCocoaPaintControlImpl::UpdateLayer()
{
    if (!WantsUpdateLayer())
        return false;
    Changed(PViewChangeDisplay);
    return true;
}

void LCocoaPaintControlImpl::UpdateLayerWithImage(PImage* image, int width, int height, int alpha)
{
    (void)width;
    (void)height;
    // Images are compared by address: passing the same one again returns here, before alpha is
    // read.
    if (!GetWantsLayer() || !image || image == m_layerSource)
        return;
    // Pictures are immutable: the copy is another reference.
    PImage* copy = PImageRetain(image);
    if (m_layerImage)
        PImageRelease(m_layerImage);
    m_layerImage = copy;
    m_layerSource = image;
    // Alpha is clamped to 0..255 before scaling: -5 gives 0, 128 gives about 0.502 and 300 gives
    // 1.
    if (alpha < 0)
        alpha = 0;
    if (alpha > 255)
        alpha = 255;
    m_layerOpacity = alpha / 255.0;
    // With opacity off, DrawRect no longer fills the background.
    SetOpaque(false);
    SetNeedsDisplay(true);
}

bool LCocoaPaintControlImpl::HandleKeyDown(PEvent* event)
{
    // Modifier changes take the key handler's road.
    if (!event || event->GetType() != PEventType::KeyDown)
        return LCocoaViewBase::HandleKeyDown(event);
    if (!m_paintControl || !IsEnabled())
        return false;
    const LKey key = LKeyFromRawKeyEvent(event);
    auto* keyEvent = dynamic_cast<PKeyEvent*>(event);
    // A held key ends here whatever EvKeyRepeat answers; it reaches neither the input method nor
    // EvChar.
    if (keyEvent && keyEvent->IsARepeat())
        return m_paintControl->EvKeyRepeat(key);
    // While the window types text, the input method sees the key first, so
    // that dead keys and compositions reach the text (the content view of
    // the platform window holds the key handler, for an embedded window
    // too).
    PWindow* platformWindow = GetWindow();
    auto* content = platformWindow ? dynamic_cast<LCocoaViewBase*>(platformWindow->GetContentView()) : nullptr;
    if (LKeyHandler* handler = content ? content->GetKeyHandler() : nullptr) {
        // KeyDown is shared by the whole handler class, and is set before the offer so that code
        // running inside it can read the current key.
        LKeyHandler::KeyDown = key;
        LStringLongTemplate<char> committed;
        if (handler->OfferKeyToInputMethod(event, committed))
            return true;
    }
    if (m_paintControl->EvKeyDown(key))
        return true;
    // Declined Command combinations are reported as unhandled instead of being typed as text.
    if (key.GetValue() & kLKeyCommand)
        return false;
    // The buffer starts zeroed and has room for one UTF-8 character, at most four bytes, plus its
    // terminator. An empty result means the key has no text, and EvChar is not called.
    char text[8] = {};
    key.GetCharUTF8(text);
    return text[0] && m_paintControl->EvChar(text);
}

bool LCocoaPaintControlImpl::HandleKeyUp(PEvent* event)
{
    // Releases skip the input method and go straight to the control, under the same enabled check
    // as presses.
    if (!event || !m_paintControl || !IsEnabled())
        return false;
    return m_paintControl->EvKeyUp(LKeyFromRawKeyEvent(event));
}
