#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mac/LMacWindow.h"
#include "mac/LMacWindowManager.h"
#include "platform/PApplication.h"
#include "platform/PBackend.h"
#include "platform/PGtkBackend.h"
#include "platform/PGtkTestSupport.h"
#include "platform/PRunLoop.h"
#include "platform/PWindow.h"
#include "tests/support/LMacWindowFixture.h"

// Window objects on the GTK backend: a PGtkBackend installed as the
// current backend (its GLib loop the main loop), on the display of
// DISPLAY, without a window manager.
class LGtkWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        PApplication::Get().Reset();
        m_backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
        ASSERT_TRUE(m_backend) << "no X display";
        m_install = new PBackendInstallation(m_backend.Get());
    }
    void TearDown() override
    {
        // What is still posted must not outlive the test's windows.
        if (m_backend)
            for (int i = 0; i < 20 && PRunLoopGetMain().RunOnce(0) > 0; ++i) {
            }
        delete m_install;
        m_install = nullptr;
        m_backend.Reset();
        PApplication::Get().Reset();
    }
    // Turns the main loop until the condition holds, waiting at most 10 ms
    // a turn and 2000 turns in all.
    static bool Until(const std::function<bool()>& condition)
    {
        for (int turn = 0; turn < 2000 && !condition(); ++turn)
            PRunLoopGetMain().RunOnce(10000);
        return condition();
    }
    static PGtkTestWindowState StateOf(const PWindow* window)
    {
        PGtkTestWindowState state;
        EXPECT_TRUE(PGtkTestGetWindowState(window, &state));
        return state;
    }
    static bool Mapped(const PWindow* window)
    {
        PGtkTestWindowState state;
        return PGtkTestGetWindowState(window, &state) && state.mapped;
    }

    PRef<PGtkBackend> m_backend;
    PBackendInstallation* m_install = nullptr;
};
