/*
 * Draws and runs push buttons, check boxes, radio buttons, boxes and image views with painted
 * shapes instead of system controls. For a button, the title and image sizes feed both the
 * intrinsic size and the two layout rectangles, and DrawRect paints the bezel first, then the
 * image and title into those rectangles. Mouse and key handlers meet in PerformClick, which
 * updates the state and then runs the action. Setters ask for a redraw when they change something
 * visible. Layout and drawing take y as running downwards.
 */
#include "platform/controls/PButton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/drawing/PFont.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/controls/PTextView.h"
#include "platform/windows/PWindow.h"

PColor PColorControlShadow()
{
    return PColor{0.65, 0.65, 0.65, 1};
}

PColor PColorControlDarkShadow()
{
    return PColor{0.25, 0.25, 0.25, 1};
}

PColor PColorControlText()
{
    return PColor{0, 0, 0, 1};
}

// Black at 35 percent, so the background shows through and the text looks faded on any light
// colour.
PColor PColorDisabledControlText()
{
    return PColor{0, 0, 0, 0.35};
}

PColor PColorSystemBlue()
{
    return PColor{0, 0.48, 1, 1};
}

PColor PColorControlBackground()
{
    return PColor{1, 1, 1, 1};
}

PColor PColorKeyboardFocusIndicator()
{
    return PColor{0.1, 0.42, 0.87, 1};
}

// The frame of windows and of framed painted controls, and a light grey.
PColor PColorWindowFrame()
{
    return PColor{0.33, 0.33, 0.33, 1};
}

PColor PColorWindowFrameText()
{
    return PColor{0, 0, 0, 0.85};
}

PColor PColorLightGray()
{
    return PColor{2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1};
}

namespace {

void SetFill(PGC* gc, PColor c)
{
    PGCSetFillColor(gc, c.red, c.green, c.blue, c.alpha);
}

void SetStroke(PGC* gc, PColor c)
{
    PGCSetStrokeColor(gc, c.red, c.green, c.blue, c.alpha);
}

// Made on first use and kept for the life of the process; callers borrow it and must not release
// it.
PFont* DefaultFont()
{
    static PFont* font = PFontCreateSystemFont(PFontGetSystemFontSize());
    return font;
}

// Check box and radio mark size, and the room from the mark to the title.
constexpr double kMarkSize = 14;
// Used both for the intrinsic size and for the title rectangle. The two must agree, or a button at
// its own size would cut its title.
constexpr double kMarkGap = 4;
// Room between image and title.
constexpr double kImageGap = 4;

// The inner rectangle a bezel of the style leaves for the content.
PRect ContentRect(int bezel, int type, PRect r)
{
    // Check boxes and radio buttons have a mark instead of a frame around the content, so the
    // bezel takes nothing away.
    if (type == PButtonTypeSwitch || type == PButtonTypeRadio)
        return r;
    switch (bezel) {
    case PBezelStyleRounded:
        // A rounded button of 100 by 21 leaves 76 by 16 at (12, 2). The sizes stop at zero for
        // buttons smaller than their own margins.
        return PRectMake(r.origin.x + 12, r.origin.y + 2, std::max(0.0, r.size.width - 24),
                         std::max(0.0, r.size.height - 5));
    case PBezelStyleRegularSquare:
        return PRectMake(r.origin.x + 4, r.origin.y + 3, std::max(0.0, r.size.width - 8),
                         std::max(0.0, r.size.height - 6));
    default:
        return r;
    }
}

} // namespace

PRect PImageFitRect(PSize image, PRect into, int scaling)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
    if (!(image.width > 0) || !(image.height > 0))
        return PRectMake(into.origin.x, into.origin.y, 0, 0);
    double w = image.width, h = image.height;
    if (scaling == PImageScaleAxesIndependently) {
        w = into.size.width;
        h = into.size.height;
    } else if (scaling != PImageScaleNone) {
        // The smaller ratio keeps the whole image inside: 200 by 100 into 50 by 50 gives 0.25, so
        // 50 by 25, centred at y 12.5. Scaling down only caps the factor at 1, so a 10 by 10 image
        // keeps its size there.
        double f = std::min(into.size.width / w, into.size.height / h);
        if (scaling == PImageScaleProportionallyDown)
            f = std::min(f, 1.0);
        if (!(f > 0))
            f = 0;
        w *= f;
        h *= f;
    }
    // Without scaling, an image larger than the room hangs over evenly: 40 wide in 20 starts 10
    // points to the left.
    return PRectMake(into.origin.x + (into.size.width - w) / 2, into.origin.y + (into.size.height - h) / 2, w, h);
}

void PGCDrawImageFlipped(PGC* gc, PRect rect, PImage* image, double alpha)
{
    if (!gc || !image || !(rect.size.width > 0) || !(rect.size.height > 0))
        return;
    // The saved state confines the alpha and the turned coordinates to this image; later drawing
    // would otherwise come out upside down.
    PGCSaveGState(gc);
    PGCSetAlpha(gc, alpha);
    // The view runs downwards: turning the rectangle over in place keeps
    // the image upright.
    PGCTranslateCTM(gc, 0, 2.0 * rect.origin.y + rect.size.height);
    // Together with the shift above, y becomes 2 * origin + height - y. For a rectangle from 10 to
    // 30, 10 maps to 30 and 30 to 10, so it covers the same place.
    PGCScaleCTM(gc, 1, -1);
    PGCDrawImage(gc, rect, image);
    PGCRestoreGState(gc);
}

// --- PButton ---

PButton::PButton(PRect frame) : PView(frame) {}

PButton::~PButton()
{
    if (m_image)
        PImageRelease(m_image);
}

void PButton::SetPlatformButtonType(int type)
{
    m_buttonType = type;
    SetNeedsDisplay(true);
}

void PButton::SetBezelStyle(int style)
{
    m_bezelStyle = style;
    SetNeedsDisplay(true);
}

void PButton::SetState(int state)
{
    // Any negative number means mixed and any positive one on, so callers may pass counts or
    // flags.
    state = state < 0 ? PButtonStateMixed : state > 0 ? PButtonStateOn : PButtonStateOff;
    if (state != m_state) {
        m_state = state;
        SetNeedsDisplay(true);
    }
}

void PButton::SetImagePosition(int position)
{
    m_imagePosition = position;
    SetNeedsDisplay(true);
}

void PButton::SetAlignment(int alignment)
{
    m_alignment = alignment;
    SetNeedsDisplay(true);
}

void PButton::SetImage(PImage* image)
{
    // The new image is retained before the old one is released, so setting the current image again
    // cannot free it in between.
    if (image)
        PImageRetain(image);
    if (m_image)
        PImageRelease(m_image);
    m_image = image;
    SetNeedsDisplay(true);
}

// The colour is copied, so the pointer need not outlive the call. Null returns to the standard
// text colour.
void PButton::SetTitleColor(const PColor* colour)
{
    m_hasTitleColor = colour != nullptr;
    if (colour)
        m_titleColor = *colour;
    SetNeedsDisplay(true);
}

void PButton::SetKeyEquivalent(const char* key)
{
    m_keyEquivalent = key ? key : "";
}

void PButton::SetHighlighted(bool highlighted)
{
    if (highlighted != m_highlighted) {
        m_highlighted = highlighted;
        SetNeedsDisplay(true);
    }
}

void PButton::SetButtonTitle(const char* title)
{
    m_title = title ? title : "";
    SetNeedsDisplay(true);
}

void PButton::SetEnabled(bool enabled)
{
    if (enabled != m_enabled) {
        m_enabled = enabled;
        // Disabling in the middle of a press drops the tracking, so the mouse up that follows does
        // not click, even if the button has been enabled again by then.
        if (!enabled) {
            m_tracking = false;
            m_highlighted = false;
        }
        Changed(PViewChangeEnabled);
        SetNeedsDisplay(true);
    }
}

// An empty title gives a zero size, and the layout takes a width of zero to mean that there is no
// title.
PSize PButton::GetTitleSize() const
{
    const char* title = GetButtonTitle();
    if (!title || !*title)
        return PSize{};
    PFont* font = GetButtonFont();
    return PTextMeasureLine(font ? font : DefaultFont(), title, strlen(title));
}

PSize PButton::GetImageSize() const
{
    // With the position None a set image counts as absent throughout the layout.
    if (!m_image || m_imagePosition == PImagePositionNone)
        return PSize{};
    return PSizeMake(PImageGetWidth(m_image), PImageGetHeight(m_image));
}

PSize PButton::GetIntrinsicContentSize() const
{
    const PSize title = GetTitleSize();
    const PSize image = GetImageSize();
    // The fixed size of the help button matches the largest circle DrawBezel paints for it; title
    // and image play no part.
    if (m_bezelStyle == PBezelStyleHelpButton)
        return PSizeMake(21, 21);
    if (m_bezelStyle == PBezelStyleDisclosure)
        return PSizeMake(13, 13);
    if (HasMark()) {
        // Mark, gap and title side by side: a title 50 wide gives 14 + 4 + 50, plus 2 for the
        // edges, so 70.
        const double w = kMarkSize + (title.width > 0 ? kMarkGap + title.width : 0);
        return PSizeMake(std::ceil(w + 2), std::max(kMarkSize + 2, std::ceil(title.height)));
    }
    double w = 0, h = 0;
    const bool showTitle = m_imagePosition != PImagePositionOnly && title.width > 0;
    const bool showImage = image.width > 0;
    // Stacked content takes the wider of the two and adds the heights; the other positions do the
    // reverse. The gap counts only when both title and image are shown.
    if (m_imagePosition == PImagePositionAbove || m_imagePosition == PImagePositionBelow) {
        w = std::max(showTitle ? title.width : 0, image.width);
        h = (showTitle ? title.height : 0) + image.height + (showTitle && showImage ? kImageGap : 0);
    } else {
        w = (showTitle ? title.width : 0) + image.width + (showTitle && showImage ? kImageGap : 0);
        h = std::max(showTitle ? title.height : 0, image.height);
    }
    // The bezel's own room around the content.
    if (m_bezelStyle == PBezelStyleRounded)
        return PSizeMake(std::ceil(w + 28), std::max(21.0, std::ceil(h + 5)));
    // Rounded buttons add 28 to the width, of which ContentRect uses 24, so rounding up never
    // costs the title its last points. A title of 40.2 by 16 gives 69 by 21.
    return PSizeMake(std::ceil(w + 12), std::ceil(h + 8));
}

PRect PButton::GetImageRectForBounds(PRect rect) const
{
    const PSize image = GetImageSize();
    if (!(image.width > 0))
        return PRectMake(rect.origin.x, rect.origin.y, 0, 0);
    const PRect in = ContentRect(m_bezelStyle, m_buttonType, rect);
    // When only the image is shown, the title must not take room from it, so its size counts as
    // zero.
    const PSize title = m_imagePosition == PImagePositionOnly ? PSize{} : GetTitleSize();
    PRect room = in;
    switch (m_imagePosition) {
    case PImagePositionLeft:
        room.size.width = std::min(in.size.width, image.width);
        // Unless the alignment is 0, the image moves in so that image, gap and title are centred
        // as a group. With 100 points of room, an image of 16 and a title of 40, the shift is (100
        // - 16 - 4 - 40) / 2 = 20. Too little room gives no shift.
        if (title.width > 0 && m_alignment != 0)
            room.origin.x = in.origin.x + std::max(0.0, (in.size.width - image.width - kImageGap - title.width) / 2);
        break;
    case PImagePositionRight:
        room.size.width = std::min(in.size.width, image.width);
        room.origin.x = in.origin.x + in.size.width - room.size.width;
        if (title.width > 0 && m_alignment != 0)
            room.origin.x -= std::max(0.0, (in.size.width - image.width - kImageGap - title.width) / 2);
        break;
    case PImagePositionAbove:
        // The image gets the height that title and gap leave over: 60 points with a title of 16
        // leave 40.
        room.size.height = std::max(0.0, in.size.height - (title.height > 0 ? title.height + kImageGap : 0));
        break;
    case PImagePositionBelow:
        room.size.height = std::max(0.0, in.size.height - (title.height > 0 ? title.height + kImageGap : 0));
        room.origin.y = in.origin.y + in.size.height - room.size.height;
        break;
    // Other positions give the image the whole content rectangle, in which it is centred.
    default:
        break;
    }
    return PImageFitRect(image, room, m_imageScaling);
}

PRect PButton::GetTitleRectForBounds(PRect rect) const
{
    const PSize title = GetTitleSize();
    if (m_imagePosition == PImagePositionOnly || !(title.width > 0))
        return PRectMake(rect.origin.x, rect.origin.y, 0, 0);
    PRect in = ContentRect(m_bezelStyle, m_buttonType, rect);
    if (HasMark()) {
        // The mark stands at the left, so the title starts after it, with the width reduced by the
        // same amount.
        in.origin.x += kMarkSize + kMarkGap;
        in.size.width = std::max(0.0, in.size.width - kMarkSize - kMarkGap);
    }
    const PSize image = GetImageSize();
    if (image.width > 0) {
        // Takes the original bounds, not the narrowed rectangle, because GetImageRectForBounds
        // subtracts the bezel margins itself. The title then follows wherever the image really
        // landed.
        const PRect imageRect = GetImageRectForBounds(rect);
        switch (m_imagePosition) {
        case PImagePositionLeft: {
            const double x = imageRect.origin.x + imageRect.size.width + kImageGap;
            // The width is worked out from the old origin, so it must come before the origin is
            // moved.
            in.size.width = std::max(0.0, in.origin.x + in.size.width - x);
            in.origin.x = x;
            break;
        }
        case PImagePositionRight:
            in.size.width = std::max(0.0, imageRect.origin.x - kImageGap - in.origin.x);
            break;
        case PImagePositionAbove:
            // Puts the title at the bottom edge. This needs the old height, which the next line
            // replaces.
            in.origin.y = in.origin.y + in.size.height - title.height;
            in.size.height = title.height;
            break;
        case PImagePositionBelow:
            in.size.height = title.height;
            break;
        default:
            break;
        }
    }
    const double w = std::min(title.width, in.size.width);
    const double h = std::min(title.height, std::max(in.size.height, title.height));
    double x = in.origin.x;
    // Centring is ignored for a button with a mark, so that the title stays beside it; right
    // alignment still applies.
    if (m_alignment == 1 && !HasMark())
        x += (in.size.width - w) / 2;
    else if (m_alignment == 2)
        x += in.size.width - w;
    // The width is cut to the room but the height is not: a title 16 high in 10 points starts 3
    // points above and ends 3 below.
    const double y = in.origin.y + (in.size.height - h) / 2;
    return PRectMake(x, y, std::max(0.0, w), h);
}

// The state changes before the action runs, so the action reads the new one. This does not test
// whether the button is enabled; the event handlers do that before calling.
void PButton::PerformClick()
{
    switch (m_buttonType) {
    case PButtonTypePushOnPushOff:
    case PButtonTypeToggle:
    case PButtonTypeSwitch:
    case PButtonTypeOnOff:
        // Anything but on turns on, so a click takes a mixed button to on.
        SetState(m_state == PButtonStateOn ? PButtonStateOff : PButtonStateOn);
        break;
    case PButtonTypeRadio:
        // Radio buttons beside each other exclude each other.
        if (PView* super = GetSuperview())
            for (PView* sibling : super->GetSubviews()) {
                // Only direct children of the same superview form a group, and views of other
                // classes are skipped. The siblings go off through SetState, which runs no action
                // for them.
                auto* other = dynamic_cast<PButton*>(sibling);
                if (other && other != this && other->m_buttonType == PButtonTypeRadio)
                    other->SetState(PButtonStateOff);
            }
        // Clicking a radio button that is already on leaves it on; a group is not emptied by a
        // click.
        SetState(PButtonStateOn);
        break;
    default:
        break;
    }
    // The action may release the button, so nothing may use its members after this call.
    Action();
}

bool PButton::PerformKeyEquivalent(PEvent* event)
{
    if (!event || m_keyEquivalent.empty() || !m_enabled || IsHiddenOrHasHiddenAncestor())
        return false;
    // Shift is left out of the mask, so it does not block the key by itself; the characters still
    // have to match exactly.
    const uint64_t held = event->GetModifierFlags() &
                          (PEventModifierFlagCommand | PEventModifierFlagOption | PEventModifierFlagControl);
    if (held || m_keyEquivalent != event->GetCharacters())
        return false;
    // Return belongs to a multi-line text being edited, where it starts a new line. A field editor
    // does not claim it, so the default button still works from a text field.
    if (m_keyEquivalent == "\r")
        if (PWindow* window = GetWindow())
            if (auto* text = dynamic_cast<PTextView*>(window->GetFirstResponder()))
                if (text->IsEditable() && !text->IsFieldEditor())
                    return false;
    // The action may take the button out of its superview and so drop that reference; keep is
    // there to hold the button until the click has returned.
    PRef<PView> keep;
    keep.Set(this);
    PerformClick();
    return true;
}

// An event that is not a mouse event, or a null one, counts as outside.
bool PButton::IsPointInside(PEvent* event) const
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse)
        return false;
    const PPoint p = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    const PRect b = GetBounds();
    // The left and top edges belong to the button, the right and bottom ones do not: in a width of
    // 100, x 0 is inside and 100 outside. A point on the border of two touching buttons thus hits
    // just one.
    return p.x >= b.origin.x && p.y >= b.origin.y && p.x < b.origin.x + b.size.width &&
           p.y < b.origin.y + b.size.height;
}

void PButton::MouseDown(PEvent* event)
{
    if (!m_enabled)
        return;
    // Tracking lasts until the mouse goes up, even while the pointer is outside, so dragging back
    // in highlights the button again. Only a release inside clicks.
    m_tracking = true;
    SetHighlighted(IsPointInside(event));
}

void PButton::MouseDragged(PEvent* event)
{
    if (m_tracking)
        SetHighlighted(IsPointInside(event));
}

void PButton::MouseUp(PEvent* event)
{
    if (!m_tracking)
        return;
    // Tracking and highlight end before the click, so an action that opens another window or
    // disables the button finds it at rest.
    m_tracking = false;
    SetHighlighted(false);
    if (m_enabled && IsPointInside(event)) {
        PRef<PView> keep;
        keep.Set(this);
        PerformClick();
    }
}

void PButton::SetShowsBorderOnlyWhileMouseInside(bool only)
{
    m_borderOnlyInside = only;
    SetNeedsDisplay(true);
}

void PButton::MouseEntered(PEvent* event)
{
    // Recorded in either mode, so that switching the border mode on later finds the right value;
    // only the redraw depends on the mode.
    m_mouseInside = true;
    if (m_borderOnlyInside)
        SetNeedsDisplay(true);
    PView::MouseEntered(event);
}

void PButton::MouseExited(PEvent* event)
{
    m_mouseInside = false;
    if (m_borderOnlyInside)
        SetNeedsDisplay(true);
    PView::MouseExited(event);
}

// --- Drawing ---

void PButton::DrawBezel(PGC* gc, PRect r)
{
    // Types that latch look pressed as long as they are on. The two momentary types show it only
    // while the mouse holds them down.
    const bool pressed = m_highlighted || (m_state == PButtonStateOn && m_buttonType != PButtonTypeMomentaryLight &&
                                           m_buttonType != PButtonTypeMomentaryPushIn);
    const double fill = pressed ? 0.78 : 0.97;
    const double alpha = m_enabled ? 1 : 0.5;
    // Returns before the graphics state is saved, so save and restore stay paired. A pressed or
    // latched button keeps its border even with the mouse elsewhere.
    if (m_borderOnlyInside && !pressed && !m_mouseInside && m_bezelStyle == PBezelStyleRegularSquare)
        return;
    PGCSaveGState(gc);
    PGCSetLineWidth(gc, 1);
    if (m_bezelStyle == PBezelStyleHelpButton) {
        // One point less than the room leaves half a point on each side for the outline: at 21 by
        // 21 the circle is 20 wide and starts at 0.5.
        const double d = std::min(std::min(r.size.width, r.size.height), 21.0) - 1;
        const PRect c = PRectMake(r.origin.x + (r.size.width - d) / 2, r.origin.y + (r.size.height - d) / 2, d, d);
        PGCSetFillColor(gc, fill, fill, fill, alpha);
        PGCFillEllipseInRect(gc, c);
        SetStroke(gc, PColorControlShadow());
        PGCBeginPath(gc);
        PGCAddEllipseInRect(gc, c);
        PGCStrokePath(gc);
    } else if (m_bezelStyle == PBezelStyleDisclosure) {
        const double cx = r.origin.x + r.size.width / 2, cy = r.origin.y + r.size.height / 2;
        SetFill(gc, m_enabled ? PColorControlDarkShadow() : PColorControlShadow());
        PGCBeginPath(gc);
        if (m_state == PButtonStateOn) { // open: pointing down
            PGCMoveToPoint(gc, cx - 4, cy - 2);
            PGCAddLineToPoint(gc, cx + 4, cy - 2);
            PGCAddLineToPoint(gc, cx, cy + 3);
        } else {
            // Closed: the tip lies at the right, 3 points from the centre.
            PGCMoveToPoint(gc, cx - 2, cy - 4);
            PGCAddLineToPoint(gc, cx + 3, cy);
            PGCAddLineToPoint(gc, cx - 2, cy + 4);
        }
        PGCClosePath(gc);
        PGCFillPath(gc);
    } else if (HasMark()) {
        // The half points let a line one point wide fill whole points. In a height of 18 the mark
        // starts at 2 + 0.5 and is 13 high, so with its outline it covers 2 to 16.
        const PRect m = PRectMake(r.origin.x + 1.5, r.origin.y + std::floor((r.size.height - kMarkSize) / 2) + 0.5,
                                  kMarkSize - 1, kMarkSize - 1);
        const bool on = m_state != PButtonStateOff;
        PGCBeginPath(gc);
        if (m_buttonType == PButtonTypeRadio)
            PGCAddEllipseInRect(gc, m);
        else
            PGCAddRoundedRect(gc, m, 3);
        // Mixed counts as on here and gets the blue fill too. A disabled mark stays light whatever
        // its state.
        if (on && m_enabled)
            SetFill(gc, m_highlighted ? PColor{0, 0.36, 0.8, 1} : PColorSystemBlue());
        else
            PGCSetFillColor(gc, fill, fill, fill, 1);
        PGCSetStrokeColor(gc, 0.55, 0.55, 0.55, alpha);
        PGCDrawPath(gc, PPathDrawingMode::FillStroke);
        PGCSetFillColor(gc, 1, 1, 1, 1);
        // The tick or dash is white on blue, but dark grey when disabled, because the light fill
        // would swallow white.
        PGCSetStrokeColor(gc, on && m_enabled ? 1 : 0.3, on && m_enabled ? 1 : 0.3, on && m_enabled ? 1 : 0.3, 1);
        if (m_buttonType == PButtonTypeRadio && m_state == PButtonStateOn) {
            const double d = 5;
            PGCFillEllipseInRect(gc, PRectMake(m.origin.x + (m.size.width - d) / 2,
                                               m.origin.y + (m.size.height - d) / 2, d, d));
        } else if (m_state == PButtonStateMixed) {
            PGCSetLineWidth(gc, 2);
            PGCBeginPath(gc);
            PGCMoveToPoint(gc, m.origin.x + 3.5, m.origin.y + m.size.height / 2);
            PGCAddLineToPoint(gc, m.origin.x + m.size.width - 3.5, m.origin.y + m.size.height / 2);
            PGCStrokePath(gc);
        } else if (m_state == PButtonStateOn) {
            PGCSetLineWidth(gc, 2);
            PGCBeginPath(gc);
            // The tick goes down to its corner and up again. In the mark of 13 points it runs
            // through (3, 6.76), (5.46, 9.5) and (10, 3), counted from the mark's corner.
            PGCMoveToPoint(gc, m.origin.x + 3, m.origin.y + m.size.height * 0.52);
            PGCAddLineToPoint(gc, m.origin.x + m.size.width * 0.42, m.origin.y + m.size.height - 3.5);
            PGCAddLineToPoint(gc, m.origin.x + m.size.width - 3, m.origin.y + 3);
            PGCStrokePath(gc);
        }
    } else if (m_bezelStyle == PBezelStyleRounded) {
        // The outline lies well inside the bounds: 100 by 21 gives 87 by 17 at (6.5, 1.5). The
        // content margin of 12 in ContentRect keeps the title clear of it.
        const PRect b = PRectMake(r.origin.x + 6.5, r.origin.y + 1.5, std::max(0.0, r.size.width - 13),
                                  std::max(0.0, r.size.height - 4));
        PGCBeginPath(gc);
        PGCAddRoundedRect(gc, b, 4);
        PGCSetFillColor(gc, fill, fill, fill, alpha);
        PGCSetStrokeColor(gc, 0.6, 0.6, 0.6, alpha);
        PGCDrawPath(gc, PPathDrawingMode::FillStroke);
    } else if (m_bezelStyle == PBezelStyleRegularSquare || m_bezelStyle == PBezelStyleSmallSquare) {
        const double inset = m_bezelStyle == PBezelStyleRegularSquare ? 2.5 : 0.5;
        const PRect b = PRectMake(r.origin.x + inset, r.origin.y + inset, std::max(0.0, r.size.width - 2 * inset),
                                  std::max(0.0, r.size.height - 2 * inset));
        // A tool button is flat until it is pressed or latched.
        const bool flat = m_buttonType == PButtonTypeMomentaryPushIn && !pressed;
        // Being flat leaves out the fill only; the border below is drawn either way.
        if (!flat) {
            PGCSetFillColor(gc, fill, fill, fill, alpha);
            PGCFillRect(gc, b);
        }
        PGCSetStrokeColor(gc, 0.7, 0.7, 0.7, alpha);
        PGCStrokeRect(gc, b);
    }
    PGCRestoreGState(gc);
}

void PButton::DrawImage(PGC* gc, PRect rect)
{
    if (!m_image || m_imagePosition == PImagePositionNone)
        return;
    PGCDrawImageFlipped(gc, rect, m_image, m_enabled ? 1 : 0.5);
}

void PButton::DrawTitle(PGC* gc, PRect rect)
{
    const char* title = GetButtonTitle();
    if (!title || !*title || !(rect.size.width > 0))
        return;
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, title, strlen(title));
    PFont* font = GetButtonFont();
    PTextLayoutSetFont(layout, font ? font : DefaultFont());
    PColor colour = m_hasTitleColor ? m_titleColor : PColorControlText();
    // Being disabled overrides a title colour of the button's own, so the state stays visible.
    if (!m_enabled)
        colour = PColorDisabledControlText();
    PTextLayoutSetForegroundColor(layout, colour);
    PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
    // One point wider than the rectangle gives a line measured at just this width some slack; the
    // clip below still cuts at the rectangle. The height is unbounded because the clip limits that
    // as well.
    PTextLayoutSetContainerSize(layout, PSizeMake(rect.size.width + 1, PTextLayoutUnbounded));
    PGCSaveGState(gc);
    PGCClipToRect(gc, rect);
    PTextLayoutDraw(layout, gc, rect.origin);
    PGCRestoreGState(gc);
    PTextLayoutRelease(layout);
}

void PButton::DrawRect(PGC* gc, PRect)
{
    // Paints the whole button from its bounds; the rectangle passed in is not used.
    const PRect b = GetBounds();
    DrawBezel(gc, b);
    if (m_bezelStyle == PBezelStyleHelpButton) {
        PTextLayout* layout = PTextLayoutCreate();
        PTextLayoutSetText(layout, "?", 1);
        PFont* bold = PFontCreateBoldSystemFont(13);
        PTextLayoutSetFont(layout, bold);
        PFontRelease(bold);
        PTextLayoutSetForegroundColor(layout, m_enabled ? PColorControlText() : PColorDisabledControlText());
        // Measured after text and font are set, as both decide the size. A mark of 8 by 16 in 21
        // by 21 is drawn at (6.5, 2.5).
        const PRect used = PTextLayoutGetUsedRect(layout);
        PTextLayoutDraw(layout, gc,
                        PPointMake(b.origin.x + (b.size.width - used.size.width) / 2,
                                   b.origin.y + (b.size.height - used.size.height) / 2));
        PTextLayoutRelease(layout);
        return;
    }
    // A disclosure button is the triangle alone; a title or image set on it is not drawn.
    if (m_bezelStyle == PBezelStyleDisclosure)
        return;
    DrawImage(gc, GetImageRectForBounds(b));
    DrawTitle(gc, GetTitleRectForBounds(b));
}

// --- PBox ---

void PBox::SetBoxType(int type)
{
    m_boxType = type;
    SetNeedsDisplay(true);
}

void PBox::SetTitlePosition(int position)
{
    m_titlePosition = position;
    SetNeedsDisplay(true);
}

void PBox::SetBoxTitle(const char* title)
{
    m_title = title ? title : "";
    SetNeedsDisplay(true);
}

void PBox::DrawBox(PGC* gc)
{
    const PRect b = GetBounds();
    PGCSaveGState(gc);
    SetFill(gc, m_borderColor);
    if (m_boxType == PBoxSeparator) {
        // One point across the middle, along the longer side.
        if (b.size.width >= b.size.height)
            PGCFillRect(gc, PRectMake(b.origin.x, b.origin.y + std::floor(b.size.height / 2), b.size.width, 1));
        else
            PGCFillRect(gc, PRectMake(b.origin.x + std::floor(b.size.width / 2), b.origin.y, 1, b.size.height));
    } else {
        // The title stands above the border.
        const double top = m_titlePosition == PBoxAtTop && !m_title.empty() ? 20 : 0;
        // A titled box of 100 by 60 gets its border at (0.5, 20.5), 99 by 39. The 20 points above
        // stay free for the title, which is not drawn here.
        const PRect r = PRectMake(b.origin.x + 0.5, b.origin.y + top + 0.5, std::max(0.0, b.size.width - 1),
                                  std::max(0.0, b.size.height - top - 1));
        SetStroke(gc, m_borderColor);
        PGCSetLineWidth(gc, 1);
        PGCStrokeRect(gc, r);
    }
    PGCRestoreGState(gc);
}

// --- PImageView ---

PImageView::~PImageView()
{
    if (m_image)
        PImageRelease(m_image);
}

void PImageView::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Changed(PViewChangeEnabled);
}

void PImageView::SetImage(PImage* image)
{
    // The same image again causes no redraw, so a caller that changed the contents of an image
    // must ask for one itself.
    if (image == m_image)
        return;
    if (image)
        PImageRetain(image);
    if (m_image)
        PImageRelease(m_image);
    m_image = image;
    SetNeedsDisplay(true);
}

void PImageView::DrawRect(PGC* gc, PRect)
{
    if (!m_image)
        return;
    const PSize size = PSizeMake(PImageGetWidth(m_image), PImageGetHeight(m_image));
    // The fit is worked out anew at each drawing, so it follows changes of the bounds and of the
    // scaling mode.
    PGCDrawImageFlipped(gc, PImageFitRect(size, GetBounds(), m_imageScaling), m_image, m_enabled ? 1 : 0.5);
}
