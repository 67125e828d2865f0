#pragma once

// Launching a program on an X server of the benchmark's own and timing
// what the user waits for: the first top-level window mapped (seen as the
// server's MapNotify on the root window; there is no window manager, so
// top-level windows are the root's children), or the first page shown
// (a strip of the root window through XGetImage, polled every 10 ms until
// the staff finder of the end-to-end tests sees a stave). Each launch gets a
// fresh HOME and XDG folders; the program is asked to quit (SIGTERM)
// afterwards and waited for, outside the timed part. Include it after the
// project's headers: Xlib defines macros such as None and Status.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ProcessGroup.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ScreenStaves.h"

namespace bench {

class AppLaunchServer {
public:
    // Starts the server and watches its root window; the reason when it fails.
    std::string Start()
    {
        std::string reason;
        if (!m_server.Start({"-screen", "0", "1440x900x24"}, &reason))
            return reason;
        m_display = XOpenDisplay(m_server.GetDisplay().c_str());
        if (!m_display)
            return "cannot open the display " + m_server.GetDisplay();
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
        return "";
    }
    ~AppLaunchServer()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // Drops the events so far (those of earlier launches).
    void Drain()
    {
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent e;
            XNextEvent(m_display, &e);
        }
    }

    // Waits for a top-level window to be mapped (its id in *mapped when
    // given); false after the limit.
    bool WaitForMap(int limitMs, Window* mapped = nullptr)
    {
        const long long end = testsupport::MonotonicMs() + limitMs;
        for (;;) {
            while (XPending(m_display)) {
                XEvent e;
                XNextEvent(m_display, &e);
                if (e.type == MapNotify && !e.xmap.override_redirect) {
                    if (mapped)
                        *mapped = e.xmap.window;
                    return true;
                }
            }
            const long long left = end - testsupport::MonotonicMs();
            if (left <= 0)
                return false;
            pollfd p{ConnectionNumber(m_display), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
        }
    }

    // The pixels of a strip of the root window: the middle third of its
    // width, all its height (staves cross it; a smaller image keeps the
    // single-threaded server free for the program's drawing).
    bool Grab(testsupport::ScreenImage* image)
    {
        const Window root = DefaultRootWindow(m_display);
        XWindowAttributes a;
        XGetWindowAttributes(m_display, root, &a);
        const int left = a.width / 3, width = a.width / 3;
        XImage* x = XGetImage(m_display, root, left, 0, width, a.height, AllPlanes, ZPixmap);
        if (!x)
            return false;
        image->width = width;
        image->height = a.height;
        image->rgb.resize(static_cast<size_t>(width) * a.height * 3);
        uint8_t* out = image->rgb.data();
        for (int y = 0; y < a.height; ++y)
            for (int px = 0; px < width; ++px) {
                const unsigned long v = XGetPixel(x, px, y);
                *out++ = static_cast<uint8_t>(v >> 16);
                *out++ = static_cast<uint8_t>(v >> 8);
                *out++ = static_cast<uint8_t>(v);
            }
        XDestroyImage(x);
        return true;
    }

    // Polls the screen every 10 ms until a stave shows; false after the limit.
    bool WaitForStave(int limitMs)
    {
        testsupport::ScreenImage image;
        return testsupport::PollUntil([&] { return Grab(&image) && !testsupport::FindStaves(image).empty(); },
                                      limitMs, 10);
    }

    // Polls a band of the window every 5 ms until the test holds for its
    // pixels (0xRRGGBB): the top rows, the right-most pixels of each (at
    // most the width given); false after the limit or when the window went.
    template <class Test>
    bool WaitForPixels(Window window, int bandWidth, int bandHeight, Test test, int limitMs)
    {
        std::vector<unsigned long> pixels;
        return testsupport::PollUntil(
            [&] {
                XWindowAttributes a;
                if (!XGetWindowAttributes(m_display, window, &a) || a.map_state != IsViewable)
                    return false;
                const int w = bandWidth < a.width ? bandWidth : a.width;
                const int h = bandHeight < a.height ? bandHeight : a.height;
                if (w <= 0 || h <= 0)
                    return false;
                XImage* x = XGetImage(m_display, window, a.width - w, 0, w, h, AllPlanes, ZPixmap);
                if (!x)
                    return false;
                pixels.clear();
                for (int y = 0; y < h; ++y)
                    for (int px = 0; px < w; ++px)
                        pixels.push_back(XGetPixel(x, px, y) & 0xffffff);
                XDestroyImage(x);
                return test(pixels);
            },
            limitMs, 5);
    }

    const std::string& DisplayName() const { return m_server.GetDisplay(); }

private:
    PrivateXServer m_server;
    ::Display* m_display = nullptr;
};

// One launch of a program with a fresh HOME: started, waited for by the
// caller, then asked to quit.
class AppLaunch {
public:
    AppLaunch() : m_scratch("duveziz-bench-")
    {
        for (const char* sub : {"/home", "/config", "/data", "/cache", "/runtime"})
            mkdir((m_scratch.Path() + sub).c_str(), 0700);
    }
    ~AppLaunch() { Quit(); }

    bool Start(const std::vector<std::string>& args, const std::string& display)
    {
        return StartIn(m_scratch.Path(), args, display);
    }
    // The same in the HOME of another launch that has quit: a run after
    // the first, with its settings kept.
    bool StartAgain(const AppLaunch& earlier, const std::vector<std::string>& args, const std::string& display)
    {
        return StartIn(earlier.m_scratch.Path(), args, display);
    }
    bool Running() { return m_process.Running(); }
    std::string Log() const { return m_process.Log(); }

    // SIGTERM, up to 30 seconds for the program to end, then SIGKILL.
    void Quit()
    {
        if (m_process.Running()) {
            m_process.Signal(SIGTERM);
            m_process.WaitExit(30000);
        }
        m_process.Kill();
    }

private:
    bool StartIn(const std::string& root, const std::vector<std::string>& args, const std::string& display)
    {
        const std::map<std::string, std::string> env = testsupport::FreshDesktopEnvironment(root, display);
        return m_process.Start(args, env, root + "/program.log", root);
    }

    testsupport::ScratchFolder m_scratch;
    testsupport::ProcessGroup m_process;
};

} // namespace bench
