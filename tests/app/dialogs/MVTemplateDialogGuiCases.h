#pragma once

// The template page on the real main window at a GDK scale: Ctrl+N, the
// "Choral" row clicked, its placeholders replaced by thumbnails while the
// page runs, a double click on "SATB" going on, Finish making the score in
// a new tab. Beside it the program's own run (LAppDelegate::RunApplication
// with the real main window): nothing in the test delivers what the worker
// posts, the program's loop has to. Screenshots go to
// template-page-shots/scale<N>/<test>/.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/MVScoreWizard.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/dialogs/MVTemplateDialog.h"
#include "library/core/LFile.h"
#include "mac/windows/LAppDelegate.h"
#include "mac/windows/LEventQueue.h"
#include "mac/controls/LImageSelectionList.h"
#include "platform/core/PBundle.h"
#include "platform/controls/POutlineView.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/PrivateXServer.h"

namespace templategui {

namespace fs = std::filesystem;

inline POutlineView* FindOutline(PView* view)
{
    if (!view)
        return nullptr;
    if (auto* outline = dynamic_cast<POutlineView*>(view))
        return outline;
    for (PView* child : view->GetSubviews())
        if (POutlineView* found = FindOutline(child))
            return found;
    return nullptr;
}

// The shipped templates in the user's shared folder, the build's data as
// the bundle's resources.
inline void InstallTemplates(const char* bundleId)
{
    std::strcpy(szBundleIdCurrent, bundleId);
    ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
    char folder[260];
    ASSERT_TRUE(LFile::GetSharedDataFolderAppSubFolder("templates", folder));
    fs::copy(fs::path(DUVEZIZ_BUNDLE_DATA_DIR) / "templates", folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

inline void UninstallTemplates()
{
    MVSetScoreWizardHook(nullptr);
    PBundleUnregister(szBundleIdCurrent);
    szBundleIdCurrent[0] = 0;
}

// The wizard alone is wider than the shared 1440 x 900 server at scale 2
// (its page is 960 x 466 points): the cases at scale 2 run on a server of
// twice that size, started after the shared one so that DISPLAY names it.
template <int Scale>
inline void UseScreenOfScale()
{
    if (Scale == 1)
        return;
    static PrivateXServer server;
    static std::string failure;
    static const bool started = server.Start({"-screen", "0", "2880x1800x24"}, &failure);
    if (!started)
        std::fprintf(stderr, "no 2880 x 1800 server: %s\n", failure.c_str());
}

// Where the "Choral" row of the page's category list is on the screen.
inline void ChoralRowPoint(MVTemplateDialog& page, int& x, int& y)
{
    const double s = page.GetBackingScaleFactor();
    POutlineView* rows = FindOutline(page.GetControlHandle(kMVTemplateCategoryListId));
    x = y = 0;
    if (!rows)
        return;
    const PRect choral = rows->RectOfRow(2);
    page._GetControlAbsoluteScreenPositionPixels(rows, x, y);
    x += int((choral.origin.x + choral.size.width / 2) * s);
    y += int((choral.origin.y + choral.size.height / 2) * s);
}

template <int Scale>
class TemplatePageGui : public mvtest::ScaledMainWindowGui<Scale> {
protected:
    using Base = mvtest::ScaledMainWindowGui<Scale>;
    using Base::main;
    using Base::Settle;
    using Base::Shot;
    using Base::Until;
    using Base::Xdotool;

    TemplatePageGui() : Base("template-page-shots") {}
    static void SetUpTestSuite()
    {
        Base::SetUpTestSuite();
        UseScreenOfScale<Scale>();
    }
    void SetUp() override
    {
        Base::SetUp();
        if (Base::IsSkipped() || Base::HasFatalFailure())
            return;
        InstallTemplates("org.duveziz.test.templategui");
    }
    void TearDown() override
    {
        UninstallTemplates();
        Base::TearDown();
    }
    void DoubleClick(int x, int y)
    {
        Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay 80 1");
        Settle();
    }
    void ClickControl(LMacWindow& window, PView* view)
    {
        ASSERT_TRUE(view);
        int x = 0, y = 0;
        Base::ControlCentre(window, view, x, y);
        Base::Click(x, y);
    }
    // Runs inside the wizard's window-ready call, so this test turns the
    // loop itself: what the worker posts is delivered here.
    void Drive(LWizard& w)
    {
        ASSERT_TRUE(Until([&] { return Base::Mapped(w.GetCocoaWindow()); }));
        ASSERT_TRUE(Base::GiveFocus(w.GetCocoaWindow()));
        Settle();
        auto* page = dynamic_cast<MVTemplateDialog*>(w.GetCurrentPage());
        ASSERT_TRUE(page);
        int cx = 0, cy = 0;
        ChoralRowPoint(*page, cx, cy);
        Base::Click(cx, cy);
        ASSERT_TRUE(Until([&] { return page->GetCategoryRow() == 2; })) << "the Choral row was not chosen";
        MVTemplateEmbeddedDlg& embedded = page->GetEmbedded();
        Shot("1-choral-placeholders");
        const unsigned count = unsigned(embedded.GetPictureCount());
        ASSERT_GE(count, 2u);
        EXPECT_TRUE(Until([&] {
            LMacDispatchEvents();
            return embedded.GetReplacedCount() >= count;
        })) << "thumbnails missing";
        Settle();
        Shot("2-choral-thumbnails");
        // "SATB" is the third picture of the shipped choral catalogue.
        int satb = -1, i = 0;
        for (const MVTemplateInfo* info = embedded.GetTemplates().GetHead(); info; info = info->next, ++i)
            if (fs::path(info->path).stem() == "satb")
                satb = i;
        ASSERT_GE(satb, 0);
        LImageSelectionList* pictures = LImageSelectionList::Find(embedded, kMVTemplatePictureListId);
        ASSERT_TRUE(pictures);
        long sx = 0, sy = 0, hits = 0;
        for (int y = 0; y < pictures->GetHeight(); y += 3)
            for (int x = 0; x < pictures->GetWidth(); x += 3)
                if (pictures->GetItemAtPoint(x, y) == satb)
                    sx += x, sy += y, ++hits;
        ASSERT_GT(hits, 0);
        int px = 0, py = 0;
        embedded._GetControlAbsoluteScreenPositionPixels(embedded.GetControlHandle(kMVTemplatePictureListId), px, py);
        DoubleClick(px + int(sx / hits), py + int(sy / hits));
        ASSERT_TRUE(Until([&] { return dynamic_cast<MVSignaturePage*>(w.GetCurrentPage()) != nullptr; }))
            << "the double click did not go on";
        Shot("3-signature");
        ClickControl(w, w.GetControlHandle(kCmWizardNext));
        ASSERT_TRUE(Until([&] { return dynamic_cast<MVScoreInfoPage*>(w.GetCurrentPage()) != nullptr; }));
        ClickControl(w, w.GetControlHandle(kCmWizardFinish));
    }

    void ChoralThumbnailsAndSatbScore()
    {
        static TemplatePageGui* driver;
        static bool driven;
        driver = this;
        driven = false;
        Base::Place(1200, 760);
        MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) {
            driven = true;
            driver->Drive(w);
            if (w.IsWindowValid() && !w.IsClosing())
                w.Close(kCmCancel);
        });
        const int before = int(main->scoreWindowPanel.GetCount());
        ASSERT_EQ(Xdotool("key ctrl+n"), 0);
        ASSERT_TRUE(Until([&] { return driven && int(main->scoreWindowPanel.GetCount()) == before + 1; }))
            << "no new score tab";
        Settle();
        Shot("4-new-score");
        MVScoreWindow* w = main->GetFocusedScoreWindow();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->GetScore()->staveCount, 4u) << "SATB";
    }
};

// The program's own run on the private server: the main window made by
// the delegate, the steps run from timers of its loop.
template <int Scale>
class ProgramLoopGui : public LGtkPrivateServerFixture {
protected:
    static void SetUpTestSuite()
    {
        LGtkPrivateServerFixture::SetUpTestSuite();
        UseScreenOfScale<Scale>();
    }
    void SetUp() override
    {
        if (!ServerFailure().empty())
            GTEST_SKIP() << ServerFailure();
        if (!HasProgram("xdotool"))
            GTEST_SKIP() << "xdotool is not installed";
        setenv("GDK_SCALE", std::to_string(Scale).c_str(), 1);
        // A launch on its own: no session bus to find another one on.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        PApplication::Get().Reset();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        InstallTemplates("org.duveziz.test.templateloop");
        m_shots = std::string("template-page-shots/scale") + std::to_string(Scale) + "/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("mkdir -p '" + m_shots + "'").c_str());
    }
    void TearDown() override
    {
        UninstallTemplates();
        LAppDelegate::pCreateMainWindow = nullptr;
        m_scratch.Restore();
        PApplication::Get().Reset();
    }
    void Shot(const std::string& name) { std::system(("import -window root '" + m_shots + "/" + name + ".png'").c_str()); }

    // Steps in order, each once its condition holds; a limit ends the run.
    struct Step {
        const char* name;
        std::function<bool()> when;
        std::function<void()> act;
    };
    class Delegate : public LAppDelegate {
    public:
        explicit Delegate(std::vector<Step>& steps) : m_steps(steps) {}
        void applicationDidFinishLaunching() override
        {
            LAppDelegate::applicationDidFinishLaunching();
            // The loop exists now: the timers go on it.
            m_limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            m_runner = std::make_unique<WhenReady>([this] { return Turn(); }, [] {});
        }
        void applicationWillTerminate() override
        {
            m_runner.reset();
            LAppDelegate::applicationWillTerminate();
        }
        size_t reached = 0;
        bool timedOut = false;

    private:
        // One check each 10 ms; true ends the runner.
        bool Turn()
        {
            if (std::chrono::steady_clock::now() > m_limit) {
                timedOut = true;
                if (PApplication::Get().GetModalWindow())
                    PApplication::Get().StopModalWithCode(kCmCancel);
                LApplication::Terminate();
                return true;
            }
            if (reached < m_steps.size() && m_steps[reached].when()) {
                m_steps[reached].act();
                ++reached;
            }
            return false;
        }
        std::vector<Step>& m_steps;
        std::chrono::steady_clock::time_point m_limit;
        std::unique_ptr<WhenReady> m_runner;
    };
    static int RunProgram(Delegate& delegate)
    {
        char name[] = "Duveziz";
        char* argv[] = {name, nullptr};
        LAppDelegate::pCreateMainWindow = [] { return static_cast<LMainWindow*>(new MainDialog); };
        MVInstallScoreDialogs();
        delegate.initApplicationArguementCountBundleIDPaidBundleIDFreeAppstoreIDPaidAppstoreIDFreeBundleIdCurrent(
            argv, 1, "org.duveziz.paid", "", "", "", szBundleIdCurrent);
        return delegate.RunApplication(nullptr);
    }

    // The wizard's template page in the program: Ctrl+N, "Choral", and
    // every placeholder replaced while the test only looks.
    void ThumbnailsArriveThroughTheProgramsLoop()
    {
        static LWizard* wizard;
        wizard = nullptr;
        MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) { wizard = &w; });
        Delegate* self = nullptr;
        auto mainWindow = [&]() -> MainDialog* {
            return self ? dynamic_cast<MainDialog*>(self->GetMainDialog()) : nullptr;
        };
        auto page = [&]() -> MVTemplateDialog* {
            return wizard ? dynamic_cast<MVTemplateDialog*>(wizard->GetCurrentPage()) : nullptr;
        };
        unsigned count = 0;
        bool arrived = false;
        std::vector<Step> steps = {
            {"main window shown",
             [&] { return mainWindow() && Mapped(mainWindow()->GetCocoaWindow()); },
             [&] {
                 mainWindow()->MoveWindowPixels(0, 0, 1200 * Scale, 760 * Scale, true);
                 Xdotool("windowfocus " + XId(mainWindow()->GetCocoaWindow()));
             }},
            {"main window key", [&] { return mainWindow()->GetCocoaWindow()->IsKeyWindow(); },
             [&] { Xdotool("key ctrl+n"); }},
            {"wizard shown",
             [&] { return page() && Mapped(wizard->GetCocoaWindow()) && PGtkTestGetDrawCount(wizard->GetCocoaWindow()) > 0; },
             [&] { Xdotool("windowfocus " + XId(wizard->GetCocoaWindow())); }},
            {"wizard key", [&] { return wizard->GetCocoaWindow()->IsKeyWindow(); },
             [&] {
                 int x = 0, y = 0;
                 ChoralRowPoint(*page(), x, y);
                 Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
             }},
            {"Choral chosen", [&] { return page()->GetCategoryRow() == 2; },
             [&] {
                 count = unsigned(page()->GetEmbedded().GetPictureCount());
                 Shot("1-choral-placeholders");
             }},
            {"thumbnails", [&] { return count > 0 && page()->GetEmbedded().GetReplacedCount() >= count; },
             [&] {
                 arrived = true;
                 Shot("2-choral-thumbnails");
                 wizard->Close(kCmCancel);
             }},
            {"wizard closed", [&] { return !PApplication::Get().GetModalWindow(); },
             [&] { mainWindow()->MainWindowDestroy(); }},
        };
        Delegate delegate(steps);
        self = &delegate;
        EXPECT_EQ(RunProgram(delegate), 0);
        EXPECT_FALSE(delegate.timedOut) << "stopped before: "
                                        << (delegate.reached < steps.size() ? steps[delegate.reached].name : "the end");
        EXPECT_GE(count, 2u);
        EXPECT_TRUE(arrived) << "the thumbnails never reached the page";
    }

    testsupport::ScratchHome m_scratch{"TemplateProgramLoopTest."};
    std::string m_shots;
};

} // namespace templategui
