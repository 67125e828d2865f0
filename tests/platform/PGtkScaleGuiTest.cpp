#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gtk/PGtkBackend.h"

// A process of its own: GDK reads the scale when it opens the display.
TEST(PGtkScaleGuiTest, TheScreenOfADoubledDisplayHasScaleTwoAndHalfTheFrameInPoints)
{
    setenv("GDK_SCALE", "2", 1);
    PRef<PGtkBackend> backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
    ASSERT_TRUE(backend);
    ASSERT_EQ(backend->GetScreenCount(), 1u);
    const PScreen* screen = backend->GetScreen(0);
    EXPECT_EQ(screen->GetBackingScaleFactor(), 2);
    EXPECT_EQ(PBackendGetMainScreenScale(backend.Get()), 2);
    const PRect frame = screen->GetFrame();
    EXPECT_EQ(frame.origin.x, 0);
    EXPECT_EQ(frame.origin.y, 0);
    EXPECT_EQ(frame.size.width, 720);
    EXPECT_EQ(frame.size.height, 450);
}
