#pragma once

// The main window as a user of a GTK desktop meets it, at a GDK scale:
// the unsaved mark in the title, the recent files newest first, the wheel
// and smooth scrolling, the zoom steps and "Fit to View", saving an
// imported score, export names, the no-extension question, the key names
// of hints, the status bar after a drag, and the 2x pictures at scale 2.
// Screenshots go to the build tree under MVMainDialogDesktopGui/scale<n>/.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/LAlert.h"
#include "mac/LMainMenu.h"
#include "platform/PGtkTestSupport.h"
#include "platform/PMenu.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreDump.h"

namespace desktopgui {

template <int Scale>
class MVMainDialogDesktopGui : public mvtest::ScaledMainWindowGui<Scale> {
protected:
    using Base = mvtest::ScaledMainWindowGui<Scale>;
    using Base::main;
    using Base::m_scratch;
    MVMainDialogDesktopGui() : Base("MVMainDialogDesktopGui") {}

    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        // The file chooser without a session bus.
        m_scratch.SetEnv("GSETTINGS_BACKEND", "memory");
        m_scratch.SetEnv("GIO_USE_VFS", "local");
        m_docs = m_scratch.Root() + "/docs";
        std::filesystem::create_directories(m_docs);
        LUserSettingSetString("Settings", "DefaultFolder", m_docs.c_str());
        mvtest::Alerts() = mvtest::AlertScript();
        LAlert::SetPresenter(mvtest::AnswerScriptedAlert);
        this->Place(1200, 800);
    }
    void TearDown() override
    {
        for (int i = 0; i < 100; ++i)
            PRunLoopGetMain().RunOnce(10000);
        LAlert::SetPresenter(nullptr);
        Base::TearDown();
    }
    std::string Doc(const std::string& name) const { return m_docs + "/" + name; }
    MVScore* Focused() const { return main->pFocusedView ? main->pFocusedView->pScore : nullptr; }
    void Key(const std::string& keys)
    {
        ASSERT_EQ(this->Xdotool("key --clearmodifiers " + keys), 0);
        this->Settle();
    }
    // The title the window system shows, read back from the X server.
    std::string XTitle()
    {
        PGtkTestSync();
        const std::string command = "xdotool getwindowname " + this->XId(main->GetCocoaWindow());
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            pclose(pipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    // The screen point of a page point of the focused view.
    void ScreenPoint(float x, float y, int& sx, int& sy)
    {
        MVEditorView& view = *main->pFocusedView;
        const LPointTemplate<float> p = view.mTransform.TransformPoint(x, y);
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        sx = vx + int(p.x + 0.5f);
        sy = vy + int(p.y + 0.5f);
    }
    // A quarter note by its key and a click into the first bar's first
    // stave; the radial menu it opens is closed again.
    void EnterNote()
    {
        MVEditorView& view = *main->pFocusedView;
        MVScore& s = *view.pScore;
        MVCell& cell = *s.GetBar(0)->GetCell(0);
        const MVBar& b = *cell.bar;
        const float h = s.staveHeight;
        int sx = 0, sy = 0;
        ScreenPoint(cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 2.0f) * h,
                    cell.pageY + 0.5f * h, sx, sy);
        Key("3");
        ASSERT_TRUE(this->Until([&] { return view.nToolID == static_cast<MVToolID>(14); })) << int(view.nToolID);
        this->Click(sx, sy);
        ASSERT_TRUE(this->Until([&] { return cell.voices[0].notes.GetHead() != nullptr; }));
        if (view.pRadialMenu) {
            Key("Escape");
            ASSERT_TRUE(this->Until([&] { return view.pRadialMenu == nullptr; }));
        }
        Key("Escape");
    }
    // The page's width on the screen, in device pixels.
    float PageWidthOnScreen()
    {
        MVEditorView& view = *main->pFocusedView;
        return view.mTransform.TransformPoint(view.pScore->pageWidth, 0).x - view.mTransform.TransformPoint(0, 0).x;
    }
    float PageHeightOnScreen()
    {
        MVEditorView& view = *main->pFocusedView;
        return view.mTransform.TransformPoint(0, view.pScore->pageHeight).y - view.mTransform.TransformPoint(0, 0).y;
    }
    // The zoom read-out's number, as the status bar shows it.
    int ZoomReadOut()
    {
        const char* text = main->StatusBarGetText(kMainDialogZoomStatusPart);
        const char* digits = std::strpbrk(text, "0123456789");
        return digits ? std::atoi(digits) : -1;
    }
    // The percentage the view shows: 100 is the page's physical size.
    int ViewPercent()
    {
        MVEditorView& view = *main->pFocusedView;
        const float physical = float(int(view.GetBackingScaleFactor() * 72)) / 25.4f;
        return int(std::lround(view.GetScale() / physical * 100));
    }

    std::string m_docs;

    // --- The cases --------------------------------------------------------

    void TitleMarksUnsavedChanges()
    {
        const std::string path = Doc("Nocturne.mvd");
        ASSERT_TRUE(mvtest::WriteScoreFile(path, 4, "Nocturne"));
        main->Load(path.c_str());
        this->Settle();
        ASSERT_NE(Focused(), nullptr);
        EXPECT_NE(XTitle().find(" - Nocturne.mvd"), std::string::npos) << XTitle();
        EXPECT_EQ(XTitle().find('*'), std::string::npos) << XTitle();
        EnterNote();
        if (this->HasFatalFailure())
            return;
        ASSERT_FALSE(Focused()->bUnmodified);
        EXPECT_NE(XTitle().find(" - *Nocturne.mvd"), std::string::npos) << XTitle();
        this->Shot("title-edited");
        Key("ctrl+s");
        EXPECT_TRUE(this->Until([&] { return Focused()->bUnmodified; }));
        EXPECT_NE(XTitle().find(" - Nocturne.mvd"), std::string::npos) << XTitle();
        EXPECT_EQ(XTitle().find('*'), std::string::npos) << XTitle();
        this->Shot("title-saved");
    }

    void RecentFilesNewestFirst()
    {
        for (const char* name : {"First", "Second", "Third"}) {
            const std::string path = Doc(std::string(name) + ".mvd");
            ASSERT_TRUE(mvtest::WriteScoreFile(path, 2, name));
            main->Load(path.c_str());
            this->Settle();
        }
        PMenu* file = LMainMenu::GetMenuByCaption("File");
        ASSERT_NE(file, nullptr);
        std::vector<std::string> recent;
        for (unsigned long i = 0; i < file->GetItemCount(); ++i)
            if (file->GetItemTag(i) >= 9050 && file->GetItemTag(i) <= 9059)
                recent.push_back(file->GetItemTitle(i));
        EXPECT_EQ(recent, (std::vector<std::string>{"Third.mvd", "Second.mvd", "First.mvd"}));
    }

    void OneNotchScrollsATenthOfThePage()
    {
        const std::string path = Doc("Long.mvd");
        ASSERT_TRUE(mvtest::WriteScoreFile(path, 120, "Long"));
        main->Load(path.c_str());
        this->Settle();
        MVEditorView& view = *main->pFocusedView;
        int x = 0, y = 0;
        this->ControlCentre(*main, view.GetView(), x, y);
        ASSERT_EQ(this->Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        this->Settle();
        // The page's top on the screen, in device pixels.
        auto top = [&] { return view.mTransform.TransformPoint(0, 0).y; };
        const float before = top();
        ASSERT_EQ(this->Xdotool("click 5"), 0);
        ASSERT_TRUE(this->Until([&] { return top() != before; }));
        this->Settle();
        const float notch = before - top();
        // pow(page, 2/3) points of a page of the view's height.
        const double page = double(view.GetHeight()) / Scale;
        const double step = std::pow(page, 2.0 / 3.0) * Scale;
        EXPECT_NEAR(notch, step, 2.0 * Scale) << "page " << page;
        EXPECT_GT(notch, 0.08 * view.GetHeight());
        this->Shot("wheel-notch");

        // A touchpad's smooth scroll of half a notch moves half as far.
        const float middle = top();
        PGtkTestEvent smooth{PGtkTestEventKind::Scroll};
        smooth.scrollDeltaY = 0.5;
        smooth.x = x / Scale;
        smooth.y = y / Scale;
        PGtkTestPutWindowEvent(main->GetCocoaWindow(), smooth);
        ASSERT_TRUE(this->Until([&] { return top() != middle; }));
        EXPECT_NEAR(middle - top(), step / 2, 2.0 * Scale);
    }

    void ZoomStepsByAFixedFactorAndFitsThePage()
    {
        main->CmNew(false, MVStaffTypeStandard, nullptr);
        this->Settle();
        ASSERT_NE(Focused(), nullptr);
        MVEditorView& view = *main->pFocusedView;
        // A fresh window shows the page at a readable size: its width
        // fills the view, or it is at its physical size.
        const float fresh = PageWidthOnScreen();
        EXPECT_GE(fresh, 0.8f * float(view.GetWidth())) << "view " << view.GetWidth();
        EXPECT_NEAR(ZoomReadOut(), ViewPercent(), 1);
        this->Shot("zoom-fresh");
        float last = fresh;
        for (int i = 0; i < 3; ++i) {
            Key("ctrl+minus");
            const float now = PageWidthOnScreen();
            EXPECT_NEAR(now / last, 0.8f, 0.03f) << "step " << i;
            EXPECT_NEAR(ZoomReadOut(), ViewPercent(), 1) << "step " << i;
            last = now;
        }
        this->Shot("zoom-out-three");
        Key("ctrl+plus");
        EXPECT_NEAR(PageWidthOnScreen() / last, 1.25f, 0.04f);
        EXPECT_NEAR(ZoomReadOut(), ViewPercent(), 1);
        // Fit to View: the whole page in the view, one side filling it.
        main->Command(1301, 0);
        this->Settle();
        const float w = PageWidthOnScreen(), h = PageHeightOnScreen();
        EXPECT_LE(w, float(view.GetWidth()) + 1);
        EXPECT_LE(h, float(view.GetHeight()) + 1);
        EXPECT_TRUE(w >= 0.9f * float(view.GetWidth()) || h >= 0.9f * float(view.GetHeight()))
            << w << " x " << h << " in " << view.GetWidth() << " x " << view.GetHeight();
        const LPointTemplate<float> top = view.mTransform.TransformPoint(0, 0);
        EXPECT_GE(top.y, -1.0f);
        EXPECT_NEAR(ZoomReadOut(), ViewPercent(), 1);
        this->Shot("zoom-fit");
    }
};

} // namespace desktopgui
