#pragma once

#include "mac/windows/LMacWindowManager.h"

class LPaintControl;
class PGC;
class PImage;

// The platform view of a paint control. It tracks the control's pixel
// size, forwards visibility and focus, and draws by handing the paint
// request to the control.
class LCocoaPaintControlImpl : public LCocoaViewBase {
public:
    LCocoaPaintControlImpl(PRect rect, int cid, LMacWindow* window);

    LPaintControl* GetPaintControl() const { return m_paintControl; }
    void SetPaintControl(LPaintControl* control) { m_paintControl = control; }
    bool GetIgnoresMouseEvents() const { return m_ignoresMouseEvents; }
    void SetIgnoresMouseEvents(bool ignores) { m_ignoresMouseEvents = ignores; }

    // The enabled flag alone: no redraw.
    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }

    // Size tracking: frame changes and the end of a live resize.
    void FrameDidChange() override;
    void ViewDidEndLiveResize() override;
    void UpdatePaintControlSize();

    // One rectangle over the bounds with the default cursor stored with
    // the view, else none.
    void ResetCursorRects() override;
    void ViewDidHide() override;
    void ViewDidUnhide() override;
    bool BecomeFirstResponder() override;
    bool ResignFirstResponder() override;

    void DrawRect(PGC* gc, PRect dirty) override;

    // Keys go to the paint control: repeats to EvKeyRepeat, others to
    // EvKeyDown and, when declined without Command, as text to EvChar.
    bool HandleKeyDown(PEvent* event) override;
    bool HandleKeyUp(PEvent* event) override;

    // Layer contents: an image shown instead of drawing.
    bool WantsUpdateLayer() const { return GetWantsLayer() && m_layerImage; }
    // Puts the layer image up (the backend shows it); false without one.
    bool UpdateLayer();
    // Replaces the layer image by a copy of the image's picture, with the
    // opacity alpha / 255, for a layer-backed view and a different image.
    void UpdateLayerWithImage(PImage* image, int width, int height, int alpha);
    PImage* GetLayerImage() const { return m_layerImage; }
    double GetLayerOpacity() const { return m_layerOpacity; }

protected:
    ~LCocoaPaintControlImpl() override;

private:
    LPaintControl* m_paintControl = nullptr; // not retained
    PImage* m_layerImage = nullptr;          // one reference
    const void* m_layerSource = nullptr;     // the image it was copied from
    double m_layerOpacity = 1;
    bool m_enabled = true;
    bool m_ignoresMouseEvents = false;
};
