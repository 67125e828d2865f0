#pragma once

#include "platform/windows/PView.h"

// Scroller styles: legacy scrollers take room beside the content; overlay
// scrollers lie over it.
enum PScrollerStyle : int {
    PScrollerStyleLegacy = 0,
    PScrollerStyleOverlay = 1,
};

// The thickness in points of a scroller of the control size (0 regular,
// 1 small, 2 mini) and style.
double PScrollerWidth(int controlSize, int style);

// The points one line of a wheel scrolls.
constexpr double PScrollViewLineScroll = 10;

// The shortest knob a scroller draws, in points.
constexpr double PScrollerMinKnobLength = 20;

class PScrollView;

// A knob of the share of a track of the size (along its height when
// vertical), at the fraction (0 to 1) of the room it can move in; and
// the track drawn with its knob (none when the knob is empty), dimmed
// while disabled.
PRect PScrollerKnobRect(PSize size, bool vertical, double share, double fraction);
void PScrollerDrawTrack(PGC* gc, PRect bounds, PRect knob, bool enabled);

// One scroll bar of a scroll view: a track with a knob as long as the
// visible part is of the document. Dragging the knob scrolls with it; a
// press in the track beside the knob scrolls by a page less one line.
class PScroller : public PView {
public:
    PScroller(PRect frame, bool vertical) : PView(frame), m_vertical(vertical) {}
    bool IsVertical() const { return m_vertical; }
    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;

    // The knob in the scroller's coordinates; empty while the document
    // fits or without a scroll view.
    PRect GetKnobRect() const;
    void DrawRect(PGC* gc, PRect dirty) override;
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override;

private:
    struct Extent {
        double track = 0, document = 0, visible = 0, position = 0;
    };
    // Along the scroller: its length, the document's, the visible part's
    // and the scroll position; false without a scroll view.
    bool GetExtent(Extent& extent) const;
    // The event's location along the scroller.
    double Along(PEvent* event) const;
    void ScrollTo(double position);

    bool m_vertical;
    bool m_enabled = true;
    // Where in the knob the press was, while the knob is dragged.
    double m_grab = -1;
};

// The view through which a scroll view shows its document view: its
// bounds origin is the scroll position, in the document's coordinates.
class PClipView : public PView {
public:
    explicit PClipView(PRect frame) : PView(frame) {}
    // The first subview.
    PView* GetDocumentView() const;
    bool GetCopiesOnScroll() const { return m_copiesOnScroll; }
    void SetCopiesOnScroll(bool copies) { m_copiesOnScroll = copies; }
    // The point kept inside the document: never past its far edges, never
    // below 0.
    PPoint ConstrainScrollPoint(PPoint point) const;
    // Moves the bounds origin to the constrained point.
    void ScrollToPoint(PPoint point);

private:
    bool m_copiesOnScroll = true;
};

// A scroll view: a clip view showing a document view, and scrollers that
// hide themselves while the document fits (when they autohide). Its own
// coordinates are flipped.
class PScrollView : public PView {
public:
    explicit PScrollView(PRect frame);

    PClipView* GetContentView() const { return m_clip; }
    PView* GetDocumentView() const { return m_clip->GetDocumentView(); }
    // Replaces the document view (retained by the clip view); null removes it.
    void SetDocumentView(PView* view);
    // The document's part that shows, in its coordinates; empty without one.
    PRect GetDocumentVisibleRect() const;
    // The size of the clip view: the frame less the legacy scrollers shown.
    PSize GetContentSize() const;

    bool HasVerticalScroller() const { return m_vertical != nullptr; }
    bool HasHorizontalScroller() const { return m_horizontal != nullptr; }
    void SetHasVerticalScroller(bool has);
    void SetHasHorizontalScroller(bool has);
    // Null when the scroll view has none.
    PScroller* GetVerticalScroller() const { return m_vertical; }
    PScroller* GetHorizontalScroller() const { return m_horizontal; }
    bool GetAutohidesScrollers() const { return m_autohides; }
    void SetAutohidesScrollers(bool autohides);
    int GetScrollerStyle() const { return m_style; }
    void SetScrollerStyle(int style);
    // 0 automatic, 1 none, 2 allowed.
    int GetHorizontalScrollElasticity() const { return m_elasticityX; }
    int GetVerticalScrollElasticity() const { return m_elasticityY; }
    void SetHorizontalScrollElasticity(int elasticity) { m_elasticityX = elasticity; }
    void SetVerticalScrollElasticity(int elasticity) { m_elasticityY = elasticity; }

    // Lays out the clip view and the scrollers for the frame and the
    // document's size, and keeps the scroll position inside the document.
    void Tile();

    void FrameDidChange() override;
    // Scrolls the clip view by the wheel's deltas (a positive delta shows
    // what lies above or left; lines count PScrollViewLineScroll points);
    // without a document the event goes on.
    void ScrollWheel(PEvent* event) override;
    // Scrolls by a movement in points.
    void ScrollBy(double deltaX, double deltaY);

protected:
    ~PScrollView() override;

private:
    static void DocumentFrameChanged(void* context, const char* name, PObject* object);

    PClipView* m_clip;                 // a subview
    PScroller* m_vertical = nullptr;   // a subview, or null
    PScroller* m_horizontal = nullptr; // a subview, or null
    bool m_autohides = false;
    int m_style = PScrollerStyleLegacy;
    int m_elasticityX = 0;
    int m_elasticityY = 0;
    uint64_t m_documentObserver = 0;
    bool m_tiling = false;
};

// The scroll view whose clip view holds the view as its document view, or
// holds an ancestor of it; null for none.
PScrollView* PViewGetEnclosingScrollView(const PView* view);
// Scrolls the enclosing clip view so that the point (the view's
// coordinates) comes to its top-left corner, as far as the document allows.
void PViewScrollPoint(PView* view, PPoint point);
