#pragma once

#include <unistd.h>

#include <cstdlib>

// A user's hands and eyes on an X server of the test's own: xdotool for
// the keys, the pointer and the windows, ImageMagick's import for
// screenshots. Every call has a limit; nothing sleeps longer than a poll
// step. The server has no window manager, so a new window gets the
// keyboard focus only through Focus.
//
//   testsupport::XDriver x(server.GetDisplay());
//   const std::string window = x.WaitForWindow(app.Pid(), 30000);
//   x.Focus(window);
//   x.Key("ctrl+s");

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ProcessGroup.h"
#include "tests/support/ScreenStaves.h"

namespace testsupport {

struct XGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    long long Area() const { return static_cast<long long>(width) * height; }
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

class XDriver {
public:
    // Each xdotool call may take this long.
    static constexpr int kCallLimitMs = 10000;

    explicit XDriver(std::string display) : m_display(std::move(display)) {}

    // xdotool with the arguments; its result.
    LimitedRun Xdo(const std::vector<std::string>& args, int limitMs = kCallLimitMs) const
    {
        std::vector<std::string> argv = {"env", "DISPLAY=" + m_display, "xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunWithin(argv, limitMs);
    }
    bool Do(const std::vector<std::string>& args, int limitMs = kCallLimitMs) const
    {
        return Xdo(args, limitMs).status == 0;
    }

    // The mapped windows of the process, in the server's order.
    std::vector<std::string> VisibleWindows(pid_t pid) const
    {
        std::vector<std::string> ids;
        std::istringstream out(Xdo({"search", "--onlyvisible", "--pid", std::to_string(pid)}).out);
        for (std::string id; out >> id;)
            ids.push_back(id);
        return ids;
    }

    // The process's largest mapped window once it has one (xdotool search
    // --sync), "" after the limit.
    std::string WaitForWindow(pid_t pid, int limitMs) const
    {
        const LimitedRun found = Xdo({"search", "--sync", "--onlyvisible", "--pid", std::to_string(pid)}, limitMs);
        if (found.status != 0)
            return "";
        return Largest(VisibleWindows(pid));
    }

    // A mapped window of the process that is not among the known ones
    // (a dialog, an alert, a menu) and at least 80 x 60 pixels, so that a
    // tooltip is none; "" after the limit.
    std::string WaitForNewWindow(pid_t pid, const std::vector<std::string>& known, int limitMs) const
    {
        std::string found;
        PollUntil(
            [&] {
                for (const std::string& id : VisibleWindows(pid)) {
                    bool old = false;
                    for (const std::string& k : known)
                        old = old || k == id;
                    const XGeometry g = old ? XGeometry() : Geometry(id);
                    if (!old && g.width >= 80 && g.height >= 60) {
                        found = id;
                        return true;
                    }
                }
                return false;
            },
            limitMs, 50);
        return found;
    }

    // Whether the window is gone (unmapped or destroyed) within the limit.
    bool WaitWindowGone(pid_t pid, const std::string& window, int limitMs) const
    {
        return PollUntil(
            [&] {
                for (const std::string& id : VisibleWindows(pid))
                    if (id == window)
                        return false;
                return true;
            },
            limitMs, 50);
    }

    XGeometry Geometry(const std::string& window) const
    {
        XGeometry g;
        std::istringstream out(Xdo({"getwindowgeometry", "--shell", window}).out);
        for (std::string line; std::getline(out, line);) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X")
                g.x = value;
            else if (key == "Y")
                g.y = value;
            else if (key == "WIDTH")
                g.width = value;
            else if (key == "HEIGHT")
                g.height = value;
        }
        return g;
    }

    std::string Largest(const std::vector<std::string>& windows) const
    {
        std::string best;
        long long area = -1;
        for (const std::string& id : windows) {
            const long long a = Geometry(id).Area();
            if (a > area) {
                area = a;
                best = id;
            }
        }
        return best;
    }

    // The keyboard focus on the window, waiting until the server did it.
    bool Focus(const std::string& window) const { return Do({"windowfocus", "--sync", window}); }

    // Keys as xdotool names them ("3", "ctrl+shift+z", "Return").
    bool Key(const std::string& keys) const { return Do({"key", "--clearmodifiers", keys}); }
    bool Type(const std::string& text) const { return Do({"type", "--delay", "20", text}); }
    // Types text into the focused entry, replacing what it held, and reads
    // the entry back through the clipboard; types again when keys were lost
    // (a file chooser's completion can swallow some while it pops up).
    bool TypeChecked(const std::string& text) const
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            // Pasted first: a file chooser's completion, which pops up for
            // a prefix that several folders share, can swallow typed keys
            // but not a paste; typed on the later tries.
            if (!Key("ctrl+a") || !(attempt < 2 ? Paste(text) : Type(text)))
                return false;
            usleep(300 * 1000);
            if (!Key("ctrl+a") || !Key("ctrl+c"))
                return false;
            usleep(200 * 1000);
            const LimitedRun held =
                RunWithin({"env", "DISPLAY=" + m_display, "xclip", "-o", "-selection", "clipboard"}, 5000);
            if (held.status == 0 && held.out == text)
                return Key("End");
        }
        return false;
    }
    // The text put on the clipboard, then Ctrl+V into the focused field.
    bool Paste(const std::string& text) const
    {
        char path[] = "/tmp/xdriver-clipXXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return false;
        const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
        close(fd);
        // xclip stays behind to serve the selection: its output goes to
        // /dev/null, so that waiting for the command's output ends.
        const std::string command =
            "DISPLAY=" + m_display + " xclip -selection clipboard -i " + path + " >/dev/null 2>&1";
        const bool held = written && RunWithin({"sh", "-c", command}, 5000).status == 0;
        unlink(path);
        return held && Key("ctrl+v");
    }
    bool MoveTo(int x, int y) const { return Do({"mousemove", "--sync", std::to_string(x), std::to_string(y)}); }
    bool Click(int x, int y) const { return MoveTo(x, y) && Do({"click", "1"}); }

    // The whole screen as a PNG file at path and read back; false when
    // import or convert fail.
    bool Screenshot(const std::string& path, ScreenImage* image) const
    {
        if (RunWithin({"env", "DISPLAY=" + m_display, "import", "-window", "root", path}, 30000).status != 0)
            return false;
        return ReadPicture(path, image);
    }

    // Any picture ImageMagick reads, through a PPM beside it.
    static bool ReadPicture(const std::string& path, ScreenImage* image)
    {
        const std::string ppm = path + ".ppm";
        const bool converted = RunWithin({"convert", path, "-alpha", "off", ppm}, 30000).status == 0;
        const bool loaded = converted && LoadPPM(ppm, image);
        unlink(ppm.c_str());
        return loaded;
    }

    const std::string& Display() const { return m_display; }

private:
    std::string m_display;
};

} // namespace testsupport
