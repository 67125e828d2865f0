/*
 * Drives global event monitors, view event forwarding and tracking area ownership without a real
 * window. One test feeds events to PApplication as if they came from another application and reads
 * what each registered handler recorded. The other calls mouse methods straight on a nested view
 * and counts what reaches its superview. The application object is shared by the whole process, so
 * the monitor test calls Reset before it registers handlers and again before they go out of scope.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/PApplication.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PView.h"

namespace {

struct Watcher : PEventMonitorHandler {
    std::vector<PEventType> seen;
    PObject* removeOnEvent = nullptr;
    PEvent* HandleEvent(PEvent* event) override
    {
        seen.push_back(event->GetType());
        // Removing from inside the handler exercises a change of the monitor list while an event
        // is being delivered.
        if (removeOnEvent)
            PApplication::Get().RemoveGlobalEventMonitor(removeOnEvent);
        return nullptr;
    }
};

struct Counting : PView {
    int downs = 0, wheels = 0;
    void MouseDown(PEvent*) override { ++downs; }
    void ScrollWheel(PEvent*) override { ++wheels; }
};

} // namespace

TEST(PMouseEventTest, GlobalMonitorsSeeTheEventsOfTheirMaskUntilRemoved)
{
    PApplication::Get().Reset();
    Watcher clicks, all;
    PObject* a = PApplication::Get().AddGlobalEventMonitor(PEventMaskOf(PEventType::LeftMouseDown), &clicks);
    PObject* b = PApplication::Get().AddGlobalEventMonitor(PEventMaskAny, &all);
    EXPECT_EQ(PApplication::Get().AddGlobalEventMonitor(PEventMaskAny, nullptr), nullptr);
    PRef<PMouseEvent> down = PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, nullptr, PPoint{}));
    PRef<PMouseEvent> up = PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseUp, nullptr, PPoint{}));
    PApplication::Get().UserEventInOtherApplication(down.Get());
    PApplication::Get().UserEventInOtherApplication(up.Get());
    EXPECT_EQ(clicks.seen, std::vector<PEventType>{PEventType::LeftMouseDown});
    EXPECT_EQ(all.seen, (std::vector<PEventType>{PEventType::LeftMouseDown, PEventType::LeftMouseUp}));

    // Removing the other monitor on the way skips it for that event.
    clicks.seen.clear();
    all.seen.clear();
    // The clicks monitor was added before the other and is called before it, so b is gone by the
    // time its turn comes.
    clicks.removeOnEvent = b;
    PApplication::Get().UserEventInOtherApplication(down.Get());
    EXPECT_EQ(clicks.seen.size(), 1u);
    EXPECT_TRUE(all.seen.empty());
    // Removal leaves the caller's own reference alone, so the handle from AddGlobalEventMonitor
    // still has to be released.
    b->Release();

    // Reset drops the rest; the caller's handle stays good to remove.
    PApplication::Get().Reset();
    PApplication::Get().UserEventInOtherApplication(down.Get());
    EXPECT_EQ(clicks.seen.size(), 1u);
    PApplication::Get().RemoveGlobalEventMonitor(a);
    a->Release();
}

TEST(PMouseEventTest, MouseEventsClimbTheSuperviewsAndTrackingAreasAreRetained)
{
    PRef<Counting> outer = PRef<Counting>::Adopt(new Counting);
    PRef<PView> inner = PRef<PView>::Adopt(new PView);
    outer->AddSubview(inner.Get());
    PRef<PMouseEvent> down = PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, nullptr, PPoint{}, PEventModifierFlagShift, 2));
    inner->MouseDown(down.Get());
    inner->ScrollWheel(down.Get());
    inner->MouseEntered(down.Get()); // entering concerns the area's owner only
    EXPECT_EQ(outer->downs, 1);
    EXPECT_EQ(outer->wheels, 1);
    EXPECT_EQ(down->GetModifierFlags(), PEventModifierFlagShift);
    EXPECT_EQ(down->GetClickCount(), 2);
    EXPECT_EQ(down->GetButtonNumber(), 0);

    auto* area = new PTrackingArea(PRectMake(0, 0, 10, 10), PTrackingMouseMoved, inner.Get());
    inner->AddTrackingArea(area);
    inner->AddTrackingArea(area); // once only
    EXPECT_EQ(inner->GetTrackingAreas().size(), 1u);
    // One reference from new and one from the view. Had the second add retained again, this would
    // be 3.
    EXPECT_EQ(area->GetRetainCount(), 2);
    inner->RemoveTrackingArea(area);
    EXPECT_EQ(area->GetRetainCount(), 1);
    inner->AddTrackingArea(area);
    area->Release(); // the view keeps the last reference until it goes
}
