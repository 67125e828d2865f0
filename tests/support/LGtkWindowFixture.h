#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/gtk/PGtkBackend.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/PrivateXServer.h"

// Runs the step on the main loop once the condition holds, checking every
// 10 ms: what a test does while a modal loop has the main thread.
class WhenReady {
public:
    WhenReady(std::function<bool()> condition, std::function<void()> step)
        : m_condition(std::move(condition)), m_step(std::move(step))
    {
        m_timer = PRunLoopGetMain().CreateTimer(&WhenReady::Fired, this);
        m_timer->SetDelay(10000);
    }
    ~WhenReady()
    {
        m_timer->Invalidate();
        m_timer->Release();
    }
    bool Done() const { return m_done; }

private:
    static void Fired(PTimer* timer, void* context)
    {
        auto* self = static_cast<WhenReady*>(context);
        if (!self->m_condition()) {
            timer->SetDelay(10000);
            return;
        }
        self->m_done = true;
        self->m_step();
    }
    std::function<bool()> m_condition;
    std::function<void()> m_step;
    PTimer* m_timer = nullptr;
    bool m_done = false;
};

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
    // Turns the main loop until the condition holds, at most 30 s by the
    // clock: a turn ends at every event, so under load a count of turns runs
    // out long before the window system has answered.
    static bool Until(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end)
                return condition();
            PRunLoopGetMain().RunOnce(10000);
        }
        return true;
    }
    // Lets what is pending happen (repaints, timers due now, the events of
    // a pointer move): at least 30 turns, then until three turns in a row
    // found nothing to do, at most 2 s.
    static void Settle()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int quiet = 0;
        for (int turn = 0; (turn < 30 || quiet < 3) && std::chrono::steady_clock::now() < end; ++turn)
            quiet = PRunLoopGetMain().RunOnce(10000) == 0 ? quiet + 1 : 0;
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

// The same on an X server of the process's own (Xvfb, 1440 x 900), so that
// what a test does to the pointer, the keyboard, the focus or the
// selections touches no other test; GTK's simple input method, with no
// input-method daemon in the way. xdotool drives the server.
class LGtkPrivateServerFixture : public LGtkWindowFixture {
public:
    // The server's screen, "WxHxD". An executable whose windows need the
    // room of 1440 x 900 points at scale 2 sets it before its first test
    // (from a static initialiser).
    static std::string& ScreenGeometry()
    {
        static std::string geometry = "1440x900x24";
        return geometry;
    }

protected:
    static void SetUpTestSuite() { ServerFailure(); }
    void SetUp() override
    {
        if (!ServerFailure().empty())
            GTEST_SKIP() << ServerFailure();
        if (!HasProgram("xdotool"))
            GTEST_SKIP() << "xdotool is not installed";
        LGtkWindowFixture::SetUp();
    }
    // Empty once the server runs; started on the first call.
    static const std::string& ServerFailure()
    {
        static std::string failure;
        static PrivateXServer server;
        static const bool started = [] {
            setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
            return server.Start({"-screen", "0", ScreenGeometry()}, &failure);
        }();
        (void)started;
        return failure;
    }
    // xdotool with the arguments once the server handled all we sent; its
    // exit status.
    static int Xdotool(const std::string& arguments)
    {
        PGtkTestSync();
        return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
    }
    static std::string XId(const PWindow* window) { return std::to_string(PGtkTestGetXWindow(window)); }
    // The shown window gets the keyboard focus from the window system and
    // becomes key. Without a window manager the focus would otherwise
    // follow the pointer.
    static bool GiveFocus(PWindow* window)
    {
        if (!Until([&] { return Mapped(window); }))
            return false;
        return Xdotool("windowfocus --sync " + XId(window)) == 0 && Until([&] { return window->IsKeyWindow(); });
    }
};

// The same at GDK scale 1, where a point is a device pixel; skipped when
// GDK already started at another scale in this process.
class LGtkScaleOneFixture : public LGtkPrivateServerFixture {
protected:
    void SetUp() override
    {
        setenv("GDK_SCALE", "1", 1);
        LGtkPrivateServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (PBackendGetMainScreenScale(m_backend.Get()) != 1)
            GTEST_SKIP() << "GDK started at another scale in this process";
    }
};
