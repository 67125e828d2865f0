/*
 * Drives modal dialogs from inside while they are open. Each case first registers a WhenReady
 * condition, then opens its dialog with a call that returns once the dialog has closed; the
 * condition is polled meanwhile, takes the screenshots and sends the input. Draw counts of the
 * modal window tell when a picture is complete. The fixture swaps the desktop launcher for a
 * recorder, so a clicked link ends up in a list that the cases compare, and no browser starts.
 */
#pragma once

// The About box and the rating question over the real main window on
// GTK: About from the application menu's command, each tab, the link, and
// the rating dialog closed with Escape. Screenshots go under
// tests/AboutBox/scale<N>/ of the build tree, for a look by eye. Used by
// one test program per GDK scale.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mainwindow/MainDialog.h"
#include "mac/dialogs/LAboutBox.h"
#include "mac/controls/LHyperLink.h"
#include "mac/controls/LTabView.h"
#include "platform/files/PDesktop.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace aboutgui {

// Follows the link to the running program and cuts off two path parts, the file name and its
// folder: /b/tests/prog gives /b. Falls back to the current folder if the link can't be read.
inline std::string BuildTree()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return ".";
    // readlink writes no terminating zero, which is why one byte of the buffer was held back.
    self[n] = 0;
    std::string build(self);
    build = build.substr(0, build.rfind('/'));
    return build.substr(0, build.rfind('/'));
}

inline PWindow* Modal()
{
    return PApplication::Get().GetModalWindow();
}

// A window that has the title but hasn't drawn yet doesn't count, so callers never act on an empty
// dialog.
inline bool ModalTitled(const char* title)
{
    PWindow* window = Modal();
    return window && std::string(window->GetTitle()) == title && PGtkTestGetDrawCount(window) > 0;
}

inline PView* ModalControl(int id)
{
    PWindow* window = Modal();
    return window ? window->GetContentView()->FindViewWithTag(id) : nullptr;
}

// Shared by the launcher callback, which has no fixture to write to, and the cases that read it;
// SetUp empties it.
inline std::vector<std::string>& Opened()
{
    static std::vector<std::string> opened;
    return opened;
}

// Stands in for the real launcher: keeps the first argument after the program name, or an empty
// string if there is none, and starts nothing.
inline bool RecordOpen(const char* const* argv, void*)
{
    Opened().push_back(argv[1] ? argv[1] : "");
    return true;
}

// True once the modal window drew and then drew nothing more over a few
// polls: what the screen shows is its whole picture.
class Settled {
public:
    bool operator()()
    {
        PWindow* window = Modal();
        const uint64_t count = window ? PGtkTestGetDrawCount(window) : 0;
        // A new draw, or no window at all, starts the count over. If the count stays at 3, the
        // first poll stores it and the tenth poll after that returns true.
        if (!window || count == 0 || count != m_count) {
            m_count = count;
            m_quiet = 0;
            return false;
        }
        return ++m_quiet >= 10;
    }

private:
    uint64_t m_count = 0;
    int m_quiet = 0;
};

template <int Scale>
class AboutBoxGui : public LGtkPrivateServerFixture {
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, because GDK reads the variable when it starts.
        setenv("GDK_SCALE", std::to_string(Scale).c_str(), 1);
        LGtkPrivateServerFixture::SetUp();
        // A skip or fatal failure in the base only leaves the base's SetUp, so it has to be
        // checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (PBackendGetMainScreenScale(m_backend.Get()) != Scale)
            GTEST_SKIP() << "GDK started at another scale in this process";
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        Opened().clear();
        // In place before the main window exists, so nothing the window does can reach the real
        // desktop.
        PDesktopSetLauncher(&RecordOpen, nullptr);
        m_shots = BuildTree() + "/tests/AboutBox/scale" + std::to_string(Scale);
        std::filesystem::create_directories(m_shots);
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        // Lets events still queued from opening and focusing the window be handled before a case
        // begins.
        for (int i = 0; i < 20; ++i)
            PRunLoopGetMain().RunOnce(10000);
    }
    void TearDown() override
    {
        // Also runs when SetUp stopped early, in which case there is no main window to take down.
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
        }
        PDesktopSetLauncher(nullptr, nullptr);
        m_scratch.Restore();
        LGtkPrivateServerFixture::TearDown();
    }
    bool Shot(const std::string& name)
    {
        // Pending drawing has to reach the server first, since import captures the root window as
        // it stands there.
        PGtkTestSync();
        return std::system(("import -window root '" + m_shots + "/" + name + ".png'").c_str()) == 0;
    }
    // The modal window's client size in points.
    static PSize ModalSize() { return Modal() ? Modal()->GetContentView()->GetFrame().size : PSize{}; }

    void AboutBoxTabsAndLink()
    {
        const double s = Scale;
        struct Step {
            int tab; // -1: the link, then Escape
            const char* shot;
            double width, height; // in points: 42.5 x 13.5 or 62.5 x 35.3 characters of 8 x 17
        };
        // Sizes are rounded to whole device pixels and then turned back into points. The height
        // 13.5 * 17 = 229.5 becomes 230 at scale 1 but stays 229.5 at scale 2, where it is 459
        // pixels. The last step returns to the first tab to check that the box shrinks again.
        const Step steps[] = {
            {0, "about", int(42.5 * 8 * s + 0.5) / s, int(13.5 * 17 * s + 0.5) / s},
            {1, "license-terms", int(62.5 * 8 * s + 0.5) / s, int(35.3 * 17 * s + 0.5) / s},
            {2, "credits", int(62.5 * 8 * s + 0.5) / s, int(35.3 * 17 * s + 0.5) / s},
            {0, "about-again", int(42.5 * 8 * s + 0.5) / s, int(13.5 * 17 * s + 0.5) / s},
        };
        size_t next = 0;
        uint64_t drawn = 0;
        bool first = true;
        Settled settled;
        bool closed = false;
        // Each step once the box has drawn what the one before asked for.
        WhenReady walk(
            [&] {
                for (;;) {
                    if (!ModalTitled("About Duveziz Ostrel"))
                        return false;
                    // After a tab change the old picture may still be up and already quiet, so at
                    // least one newer draw is required before it may count as settled.
                    if (!first && PGtkTestGetDrawCount(Modal()) <= drawn)
                        return false;
                    if (!settled())
                        return false;
                    first = false;
                    const PSize size = ModalSize();
                    if (next < std::size(steps)) {
                        const Step& step = steps[next];
                        EXPECT_NEAR(size.width, step.width, 0.01) << step.shot;
                        EXPECT_NEAR(size.height, step.height, 0.01) << step.shot;
                        EXPECT_TRUE(Shot(step.shot));
                        ++next;
                        auto* tabs = dynamic_cast<LCocoaTabViewImpl*>(ModalControl(LAboutBox::kTabsId));
                        EXPECT_NE(tabs, nullptr);
                        if (!tabs)
                            return true;
                        EXPECT_EQ(tabs->GetCount(), 3);
                        // Taken before the tab is selected, so that the redraw this causes counts
                        // as new.
                        drawn = PGtkTestGetDrawCount(Modal());
                        // After the last step there is no tab left to select, and the same pass
                        // goes on to the link.
                        if (next < std::size(steps)) {
                            tabs->SelectTab(steps[next].tab);
                            return false;
                        }
                    }
                    // The link, clicked, opens the product page; Escape closes.
                    auto* link = dynamic_cast<LCocoaHyperLinkImpl*>(ModalControl(LAboutBox::kLinkId));
                    EXPECT_NE(link, nullptr);
                    if (link) {
                        // A point just inside the link's corner, converted from the link's own
                        // coordinates for an event addressed to the window.
                        const PPoint p = link->ConvertPointToView(PPointMake(4, 4), nullptr);
                        for (PEventType type : {PEventType::LeftMouseDown, PEventType::LeftMouseUp}) {
                            PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, Modal(), p));
                            Modal()->SendMouseEvent(event.Get());
                        }
                    }
                    // The key goes to whatever has the focus, so focus comes first. This only
                    // records that the key was sent; that the box really closed is checked after
                    // the command returns.
                    closed = GiveFocus(Modal()) && Xdotool("key Escape") == 0;
                    return true;
                }
            },
            [] {});
        // The walk must already be registered, because this call returns only after the box is
        // closed.
        main->Command(kCmAbout, 0);
        EXPECT_TRUE(walk.Done());
        EXPECT_EQ(next, std::size(steps));
        EXPECT_TRUE(closed);
        EXPECT_EQ(Modal(), nullptr);
        EXPECT_EQ(Opened(), std::vector<std::string>{"https://reriru.example/duveziz"});
    }

    void RatingQuestionClosedUnanswered()
    {
        Opened().clear();
        bool closed = false;
        Settled settled;
        // The title is tested first, so Settled starts counting only once the right dialog has
        // drawn.
        WhenReady keys([&] { return ModalTitled("Rate Duveziz") && settled(); }, [&] {
            EXPECT_TRUE(Shot("rate"));
            closed = GiveFocus(Modal()) && Xdotool("key Escape") == 0;
        });
        LMainWindowUtilBase::RateItDialogOpen(main->pView);
        EXPECT_TRUE(closed);
        EXPECT_EQ(Modal(), nullptr);
        EXPECT_TRUE(Opened().empty()) << "no rating, no page";
    }

    testsupport::ScratchHome m_scratch{"AboutBoxGuiTest."};
    std::string m_shots;
    // Owned by the fixture; stays null until SetUp gets as far as creating it, which TearDown
    // relies on.
    MainDialog* main = nullptr;
};

} // namespace aboutgui
