/*
 * Shows a document view through a clip view and scrolls it by moving the clip view's bounds
 * origin, which is the one record of the scroll position. Wheel, knob, track presses and
 * PViewScrollPoint all end in PClipView::ScrollToPoint, which keeps the position inside the
 * document. The scrollers store no position: they work out their knob from the clip view and the
 * document whenever they need it. Tile places the clip view and the scrollers, and runs again when
 * the frame, the document, its frame or the scroller settings change.
 */
#include "platform/controls/PScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/core/PNotificationCenter.h"

double PScrollerWidth(int controlSize, int style)
{
    // The toolkit's scroll bars: as thick in both styles, thinner when
    // smaller.
    (void)style;
    switch (controlSize) {
    case 1:
        return 11;
    case 2:
        return 9;
    default:
        return 15;
    }
}

void PScroller::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Changed(PViewChangeEnabled);
}

bool PScroller::GetExtent(Extent& extent) const
{
    // The scroller has to be a direct subview of the scroll view; anywhere else it has no extent,
    // draws no knob and ignores the mouse.
    const auto* scroll = dynamic_cast<const PScrollView*>(GetSuperview());
    const PView* document = scroll ? scroll->GetDocumentView() : nullptr;
    if (!document)
        return false;
    const PRect clip = scroll->GetContentView()->GetBounds();
    const PSize doc = document->GetFrame().size;
    extent.track = m_vertical ? GetFrame().size.height : GetFrame().size.width;
    extent.document = m_vertical ? doc.height : doc.width;
    extent.visible = m_vertical ? clip.size.height : clip.size.width;
    extent.position = m_vertical ? clip.origin.y : clip.origin.x;
    return true;
}

PRect PScroller::GetKnobRect() const
{
    Extent e;
    // An empty knob stands for "nothing to scroll". The test also keeps both divisions below from
    // a zero divisor, and its negated form catches NaN sizes.
    if (!GetExtent(e) || !(e.document > e.visible) || !(e.track > 0))
        return PRect{};
    return PScrollerKnobRect(GetFrame().size, m_vertical, e.visible / e.document,
                             e.position / (e.document - e.visible));
}

PRect PScrollerKnobRect(PSize size, bool vertical, double share, double fraction)
{
    const double track = vertical ? size.height : size.width;
    // A track of 200 with a share of 0.25 gives a knob of 50, which at fraction 0.5 starts at 75.
    // A share of 0.05 would give 10 and is raised to 20; a track shorter than that limits the knob
    // to its own length.
    const double length = std::min(track, std::max(PScrollerMinKnobLength, track * share));
    // std::clamp would let a NaN through, so a fraction that is not finite counts as 0.
    const double start = (track - length) * std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    return vertical ? PRectMake(0, start, size.width, length) : PRectMake(start, 0, length, size.height);
}

void PScrollerDrawTrack(PGC* gc, PRect bounds, PRect knob, bool enabled)
{
    PGCSetFillColor(gc, 0.94, 0.94, 0.94, 1);
    PGCFillRect(gc, bounds);
    if (!(knob.size.width > 0) || !(knob.size.height > 0))
        return;
    // Inset from the track's edges, with round ends.
    const double inset = 3;
    // A knob 15 thick is drawn 9 thick with a corner radius of 4.5; one thinner than 6 shrinks to
    // nothing instead of getting a negative size.
    const PRect r = PRectMake(knob.origin.x + inset, knob.origin.y + inset, std::max(0.0, knob.size.width - 2 * inset),
                              std::max(0.0, knob.size.height - 2 * inset));
    PGCSetFillColor(gc, 0.55, 0.55, 0.55, enabled ? 1 : 0.4);
    PGCBeginPath(gc);
    PGCAddRoundedRect(gc, r, std::min(r.size.width, r.size.height) / 2);
    PGCFillPath(gc);
}

void PScroller::DrawRect(PGC* gc, PRect)
{
    PScrollerDrawTrack(gc, GetBounds(), GetKnobRect(), m_enabled);
}

double PScroller::Along(PEvent* event) const
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    // Converted into the scroller's own coordinates, the ones GetKnobRect answers in, so the two
    // can be compared.
    const PPoint p = mouse ? ConvertPointFromView(mouse->GetLocationInWindow(), nullptr) : PPoint{};
    return m_vertical ? p.y : p.x;
}

void PScroller::ScrollTo(double position)
{
    auto* scroll = dynamic_cast<PScrollView*>(GetSuperview());
    // A position that is not finite has to stop here, since ConstrainScrollPoint would turn it
    // into a jump to the origin on both axes.
    if (!scroll || !std::isfinite(position))
        return;
    PClipView* clip = scroll->GetContentView();
    const PPoint origin = clip->GetBounds().origin;
    clip->ScrollToPoint(m_vertical ? PPointMake(origin.x, position) : PPointMake(position, origin.y));
}

void PScroller::MouseDown(PEvent* event)
{
    // Cleared first, so a press that misses the knob or is ignored cannot leave an older drag
    // going.
    m_grab = -1;
    Extent e;
    const PRect knob = GetKnobRect();
    if (!m_enabled || !GetExtent(e) || !(knob.size.width > 0) || !(knob.size.height > 0))
        return;
    const double at = Along(event);
    const double start = m_vertical ? knob.origin.y : knob.origin.x;
    const double length = m_vertical ? knob.size.height : knob.size.width;
    if (at >= start && at < start + length) {
        // Keeping the distance from the knob's start lets the knob follow the pointer without
        // jumping to it.
        m_grab = at - start;
        return;
    }
    // A visible length of 300 moves by 290, leaving one line of overlap; a very short one still
    // moves by 10. ScrollTo limits the result at the document's ends.
    const double page = std::max(PScrollViewLineScroll, e.visible - PScrollViewLineScroll);
    ScrollTo(at < start ? e.position - page : e.position + page);
}

void PScroller::MouseDragged(PEvent* event)
{
    Extent e;
    const PRect knob = GetKnobRect();
    if (m_grab < 0 || !GetExtent(e) || !(knob.size.width > 0) || !(knob.size.height > 0))
        return;
    const double length = m_vertical ? knob.size.height : knob.size.width;
    const double room = e.track - length;
    // The knob can fill the whole track when the track is no longer than the shortest knob; there
    // is then no room to divide by.
    if (!(room > 0))
        return;
    // The reverse of PScrollerKnobRect. With a track of 200, a document of 1000 and 250 visible,
    // the knob is 50 and its room 150; a pointer at 85 with a grab of 10 gives 75 / 150 * 750 =
    // 375.
    ScrollTo((Along(event) - m_grab) / room * (e.document - e.visible));
}

void PScroller::MouseUp(PEvent*)
{
    m_grab = -1;
}

PView* PClipView::GetDocumentView() const
{
    const auto& children = GetSubviews();
    return children.empty() ? nullptr : children.front();
}

PPoint PClipView::ConstrainScrollPoint(PPoint point) const
{
    const PView* document = GetDocumentView();
    if (!document || !std::isfinite(point.x) || !std::isfinite(point.y))
        return PPoint{};
    const PRect doc = document->GetFrame();
    const PSize size = GetFrame().size;
    // A document of 1000 in a view of 300 scrolls from 0 to 700. One smaller than the view has a
    // limit of 0 and stays at the origin.
    const double maxX = std::max(0.0, doc.size.width - size.width);
    const double maxY = std::max(0.0, doc.size.height - size.height);
    return PPointMake(std::clamp(point.x, 0.0, maxX), std::clamp(point.y, 0.0, maxY));
}

void PClipView::ScrollToPoint(PPoint point)
{
    SetBoundsOrigin(ConstrainScrollPoint(point));
}

PScrollView::PScrollView(PRect frame) : PView(frame)
{
    m_clip = new PClipView(PRectMake(0, 0, frame.size.width, frame.size.height));
    AddSubview(m_clip);
    // The subview list now holds the clip view, so the reference from new is given up; m_clip
    // itself owns nothing.
    m_clip->Release();
}

PScrollView::~PScrollView()
{
    // The observer was registered with a bare pointer to this view, so it must not outlive it.
    if (m_documentObserver)
        PNotificationCenter::GetDefault().RemoveObserver(m_documentObserver);
}

void PScrollView::DocumentFrameChanged(void* context, const char*, PObject*)
{
    static_cast<PScrollView*>(context)->Tile();
}

void PScrollView::SetDocumentView(PView* view)
{
    PView* old = GetDocumentView();
    if (view == old)
        return;
    // Done before the old view is taken out, so its later frame changes no longer reach this
    // scroll view. 0 means that no observer is registered.
    if (m_documentObserver) {
        PNotificationCenter::GetDefault().RemoveObserver(m_documentObserver);
        m_documentObserver = 0;
    }
    if (old)
        old->RemoveFromSuperview();
    // A new document starts at its origin rather than at the old one's scroll position.
    m_clip->SetBoundsOrigin(PPoint{});
    if (view) {
        view->RemoveFromSuperview();
        m_clip->AddSubview(view);
        m_documentObserver = PNotificationCenter::GetDefault().AddObserver(
            PViewFrameDidChangeNotification, view, &PScrollView::DocumentFrameChanged, this);
    }
    Tile();
}

PRect PScrollView::GetDocumentVisibleRect() const
{
    const PView* document = GetDocumentView();
    if (!document)
        return PRect{};
    const PRect clip = m_clip->GetBounds();
    const PRect doc = document->GetFrame();
    // The overlap of the clip view's bounds and the document's frame, moved into the document's
    // coordinates. With the clip at y 200 and 300 high, a document 400 high at 0 shows its part
    // from 200 to 400.
    const double x0 = std::max(clip.origin.x, doc.origin.x);
    const double y0 = std::max(clip.origin.y, doc.origin.y);
    const double x1 = std::min(clip.origin.x + clip.size.width, doc.origin.x + doc.size.width);
    const double y1 = std::min(clip.origin.y + clip.size.height, doc.origin.y + doc.size.height);
    if (!(x1 > x0) || !(y1 > y0))
        return PRect{};
    return PRectMake(x0 - doc.origin.x, y0 - doc.origin.y, x1 - x0, y1 - y0);
}

PSize PScrollView::GetContentSize() const
{
    return m_clip->GetFrame().size;
}

void PScrollView::SetHasVerticalScroller(bool has)
{
    if (has == HasVerticalScroller())
        return;
    if (has) {
        // The empty frame is provisional: the Tile at the end gives the scroller its place and
        // decides whether it is hidden.
        m_vertical = new PScroller(PRect{}, true);
        AddSubview(m_vertical);
        m_vertical->Release();
    } else {
        PScroller* dead = m_vertical;
        // Cleared before the removal, which may destroy the scroller, so that a Tile run meanwhile
        // finds null and not a dead view.
        m_vertical = nullptr;
        dead->RemoveFromSuperview();
    }
    Tile();
}

void PScrollView::SetHasHorizontalScroller(bool has)
{
    if (has == HasHorizontalScroller())
        return;
    if (has) {
        m_horizontal = new PScroller(PRect{}, false);
        AddSubview(m_horizontal);
        m_horizontal->Release();
    } else {
        PScroller* dead = m_horizontal;
        m_horizontal = nullptr;
        dead->RemoveFromSuperview();
    }
    Tile();
}

void PScrollView::SetAutohidesScrollers(bool autohides)
{
    if (autohides == m_autohides)
        return;
    m_autohides = autohides;
    Tile();
}

void PScrollView::SetScrollerStyle(int style)
{
    // Any value other than overlay counts as legacy, so m_style holds one of the two.
    style = style == PScrollerStyleOverlay ? PScrollerStyleOverlay : PScrollerStyleLegacy;
    if (style == m_style)
        return;
    m_style = style;
    Tile();
}

void PScrollView::Tile()
{
    // Laying out moves frames, whose notifications may come back here.
    if (m_tiling)
        return;
    m_tiling = true;
    // Whoever is told of the frame changes below might drop the last other reference to this view;
    // this one keeps it alive until the end.
    Retain();
    const PSize frame = GetFrame().size;
    const PView* document = GetDocumentView();
    const PSize doc = document ? document->GetFrame().size : PSize{};
    const bool legacy = m_style == PScrollerStyleLegacy;
    const double w = PScrollerWidth(0, m_style);
    // A legacy scroller takes room, which may make the other one needed.
    bool showV = m_vertical && !m_autohides;
    bool showH = m_horizontal && !m_autohides;
    // Two passes are enough, as autohidden scrollers start as not shown and showing one can only
    // make the other needed. With a frame of 200 by 100 and a document of 190 by 120, the first
    // pass shows the vertical scroller; that leaves a width of 185, so the second shows the
    // horizontal one too.
    for (int pass = 0; pass < 2; ++pass) {
        const double clipW = frame.width - (legacy && showV ? w : 0);
        const double clipH = frame.height - (legacy && showH ? w : 0);
        if (m_vertical && m_autohides)
            showV = doc.height > clipH;
        if (m_horizontal && m_autohides)
            showH = doc.width > clipW;
    }
    const double clipW = std::max(0.0, frame.width - (legacy && showV ? w : 0));
    const double clipH = std::max(0.0, frame.height - (legacy && showH ? w : 0));
    // The scrollers first: whoever watches the clip view's frame sees them
    // settled.
    if (m_vertical) {
        m_vertical->SetHidden(!showV);
        m_vertical->SetFrame(PRectMake(std::max(0.0, frame.width - w), 0, w, clipH));
    }
    if (m_horizontal) {
        m_horizontal->SetHidden(!showH);
        m_horizontal->SetFrame(PRectMake(0, std::max(0.0, frame.height - w), clipW, w));
    }
    m_clip->SetFrame(PRectMake(0, 0, clipW, clipH));
    // Scrolling to the present position applies the limits again, for a document that shrank or a
    // clip view that grew. It has to follow SetFrame, because the limits come from the clip view's
    // frame.
    m_clip->ScrollToPoint(m_clip->GetBounds().origin);
    m_tiling = false;
    // Must stay last: the view may be gone after it, so no member can be touched from here on.
    Release();
}

void PScrollView::FrameDidChange()
{
    // The subviews are laid out before the base class handles the change.
    Tile();
    PView::FrameDidChange();
}

void PScrollView::ScrollWheel(PEvent* event)
{
    auto* wheel = dynamic_cast<PMouseEvent*>(event);
    if (!wheel || !GetDocumentView()) {
        PView::ScrollWheel(event);
        return;
    }
    if (wheel->HasPreciseScrollingDeltas()) {
        ScrollBy(wheel->GetScrollingDeltaX(), wheel->GetScrollingDeltaY());
        return;
    }
    // A notch moves by pow(page, 2/3) points, as the desktop's scrolled
    // views do: about three rows of a list, a tenth of a tall page.
    const PSize page = m_clip->GetBounds().size;
    // An extent of 1000 gives 100 points a notch and one of 300 about 45. An extent of 1 or less
    // falls back to one line, so a notch still asks for a movement.
    auto notch = [](double extent) { return extent > 1 ? std::pow(extent, 2.0 / 3.0) : PScrollViewLineScroll; };
    ScrollBy(wheel->GetScrollingDeltaX() * notch(page.width), wheel->GetScrollingDeltaY() * notch(page.height));
}

void PScrollView::ScrollBy(double deltaX, double deltaY)
{
    // Each axis is checked by itself, so a bad delta on one leaves the other working; passed on,
    // it would send the view back to the origin.
    if (!std::isfinite(deltaX))
        deltaX = 0;
    if (!std::isfinite(deltaY))
        deltaY = 0;
    const PPoint origin = m_clip->GetBounds().origin;
    // Subtracted, because a positive delta moves the content down or right and so lowers the
    // origin.
    m_clip->ScrollToPoint(PPointMake(origin.x - deltaX, origin.y - deltaY));
}

PScrollView* PViewGetEnclosingScrollView(const PView* view)
{
    // The search starts at the superview, so a scroll view is not its own answer, and with nested
    // ones the innermost is found.
    for (PView* v = view ? view->GetSuperview() : nullptr; v; v = v->GetSuperview())
        if (auto* scroll = dynamic_cast<PScrollView*>(v))
            return scroll;
    return nullptr;
}

void PViewScrollPoint(PView* view, PPoint point)
{
    if (!view)
        return;
    PScrollView* scroll = PViewGetEnclosingScrollView(view);
    if (!scroll)
        return;
    PClipView* clip = scroll->GetContentView();
    // The clip view's bounds origin is measured in these same coordinates, so the converted point
    // can serve directly as the new origin, whatever views lie between.
    const PPoint inClip = clip->ConvertPointFromView(point, view);
    clip->ScrollToPoint(inClip);
}
