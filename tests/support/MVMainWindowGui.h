/*
 * Brings up a real main window before a test and gives the test body helpers to open scores, point
 * at things on the screen, click, and save pictures. SetUp creates the dialog and the screenshot
 * folder, Open puts a built score into a new score window, and TearDown undoes it all in reverse.
 * Pointer helpers work in screen pixels, so score or control coordinates are converted first, and
 * input is followed by Settle before the next step. Both fixtures hold the dialog as a raw pointer
 * that is null until SetUp gets that far.
 */
#pragma once

// The real main window on GTK for gui tests that drive the editor with
// xdotool: a scratch home, the glyphs, the window focused, screenshots in
// the build tree under <folder>/<test name>/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PImage.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace mvtest {

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// must tell them apart has to check for existence itself.
inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MainWindowGui : public LGtkScaleOneFixture {
protected:
    // folder: where the screenshots go, and the scratch home's prefix.
    explicit MainWindowGui(const char* folder) : m_folder(folder), m_scratch((std::string(folder) + "Test.").c_str()) {}

    void SetUp() override
    {
        // A fatal assertion or a skip in the base SetUp only returns from that function, so its
        // outcome is checked here before any window is made.
        LGtkScaleOneFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        // Assigned before the checks that follow, so that TearDown still frees the dialog when one
        // of them ends SetUp early.
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        // The path is put between single quotes in shell commands, which allows spaces in the
        // folder but no single quote.
        m_shots = m_folder + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("mkdir -p '" + m_shots + "'").c_str());
    }
    // GoogleTest also calls this after a failed or skipped SetUp, when main may still be null. The
    // dialog goes first, while the scratch home and the display fixture are still in place.
    void TearDown() override
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
            main = nullptr;
        }
        m_scratch.Restore();
        LGtkScaleOneFixture::TearDown();
    }
    // A score window on the fixture, focused and drawn.
    MVScoreWindow* Open(const mvtest::ScoreBuilder& builder)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        // The score the new window came with is freed and the built one takes its place; release()
        // leaves the view's raw pointer as its only holder.
        delete w->view.pScore;
        w->view.pScore = builder.Build().release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. After a timeout the window is still returned.
        EXPECT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        Settle();
        return w;
    }
    void ScreenPoint(MVEditorView& view, float x, float y, int& sx, int& sy)
    {
        const LPointTemplate<float> p = view.mTransform.TransformPoint(x, y);
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        // Adding a half before the cast rounds to the nearest pixel for coordinates from zero up:
        // 10.6 becomes 11.
        sx = vx + int(p.x + 0.5f);
        sy = vy + int(p.y + 0.5f);
    }
    // The head of the pitch on the screen.
    void HeadPoint(MVEditorView& view, const MVPitch& pitch, int& sx, int& sy)
    {
        const MVCell& cell = *pitch.note->GetCell();
        const MVBar& b = *cell.bar;
        const float h = view.pScore->staveHeight;
        // The bar's widths and the note's position count in stave heights, pageX in page units.
        // With pageX 20, a sum of 1.5 and a stave height of 8, x is 32. The pitch must belong to a
        // note that sits in a cell.
        const float x = cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + pitch.note->GetBarPosition()) * h;
        const float y = cell.pageY + MVPitchStaveHeightFromPosition(&pitch) * h;
        ScreenPoint(view, x, y, sx, sy);
    }
    void Click(int x, int y)
    {
        // With --sync xdotool returns only once the pointer has moved, so the click cannot come
        // before the move. A failed ASSERT leaves only this helper; the test body runs on.
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
        ASSERT_EQ(Xdotool("click 1"), 0);
        Settle();
    }
    // Presses on the head, moves by dx, dy screen pixels in steps, lets go.
    void Drag(MVEditorView& view, const MVPitch& pitch, int dx, int dy)
    {
        int sx = 0, sy = 0;
        HeadPoint(view, pitch, sx, sy);
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy)), 0);
        ASSERT_EQ(Xdotool("mousedown 1"), 0);
        Settle();
        for (int i = 1; i <= 4; ++i) {
            // Multiplying before dividing makes the last step land exactly on dx, dy: a dx of 10
            // gives offsets 2, 5, 7 and 10.
            ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(sx + dx * i / 4) + " " +
                              std::to_string(sy + dy * i / 4)),
                      0);
            Settle();
        }
        ASSERT_EQ(Xdotool("mouseup 1"), 0);
        Settle();
    }
    // Captures the whole screen, not just the window. The command's result is not checked, so a
    // failed capture does not fail the test.
    void Shot(const char* name) { std::system(("import -window root '" + m_shots + "/" + name + ".png'").c_str()); }
    // The view painted headless, as a PNG file.
    void Headless(MVEditorView& view, const std::string& path)
    {
        LImagePainterImageTarget target;
        {
            // The inner block ends the painter's life before target.image is read below.
            LImagePainter image(&target);
            image.CreateContext(view.GetWidth(), view.GetHeight());
            LPaintContext& context = image.GetPaintContext();
            context.paintX = 0;
            context.paintY = 0;
            context.paintWidth = view.GetWidth();
            context.paintHeight = view.GetHeight();
            view.Prepaint(context);
        }
        ASSERT_TRUE(target.image);
        // EXPECT lets the function go on to release the image even when the file cannot be
        // written.
        EXPECT_TRUE(PImageWritePNGFile(target.image, path.c_str()));
        target.image->Release();
        target.image = nullptr;
    }

    std::string m_folder;
    testsupport::ScratchHome m_scratch;
    MainDialog* main = nullptr;
    std::string m_shots;
};


// The same at a GDK scale of the test's choice (1 or 2), each scale in an
// executable of its own: GDK takes its scale once per process. Window
// sizes are given in points; pointer positions are screen pixels.
template <int Scale>
class ScaledMainWindowGui : public LGtkPrivateServerFixture {
protected:
    explicit ScaledMainWindowGui(const char* folder)
        : m_folder(folder), m_scratch((std::string(folder) + "Test.").c_str())
    {
    }

    void SetUp() override
    {
        // Must come before the base SetUp, since GDK reads the variable when it opens the display.
        setenv("GDK_SCALE", std::to_string(Scale).c_str(), 1);
        LGtkPrivateServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Reached when GDK was already started in this process at a different scale. Skipping here
        // leaves main null, which TearDown allows for.
        if (PBackendGetMainScreenScale(m_backend.Get()) != Scale)
            GTEST_SKIP() << "GDK started at another scale in this process";
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        // The scale is part of the path, so runs at 1 and 2 do not overwrite each other's
        // pictures.
        m_shots = m_folder + "/scale" + std::to_string(Scale) + "/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("mkdir -p '" + m_shots + "'").c_str());
    }
    void TearDown() override
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
            main = nullptr;
        }
        m_scratch.Restore();
        LGtkPrivateServerFixture::TearDown();
    }
    // The window at the screen's corner, width x height points.
    void Place(int width, int height)
    {
        // Points become pixels here: 400 x 300 at Scale 2 asks for 800 x 600.
        main->MoveWindowPixels(0, 0, width * Scale, height * Scale, true);
        Settle();
    }
    MVScoreWindow* Open(const mvtest::ScoreBuilder& builder)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = builder.Build().release();
        // Run after the score is swapped, so that the scene is built from the new one.
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        EXPECT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        Settle();
        return w;
    }
    void Click(int x, int y)
    {
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
        ASSERT_EQ(Xdotool("click 1"), 0);
        Settle();
    }
    // The middle of a control of a window of ours on the screen.
    void ControlCentre(LMacWindow& window, PView* view, int& x, int& y)
    {
        // A null view gives 0, 0, the screen's corner, and no failure, so callers should check the
        // control before clicking.
        x = y = 0;
        if (!view)
            return;
        window._GetControlAbsoluteScreenPositionPixels(view, x, y);
        const double s = window.GetBackingScaleFactor();
        // The frame is in points and the origin in pixels, hence the scale factor: a width of 30
        // adds 15 at scale 1 and 30 at scale 2.
        x += int(view->GetFrame().size.width * s / 2);
        y += int(view->GetFrame().size.height * s / 2);
    }
    void Shot(const std::string& name) { std::system(("import -window root '" + m_shots + "/" + name + ".png'").c_str()); }

    std::string m_folder;
    testsupport::ScratchHome m_scratch;
    MainDialog* main = nullptr;
    std::string m_shots;
};

}  // namespace mvtest
