/*
 * Checks two things that need no open display: creating the backend must return null when no
 * display is named, and the test-support translator must turn each described GDK event into the
 * right event type or decline it. The second check runs a table of cases through one loop, so a
 * new mapping needs only a new row.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gtk/PGtkBackend.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/windows/PRunLoop.h"

// Headless: what the GTK backend does without a display. The gui tests
// (PGtk*GuiTest.cpp) open one under Xvfb.

TEST(PGtkBackendTest, WithoutADisplayCreateFailsCleanly)
{
    // Both variables must go, since GDK can open either an X11 or a Wayland display and one left
    // set could let the creation succeed.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(PGtkBackend::Create(), nullptr);
    // And again: a failed open leaves nothing behind that refuses a retry.
    EXPECT_EQ(PGtkBackend::Create(), nullptr);
}

TEST(PGtkBackendTest, GdkInputEventsBecomeTheirEventKindsAndTheRestGoesToGtk)
{
    using K = PGtkTestEventKind;
    struct Case {
        PGtkTestEvent event;
        bool funnelled;
        // Compared only when funnelled is true; in the declined rows the value is a filler.
        PEventType type;
    };
    // In the Motion rows the third value holds the buttons down, bit n - 1 for button n: 1u << 2
    // is button 3 and gives RightMouseDragged.
    const Case cases[] = {
        {{K::ButtonPress, 1}, true, PEventType::LeftMouseDown},
        {{K::ButtonPress, 3}, true, PEventType::RightMouseDown},
        {{K::ButtonPress, 2}, true, PEventType::OtherMouseDown},
        {{K::ButtonRelease, 1}, true, PEventType::LeftMouseUp},
        {{K::ButtonRelease, 3}, true, PEventType::RightMouseUp},
        {{K::ButtonRelease, 8}, true, PEventType::OtherMouseUp},
        {{K::Motion, 0, 0}, true, PEventType::MouseMoved},
        {{K::Motion, 0, 1u << 0}, true, PEventType::LeftMouseDragged},
        {{K::Motion, 0, 1u << 2}, true, PEventType::RightMouseDragged},
        {{K::Motion, 0, 1u << 1}, true, PEventType::OtherMouseDragged},
        // The left button wins when several are held.
        {{K::Motion, 0, (1u << 0) | (1u << 2)}, true, PEventType::LeftMouseDragged},
        {{K::KeyPress}, true, PEventType::KeyDown},
        {{K::KeyRelease}, true, PEventType::KeyUp},
        {{K::KeyPress, 0, 0, true}, true, PEventType::FlagsChanged},
        {{K::KeyRelease, 0, 0, true}, true, PEventType::FlagsChanged},
        {{K::Scroll}, true, PEventType::ScrollWheel},
        {{K::Enter}, true, PEventType::MouseEntered},
        {{K::Leave}, true, PEventType::MouseExited},
        // GDK repeats a double click after its presses; GTK keeps it.
        {{K::DoubleButtonPress, 1}, false, PEventType::LeftMouseDown},
        {{K::Delete}, false, PEventType::LeftMouseDown},
    };
    for (const Case& c : cases) {
        // No row expects Periodic, so a translator that returns true without writing the type
        // fails the comparison below.
        PEventType type = PEventType::Periodic;
        const bool funnelled = PGtkTestEventType(c.event, &type);
        EXPECT_EQ(funnelled, c.funnelled) << static_cast<int>(c.event.kind);
        if (c.funnelled) {
            EXPECT_EQ(type, c.type) << static_cast<int>(c.event.kind) << " button " << c.event.button;
        }
    }
    // A kind number of 99 must be declined, and the out parameter must keep its earlier value.
    PEventType untouched = PEventType::Periodic;
    EXPECT_FALSE(PGtkTestEventType(PGtkTestEvent{static_cast<K>(99)}, &untouched));
    EXPECT_EQ(untouched, PEventType::Periodic);
}
