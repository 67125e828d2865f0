/*
 * Checks which backend and which main run loop are current while installations begin, nest and
 * end. Scoped installations and the plain install call change the same current backend, which
 * starts out as a fallback, and the main loop follows it. Retain counts show that an installation
 * holds a reference and gives it back.
 */
#include <gtest/gtest.h>

#include "platform/windows/PBackend.h"
#include "platform/windows/PRunLoop.h"

TEST(PBackendTest, TheCurrentBackendIsTheInstalledOneWithItsLoopAsTheMainLoop)
{
    PBackend* const fallback = PBackendGetCurrent();
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->GetName(), "null");
    EXPECT_EQ(PBackendGetCurrent(), fallback); // made once
    // Kept by address, so that the later checks prove the very same loop comes back.
    PRunLoop* const defaultLoop = &PRunLoopGetMain();

    PRef<PNullBackend> outer = PRef<PNullBackend>::Adopt(new PNullBackend);
    PRef<PNullBackend> inner = PRef<PNullBackend>::Adopt(new PNullBackend);
    {
        PBackendInstallation installation(outer.Get());
        EXPECT_EQ(PBackendGetCurrent(), outer.Get());
        EXPECT_EQ(&PRunLoopGetMain(), outer->GetRunLoop());
        // One reference is the test's own, the other the installation's.
        EXPECT_EQ(outer->GetRetainCount(), 2);
        {
            PBackendInstallation nested(inner.Get());
            EXPECT_EQ(PBackendGetCurrent(), inner.Get());
            EXPECT_EQ(&PRunLoopGetMain(), inner->GetRunLoop());
        }
        EXPECT_EQ(PBackendGetCurrent(), outer.Get());
        EXPECT_EQ(&PRunLoopGetMain(), outer->GetRunLoop());
    }
    EXPECT_EQ(PBackendGetCurrent(), fallback);
    EXPECT_EQ(&PRunLoopGetMain(), defaultLoop);
    EXPECT_EQ(outer->GetRetainCount(), 1);
    EXPECT_EQ(inner->GetRetainCount(), 1);

    // A loop installed on its own comes back after the backend's time.
    PRef<PRunLoop> own = PRef<PRunLoop>::Adopt(new PNullRunLoop);
    {
        PRunLoopInstallation loopInstallation(own.Get());
        {
            PBackendInstallation installation(outer.Get());
            EXPECT_EQ(&PRunLoopGetMain(), outer->GetRunLoop());
        }
        EXPECT_EQ(&PRunLoopGetMain(), own.Get());
        // Installing a loop alone leaves the current backend as it was.
        EXPECT_EQ(PBackendGetCurrent(), fallback);
    }
    EXPECT_EQ(&PRunLoopGetMain(), defaultLoop);

    // The plain calls: the previous backend comes back with a reference.
    EXPECT_EQ(PBackendInstallCurrent(outer.Get()), nullptr);
    // The install above returned null although the fallback was current: the fallback is not
    // handed out as a previous backend.
    EXPECT_EQ(&PRunLoopGetMain(), outer->GetRunLoop());
    // Null uninstalls. The returned pointer carries the reference the installation held, so it
    // must be released here for the count to fall back to 1.
    PBackend* const previous = PBackendInstallCurrent(nullptr);
    EXPECT_EQ(previous, outer.Get());
    previous->Release();
    EXPECT_EQ(&PRunLoopGetMain(), defaultLoop);
    EXPECT_EQ(outer->GetRetainCount(), 1);
}
