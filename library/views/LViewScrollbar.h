/*
 * Declares a scroll bar whose base class holds the state, the message and mouse handling and the
 * geometry, while two thin subclasses settle the axis. Each subclass forwards its virtual
 * functions to the base's Along functions with false for vertical or true for horizontal, so a
 * change to the shared work reaches both bars.
 */
#pragma once

#include "library/views/LViewContainer.h"

// A drawn scroll bar: back and forward arrows and a thumb on the track
// between them. It knows the content only as the lengths its container
// gives it; presses are recorded in its state and told to the parent by
// command, and the parent answers with the new offset.
template <class T>
class LViewScrollbarBase : public LViewTemplate<T> {
public:
    using Container = typename LViewTemplate<T>::Container;
    using Handle = typename LViewTemplate<T>::Handle;
    using Box = typename LViewTemplate<T>::Box;

    // The thumb is 0 and no part is 3, so a part has to be compared with kPartNone and not tested
    // for zero.
    enum : int {
        kPartThumb = 0,
        kPartBack = 1,
        kPartForward = 2,
        kPartNone = 3,
    };
    // Exactly one state holds at a time and it is compared for equality. The values are not flags:
    // 6 contains the bits of both 2 and 4. They also leave the bar in the status reply, so
    // renumbering them changes what its reader sees.
    enum : int {
        kStateIdle = 0,
        kStateThumbDragged = 1,
        kStateBackHeld = 2,
        kStateForwardHeld = 4,
        kStatePageBefore = 6,
        kStatePageAfter = 8,
    };

    LViewScrollbarBase(Container& parent, int id);
    ~LViewScrollbarBase() override;

    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;

    virtual void tmntfTimer();
    virtual void EvMouseLButtonDown(int x, int y);
    virtual void EvMouseMove(int x, int y) = 0;
    // Works from contentLength and the bar's box, so both need to be set before it is called.
    virtual void EvContentSizeUpdated() = 0;
    virtual void PositionUpdate(int offset) = 0;

    void ConstructDefault();
    void PaintThumb(LPaintContext& context, LViewScrollDirection direction);
    void EvMouseLButtonUp(int x, int y);
    void EvMouseOut();

    float contentLength = 0;
    // The part of the track that the thumb covers, from 0 to 1.
    float thumbFraction = 1;
    float arrowSize = 0;
    // The scroll offset: 0 at the start of the content and negative further on.
    float offset = 0;
    float barLength = 0;
    // The same place as a fraction, 0 at the start and 1 at the end. A drag sets it ahead of
    // offset, which waits for the parent's answer.
    float position = 0;
    float ratio = 1;
    bool canScrollBack = false;
    bool canScrollForward = true;
    int hoveredPart = kPartNone;
    // These boxes are relative to the bar's own top left corner, as are the mouse points compared
    // with them.
    Box backArrowBox{};
    Box forwardArrowBox{};
    Box thumbBox{};
    // Kept after the release and replaced by the next press on the thumb.
    Box thumbBoxAtPress{};
    float pressX = 0, pressY = 0;
    int state = kStateIdle;
    LTimerCallBack<LViewScrollbarBase> repeatTimer{*this};

protected:
    // The axis-specific work, shared by both bars along their axis.
    void ContentSizeUpdatedAlong(bool horizontal);
    void PositionUpdateAlong(int newOffset, bool horizontal);
    void PressAt(int x, int y, bool horizontal);
    void MouseMoveAlong(int x, int y, bool horizontal);
    void PaintAlong(LPaintContext& context, bool horizontal);

    // A box of the bar's own frame in the parent's frame.
    Box Moved(const Box& b) const;
    void RepaintOwnBox(const Box& b);
    const Box* PartBox(int part) const;
    int PartAt(int x, int y) const;
};

template <class T>
class LViewScrollbarV : public LViewScrollbarBase<T> {
public:
    using Container = typename LViewScrollbarBase<T>::Container;
    LViewScrollbarV(Container& parent, int id) : LViewScrollbarBase<T>(parent, id) {}
    ~LViewScrollbarV() override = default;

    void Paint(LPaintContext& context) override { this->PaintAlong(context, false); }
    void EvMouseMove(int x, int y) override { this->MouseMoveAlong(x, y, false); }
    void EvContentSizeUpdated() override { this->ContentSizeUpdatedAlong(false); }
    void PositionUpdate(int newOffset) override { this->PositionUpdateAlong(newOffset, false); }
};

template <class T>
class LViewScrollbarH : public LViewScrollbarBase<T> {
public:
    using Container = typename LViewScrollbarBase<T>::Container;
    LViewScrollbarH(Container& parent, int id) : LViewScrollbarBase<T>(parent, id) {}
    ~LViewScrollbarH() override = default;

    void Paint(LPaintContext& context) override { this->PaintAlong(context, true); }
    // Overridden here alone, because the base's handler already works along the vertical axis.
    void EvMouseLButtonDown(int x, int y) override { this->PressAt(x, y, true); }
    void EvMouseMove(int x, int y) override { this->MouseMoveAlong(x, y, true); }
    void EvContentSizeUpdated() override { this->ContentSizeUpdatedAlong(true); }
    void PositionUpdate(int newOffset) override { this->PositionUpdateAlong(newOffset, true); }
};

using LViewScrollbar = LViewScrollbarBase<LPaintControlPrePaint>;
using LViewScrollbarVertical = LViewScrollbarV<LPaintControlPrePaint>;
using LViewScrollbarHorizontal = LViewScrollbarH<LPaintControlPrePaint>;
