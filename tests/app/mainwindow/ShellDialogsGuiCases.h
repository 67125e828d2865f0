#pragma once

// The shell's modal windows over the real main window on GTK, answered
// with the keyboard of an X server of the process's own: the progress
// window of a large MusicXML import stopped with Escape, an alert with
// three buttons and a check box, and the low-disk-space choice. Each is
// saved as a screenshot under tests/ShellDialogs/scale<N>/ of the build
// tree, for a look by eye. Used by one test program per GDK scale.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/mainwindow/MainDialog.h"
#include "library/widgets/LTabBar.h"
#include "mac/dialogs/LAlert.h"
#include "mac/dialogs/LAlertPanel.h"
#include "mac/dialogs/LFileLowDiskSpaceDialog.h"
#include "mac/menus/LMainMenu.h"
#include "mac/dialogs/LProgressDialog.h"
#include "platform/controls/PSlider.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace shellgui {

inline std::string SourceTree()
{
    std::string here = __FILE__; // tests/app/mainwindow/ShellDialogsGuiCases.h
    for (int i = 0; i < 4; ++i)
        here = here.substr(0, here.rfind('/'));
    return here;
}

inline std::string BuildTree()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return ".";
    self[n] = 0;
    std::string build(self);
    build = build.substr(0, build.rfind('/'));
    return build.substr(0, build.rfind('/'));
}

inline PWindow* Modal()
{
    return PApplication::Get().GetModalWindow();
}

inline bool ModalTitled(const char* title)
{
    PWindow* window = Modal();
    return window && std::string(window->GetTitle()) == title && PGtkTestGetDrawCount(window) > 0;
}

// The bar of the progress window up now, 0 to 100; -1 without one.
inline double BarValue()
{
    PWindow* window = Modal();
    PView* view = window ? window->GetContentView()->FindViewWithTag(kLProgressBarId) : nullptr;
    auto* bar = dynamic_cast<PProgressIndicator*>(view);
    return bar ? bar->GetDoubleValue() : -1;
}

// How far the bar has come: its value plus the steps of its animation;
// -1 without a bar.
inline double BarMotion()
{
    PWindow* window = Modal();
    PView* view = window ? window->GetContentView()->FindViewWithTag(kLProgressBarId) : nullptr;
    auto* bar = dynamic_cast<PProgressIndicator*>(view);
    return bar ? bar->GetDoubleValue() + double(bar->GetAnimationPhase()) : -1;
}

template <int Scale>
class ShellDialogsGui : public LGtkPrivateServerFixture {
protected:
    void SetUp() override
    {
        setenv("GDK_SCALE", std::to_string(Scale).c_str(), 1);
        LGtkPrivateServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (PBackendGetMainScreenScale(m_backend.Get()) != Scale)
            GTEST_SKIP() << "GDK started at another scale in this process";
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        m_shots = BuildTree() + "/tests/ShellDialogs/scale" + std::to_string(Scale);
        std::filesystem::create_directories(m_shots);
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        for (int i = 0; i < 20; ++i)
            PRunLoopGetMain().RunOnce(10000);
    }
    void TearDown() override
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
        }
        m_scratch.Restore();
        LGtkPrivateServerFixture::TearDown();
    }
    // The whole screen as it is now.
    bool Shot(const std::string& name)
    {
        PGtkTestSync();
        return std::system(("import -window root '" + m_shots + "/" + name + ".png'").c_str()) == 0;
    }
    unsigned TabCount() const
    {
        unsigned n = 0;
        for (const LTab* tab = main->tabBar.GetTabs().GetHead(); tab; tab = tab->next)
            ++n;
        return n;
    }

    void ImportStoppedByEscape()
    {
        const std::string score = m_scratch.Root() + "/large.musicxml";
        const std::string generate = "python3 '" + SourceTree() + "/tools/gen-musicxml/gen_musicxml.py' --bars 1000 "
                                     "--staves 10 -o '" + score + "'";
        ASSERT_EQ(std::system(generate.c_str()), 0);
        const unsigned tabs = TabCount();

        // The bar moves: its value grows, or its indeterminate band steps.
        double early = -1, later = -1;
        bool escaped = false;
        WhenReady first([] { return ModalTitled("Importing File") && BarMotion() >= 0; }, [&] {
            early = BarMotion();
            EXPECT_TRUE(Shot("import-early"));
        });
        WhenReady second([&] { return first.Done() && BarMotion() >= early + 3; }, [&] {
            later = BarMotion();
            EXPECT_TRUE(Shot("import-later"));
            escaped = GiveFocus(Modal()) && Xdotool("key Escape") == 0;
        });
        main->LoadMusicXML(score.c_str(), true);
        EXPECT_TRUE(second.Done());
        EXPECT_TRUE(escaped);
        EXPECT_GT(later, early); // the bar moved
        EXPECT_EQ(TabCount(), tabs); // stopped: no tab
        EXPECT_EQ(Modal(), nullptr);
        EXPECT_EQ(LMainMenu::uRefCount, 0u);
    }

    void AlertAnsweredByKeys()
    {
        LAlertWithButtonTextAndCheckBox alert(main->pView,
                                              "The file \"Sonatina.musicxml\" was changed by another program.",
                                              "Reload \"Sonatina\"?");
        alert.SetButtonText(0, "Reload");
        alert.SetButtonText(1, "Cancel");
        alert.SetButtonText(2, "Keep Mine");
        alert.SetCheckBox("Do the same action for other similar files", true);
        // Escape is the second button's key, Return the first's; the box,
        // left alone, keeps its state.
        struct Case {
            const char* key;
            int answer;
        } cases[] = {{"Escape", 2}, {"Return", 1}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            bool answered = false;
            WhenReady keys([] { return Modal() && Mapped(Modal()) && PGtkTestGetDrawCount(Modal()) > 0; }, [&] {
                if (c.answer == 2) {
                    EXPECT_TRUE(Shot("alert"));
                }
                answered = GiveFocus(Modal()) && Xdotool(std::string("key ") + c.key) == 0;
            });
            EXPECT_EQ(alert._Run(), c.answer);
            EXPECT_TRUE(answered);
            EXPECT_TRUE(alert.IsCheckBoxChecked());
            EXPECT_EQ(LMainMenu::uRefCount, 0u);
        }
    }

    void LowDiskSpaceTryAgain()
    {
        bool answered = false;
        WhenReady keys([] { return ModalTitled("Low Disk Space"); }, [&] {
            EXPECT_TRUE(Shot("low-disk"));
            answered = GiveFocus(Modal()) && Xdotool("key Return") == 0;
        });
        const std::string target = m_scratch.Root() + "/Sonatina.pdf";
        EXPECT_EQ(LFileLowDiskSpaceDialogOpen(main->pView, target.c_str(), nullptr, nullptr), 1);
        EXPECT_TRUE(answered);
        EXPECT_EQ(Modal(), nullptr);
    }

    testsupport::ScratchHome m_scratch{"ShellDialogsGuiTest."};
    std::string m_shots;
    MainDialog* main = nullptr;
};

} // namespace shellgui
