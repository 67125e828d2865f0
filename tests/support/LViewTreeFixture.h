/*
 * Gives tests a view tree without a real surface: a root that answers unit, screen, capture and
 * focus requests by fixed rules, and leaves that log what they are sent. A test makes leaves with
 * the root, or a container below it, as owner, sets their fields, drives the tree and then reads
 * the recorded lists. Messages that neither class answers itself go on to its base class.
 */
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library/views/LViewContainer.h"
#include "mac/controls/LPaintControl.h"

// A root container standing in for the surface: it answers the character
// units (8 by 17 pixels) and records what reaches the top of the tree.
class LTestViewRoot : public LViewContainer {
public:
    using Box = LViewContainer::Box;

    LTestViewRoot() : LViewContainer(LViewWindowNull::GetErrorInstance(), 0)
    {
        // The owner given to the base is only the null error instance, so the root enters itself
        // in the table; the destructor takes it out by its handle.
        handleTable->Register(*this);
    }
    ~LTestViewRoot() override { handleTable->Unregister(handle); }

    void Command(int commandId, long extra) override { commands.emplace_back(commandId, extra); }
    // Adding a half before the cut rounds positive values to the nearest pixel: 0.3 units is 2.4,
    // so 2; 0.35 is 2.8, so 3.
    int MapCharacterUnitsToPixelsX(float units) const override { return int(units * 8 + 0.5f); }
    int MapCharacterUnitsToPixelsY(float units) const override { return int(units * 17 + 0.5f); }
    float GetPixelsFromLogicalPoints(double points) const override { return float(int(points * 2 + 0.5)); }
    Box ScreenRectGet() override { return Box{100, 200, 100 + box.right, 200 + box.bottom}; }
    void InvalidateRect(Box area) override { invalidated.push_back(area); }
    bool MouseCapture(Handle h) override
    {
        capturedChild = h;
        captureFlag = true;
        return true;
    }
    bool MouseRelease() override
    {
        // The flag is read before it is cleared, so a second release in a row returns false.
        const bool was = captureFlag;
        capturedChild = Handle();
        captureFlag = false;
        return was;
    }
    void KeyboardFocusSet(Handle h, bool set) override
    {
        // A view giving up the focus clears it only while it still holds it; a late call leaves
        // the new holder in place.
        if (set)
            keyboardFocus = h;
        else if (keyboardFocus == h)
            keyboardFocus = Handle();
    }
    void TooltipRunSystem(const char* text, int x, int y) override { tooltips.push_back({text, x, y}); }
    void TooltipCloseSystem() override
    {
        TimerReset(kTimerTooltipDelay);
        ++tooltipCloses;
    }
    int MessageHandler(LViewMessage message) override
    {
        // Without a window set by the test, the query falls through to the container's own
        // handler.
        if (message.id == kLViewMsgGetWindow && window && message.data) {
            *reinterpret_cast<LCocoaWindow**>(message.data) = window;
            return 1;
        }
        return LViewContainer::MessageHandler(message);
    }

    struct Tip {
        std::string text;
        int x, y;
    };
    std::vector<std::pair<int, long>> commands;
    std::vector<Box> invalidated;
    std::vector<Tip> tooltips;
    int tooltipCloses = 0;
    LCocoaWindow* window = nullptr;
};

// A leaf that records its events and paints, and answers the focus and
// tooltip queries it is told to.
class LTestLeafView : public LView {
public:
    LTestLeafView(LViewContainer& owner, int viewId) : LView(owner, viewId) {}

    void Paint(LPaintContext&) override
    {
        if (log)
            log->push_back(id);
    }
    int EventHandler(LViewEvent event) override
    {
        int x = 0, y = 0;
        // Events with other payloads are recorded at 0, 0.
        if (event.GetPayloadKind() == kLViewEventPayloadPoint || event.GetPayloadKind() == kLViewEventPayloadRecord)
            event.GetPoint(x, y);
        // Recorded before the callback runs, so onEvent already finds its own event last in the
        // list.
        events.push_back({event.id, x, y});
        if (onEvent)
            onEvent(event);
        return 1;
    }
    int MessageHandler(LViewMessage message) override
    {
        auto answerBool = [&](bool value) {
            if (message.data && message.size == sizeof(bool))
                *reinterpret_cast<bool*>(message.data) = value;
            return 1;
        };
        switch (message.id) {
        case kLViewMsgCanTakeFocus:
            // A leaf that can't take the focus returns 0 and leaves the asker's bool unwritten,
            // whereas the queries below write false and return 1.
            return focusable ? answerBool(true) : 0;
        case kLViewMsgIsControl:
        case kLViewMsgFocusIsControl:
            return answerBool(control);
        case kLViewMsgShowsFocusRect:
            return answerBool(showsFocusRect);
        case kLViewMsgHasTooltip:
            return answerBool(!tip.empty());
        case kLViewMsgGetTooltipText:
            // The asker's buffer must hold kLViewMessageTextBytes; a longer tip is cut to fit,
            // terminator included.
            if (message.data)
                std::snprintf(reinterpret_cast<char*>(message.data), kLViewMessageTextBytes, "%s", tip.c_str());
            return 1;
        case kLViewMsgSetCursor:
            ++cursorSets;
            return 1;
        default:
            return LView::MessageHandler(message);
        }
    }
    void ViewDestroy() override
    {
        if (destroyed)
            destroyed->push_back(id);
    }

    struct Event {
        uint32_t id;
        int x, y;
        bool operator==(const Event& o) const { return id == o.id && x == o.x && y == o.y; }
    };
    std::vector<Event> events;
    std::function<void(LViewEvent&)> onEvent;
    // Both lists belong to the test and must outlive their use here; leaves sharing one show the
    // order across views.
    std::vector<int>* log = nullptr;
    std::vector<int>* destroyed = nullptr;
    bool focusable = false;
    bool control = false;
    bool showsFocusRect = false;
    std::string tip;
    int cursorSets = 0;
};

inline LBoundingBox2T<float> LTestBox(float left, float top, float right, float bottom)
{
    return LBoundingBox2T<float>{left, top, right, bottom};
}
