// A part moved up in the parts and staves dialog of the real main window
// on GTK, driven with xdotool, on a piano piece of the public MusicXML
// suite: after the move, its undo and its redo, the score on the screen
// is, pixel for pixel, what a fresh window of the saved score shows, and a
// note entered by a click on a drawn stave lands in that stave (the saved
// file's note list by render-score). Screenshots go to
// MVEditorPartsViewGui/scale1/<test>/ in the build tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/dialogs/MVPartsDialog.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/files/MVScoreFile.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/ProcessGroup.h"
#include "tests/support/ScreenStaves.h"
#include "tests/support/ToolPath.h"
#include "tests/support/XDriver.h"

namespace {

using testsupport::ScreenImage;
using testsupport::ScreenStave;

// The public MusicXML suite beside the source tree or the folder of
// worktrees it is in (the build tree's tests folder is three below the
// source); "" when it is missing.
std::string MVPartsViewGuiSuite()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string here(self);
    for (int i = 0; i < 4; ++i)
        here = here.substr(0, here.rfind('/')); // the program, tests, the build tree, build
    for (const char* up : {"/..", "/../.."}) {
        const std::string folder = here + up + "/shared/testdata/musicxml-suite";
        if (testsupport::PathExists(folder + "/43a-PianoStaff.xml"))
            return folder;
    }
    return "";
}

class MVEditorPartsViewGui : public mvtest::ScaledMainWindowGui<1> {
protected:
    using Base = mvtest::ScaledMainWindowGui<1>;
    MVEditorPartsViewGui() : Base("MVEditorPartsViewGui") {}

    void SetUp() override
    {
        Base::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_renderScore = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
        ASSERT_FALSE(m_renderScore.empty()) << "render-score is not built";
        // The radial menu's hint stays until its own button: it would keep
        // the edited window's view shorter than a fresh one's.
        LUserSettingSetString("Settings", "ShowRadialInfobar", "0");
        char pattern[] = "/tmp/mvpartsviewgui.XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_files = pattern;
    }
    void TearDown() override
    {
        Base::TearDown();
        if (!m_files.empty())
            std::system(("rm -rf '" + m_files + "'").c_str());
    }

    // A score window on the score, focused and drawn.
    MVScoreWindow* OpenScore(std::unique_ptr<MVScore> score)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = score.release();
        w->view.pScore->CommitChange();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        EXPECT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        Settle();
        // Large enough to aim at a line, the first bar in view.
        main->Zoom(150);
        w->view.ScrollShowBar(*w->view.pScore->GetBar(0));
        Settle();
        return w;
    }
    // The main window takes the keys. A dialog opened as the key window
    // while the window system's focus stayed on the main window: the focus
    // goes to the dialog first, so that the main window gets it back.
    void FocusMain()
    {
        if (main->GetCocoaWindow()->IsKeyWindow())
            return;
        if (main->pPartsDialog)
            GiveFocus(main->pPartsDialog->GetCocoaWindow());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
    }

    // The whole screen, kept as a PNG file of the name.
    ScreenImage Screen(const std::string& name)
    {
        Settle();
        const std::string png = m_shots + "/" + name + ".png";
        ScreenImage image;
        EXPECT_EQ(std::system(("import -window root '" + png + "'").c_str()), 0);
        EXPECT_TRUE(testsupport::XDriver::ReadPicture(png, &image)) << png;
        return image;
    }
    // The region of the view's control on the screen.
    void ViewRegion(MVEditorView& view, int& x, int& y, int& w, int& h)
    {
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), x, y);
        w = view.GetWidth();
        h = view.GetHeight();
    }
    // The staves drawn in the view, top to bottom, in screen pixels.
    std::vector<ScreenStave> DrawnStaves(MVEditorView& view, const std::string& name)
    {
        int x = 0, y = 0, w = 0, h = 0;
        ViewRegion(view, x, y, w, h);
        std::vector<ScreenStave> staves = testsupport::FindStaves(Screen(name).Crop(x, y, w, h), 60, 200);
        for (ScreenStave& s : staves) {
            for (double& line : s.lines)
                line += y;
            s.left += x;
            s.right += x;
        }
        return staves;
    }

    // A screenshot with where the view stood on it: its control's
    // rectangle, and the screen point of the page origin with the scale.
    struct ViewShown {
        ScreenImage screen;
        int x = 0, y = 0, width = 0, height = 0;
        float originX = 0, originY = 0, scale = 0;
    };
    ViewShown Capture(MVEditorView& view, const std::string& name)
    {
        ViewShown shown;
        shown.screen = Screen(name);
        ViewRegion(view, shown.x, shown.y, shown.width, shown.height);
        const LPointTemplate<float> o = view.mTransform.TransformPoint(0, 0);
        shown.originX = shown.x + o.x;
        shown.originY = shown.y + o.y;
        shown.scale = view.mTransform.TransformPoint(1, 0).x - o.x;
        return shown;
    }
    static constexpr int kLevels = 16;
    // The pixels of the part of the page both views show that differ by
    // more than kLevels in a channel; a
    // fresh window may scroll the page elsewhere and give the view another
    // size. -1 when the scales differ or the part shown by both is too
    // small to hold the staves.
    static int DifferingPixels(const ViewShown& a, const ViewShown& b)
    {
        if (std::fabs(a.scale - b.scale) > 1e-3f)
            return -1;
        const int dx = static_cast<int>(std::lround(b.originX - a.originX));
        const int dy = static_cast<int>(std::lround(b.originY - a.originY));
        const int left = std::max(a.x, b.x - dx), right = std::min(a.x + a.width, b.x + b.width - dx);
        const int top = std::max(a.y, b.y - dy), bottom = std::min(a.y + a.height, b.y + b.height - dy);
        if (right - left < 200 || bottom - top < 150)
            return -1;
        int differing = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint8_t* pa = &a.screen.rgb[(static_cast<size_t>(y) * a.screen.width + x) * 3];
                const uint8_t* pb = &b.screen.rgb[(static_cast<size_t>(y + dy) * b.screen.width + x + dx) * 3];
                // A clipped redraw smooths an edge a level or two apart
                // from a whole one; anything stale or moved is far off.
                for (int c = 0; c < 3; ++c)
                    if (std::abs(pa[c] - pb[c]) > kLevels) {
                        ++differing;
                        break;
                    }
            }
        return differing;
    }

    std::string Save(MVEditorView& view, const std::string& name)
    {
        const std::string path = m_files + "/" + name;
        EXPECT_TRUE(MVSaveScoreFile(view.pScore, path.c_str()));
        return path;
    }

    // The view on the screen against a fresh window of the saved score,
    // shown the same way in the same place; the edited window is in front
    // again afterwards.
    void ExpectViewIsTheSavedScoresView(MVScoreWindow& edited, const std::string& step)
    {
        SCOPED_TRACE(step);
        // The tool a fresh window starts with: the palette and the page
        // take their places for it.
        main->SetTool(kMVToolSelection, 0);
        const ViewShown shown = Capture(edited.view, step);
        auto loaded = std::make_unique<MVScore>();
        ASSERT_EQ(MVLoadScore(loaded.get(), Save(edited.view, step + ".mvd").c_str()), 1);
        MVScoreWindow* fresh = OpenScore(std::move(loaded));
        const ViewShown freshShot = Capture(fresh->view, step + "-fresh");
        EXPECT_EQ(DifferingPixels(shown, freshShot), 0)
            << "the view differs from a fresh view of the saved score: " << m_shots << "/" << step << ".png"
            << " (scale " << shown.scale << " and " << freshShot.scale << ", view " << shown.x << "," << shown.y << " "
            << shown.width << "x" << shown.height << " and " << freshShot.x << "," << freshShot.y << " "
            << freshShot.width << "x" << freshShot.height << ", page at " << shown.originX << "," << shown.originY
            << " and " << freshShot.originX << "," << freshShot.originY << ")";
        main->CloseScoreWindow(fresh);
        main->SetFocusedScore(&edited);
        Settle();
        FocusMain();
    }

    // The quarter-note tool, a click on the drawn stave's second line a
    // third into the bar, Escape for the pitch menu; the note lands in the
    // score.
    void EnterNoteOn(MVEditorView& view, const ScreenStave& stave, uint64_t notesBefore)
    {
        FocusMain();
        ASSERT_EQ(Xdotool("key --clearmodifiers 3"), 0);
        Settle();
        // The bar begins after the clef, key and time: well past the
        // stave's first fifth.
        const int x = stave.left + (stave.right - stave.left) * 2 / 5;
        Click(x, stave.LineFromBottom(2));
        ASSERT_TRUE(Until([&] { return NoteCount(view) > notesBefore; })) << "no note entered";
        Xdotool("key --clearmodifiers Escape");
        // The pointer off the page, where no hover mark shows.
        Xdotool("mousemove --sync 5 895");
        Settle();
    }
    static uint64_t NoteCount(const MVEditorView& view)
    {
        uint64_t n = 0;
        const MVScore& score = *view.pScore;
        for (uint32_t b = 0; b < score.barCount; ++b)
            for (uint32_t c = 0; c < score.bars[b]->cellCount; ++c)
                for (const MVVoice& voice : score.bars[b]->cells[c]->voices)
                    n += voice.notes.GetCount();
        return n;
    }

    // The saved file's notes on the part and stave, as render-score lists
    // them: "<onset> <midi>" each.
    std::vector<std::string> NotesOn(const std::string& file, int part, int stave)
    {
        const testsupport::LimitedRun run = testsupport::RunWithin({m_renderScore, file, "--note-list"}, 120000);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> out;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);) {
            int p = -1, s = -1, midi = -1;
            double onset = -1, duration = -1;
            if (std::sscanf(line.c_str(), "%d %d %lf %d %lf", &p, &s, &onset, &midi, &duration) == 5 && p == part &&
                s == stave)
                out.push_back(std::to_string(onset) + " " + std::to_string(midi));
        }
        return out;
    }

    std::string m_renderScore;
    std::string m_files;
};

TEST_F(MVEditorPartsViewGui, APartMovedUpAboveAGrandStaffShowsAndTakesNotesWhereItIsDrawn)
{
    const std::string suite = MVPartsViewGuiSuite();
    if (suite.empty())
        GTEST_SKIP() << "the public MusicXML suite is not there";
    MVInstallScoreDialogs();
    Place(900, 860);
    mvtest::MusicXMLImport import = mvtest::ImportMusicXMLFile(suite + "/43a-PianoStaff.xml");
    ASSERT_EQ(import.result, LProcessResultDone) << import.errorText;
    MVScoreWindow* w = OpenScore(std::move(import.score));
    MVEditorView& view = w->view;
    MVScore& score = *view.pScore;
    ASSERT_EQ(score.staveCount, 2u);
    MVPart* piano = score.GetPart(0);

    // A new part below the grand staff, then moved up above it.
    Xdotool("key --clearmodifiers alt+p");
    ASSERT_TRUE(Until([&] { return main->pPartsDialog && main->pPartsDialog->IsWindowVisible(); }));
    Settle();
    MVPartsDialog& d = *main->pPartsDialog;
    // Off the main window, at the screen's right edge.
    int dw = 0, dh = 0;
    d.GetWindowSize(dw, dh);
    d.MoveWindowPixels(1440 - dw, 900 - dh);
    Settle();
    int x = 0, y = 0;
    ControlCentre(d, d.GetControlHandle(MVPartsDialog::kNewPartStandardId), x, y);
    Click(x, y);
    ASSERT_TRUE(Until([&] { return score.GetPartCount() == 2; }));
    MVPart* added = score.GetPart(1);
    // The rows: the piano, its two staves, the new part, its stave.
    auto moveUp = [&] {
        d.SelectRow(3);
        Settle();
        ControlCentre(d, d.GetControlHandle(MVPartsDialog::kMoveUpId), x, y);
        Click(x, y);
        ASSERT_TRUE(Until([&] { return score.GetPart(0) == added; }));
    };
    const std::string original = Save(view, "original.mvd");
    const std::vector<std::string> pianoTreble = NotesOn(original, 0, 0), pianoBass = NotesOn(original, 0, 1);
    ASSERT_FALSE(pianoTreble.empty());
    ASSERT_FALSE(pianoBass.empty());
    // A click on the drawn stave right after the change, before anything
    // else draws the page again: the note lands in the stave drawn there,
    // and the piano keeps its notes.
    auto enterAndCheck = [&](size_t drawn, int part, const std::string& step) {
        SCOPED_TRACE(step);
        const std::vector<ScreenStave> staves = DrawnStaves(view, step + "-before-note");
        ASSERT_EQ(staves.size(), 3u);
        EnterNoteOn(view, staves[drawn], NoteCount(view));
        if (HasFatalFailure())
            return;
        const std::string saved = Save(view, step + "-note.mvd");
        const int pianoPart = 1 - part;
        EXPECT_EQ(NotesOn(saved, part, 0), std::vector<std::string>{"0.000000 67"});
        EXPECT_EQ(NotesOn(saved, pianoPart, 0), pianoTreble);
        EXPECT_EQ(NotesOn(saved, pianoPart, 1), pianoBass);
        ExpectViewIsTheSavedScoresView(*w, step);
    };
    auto undo = [&](const std::function<bool()>& done) {
        FocusMain();
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
        ASSERT_TRUE(Until(done));
    };

    // Moved up, undone and redone: the new part is drawn on top, where a
    // click enters into it.
    moveUp();
    if (HasFatalFailure())
        return;
    undo([&] { return score.GetPart(0) == piano; });
    FocusMain();
    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+shift+z"), 0);
    ASSERT_TRUE(Until([&] { return score.GetPart(0) == added; }));
    enterAndCheck(0, 0, "1-redone");
    if (HasFatalFailure())
        return;

    // The note and the move undone: the new part is drawn at the bottom
    // again, and a click on the bottom stave enters into it.
    const uint64_t withNote = NoteCount(view);
    undo([&] { return NoteCount(view) < withNote; });
    undo([&] { return score.GetPart(0) == piano; });
    enterAndCheck(2, 1, "2-undone");
    if (HasFatalFailure())
        return;

    // The second note undone and the part moved up again from the dialog.
    const uint64_t withSecond = NoteCount(view);
    undo([&] { return NoteCount(view) < withSecond; });
    moveUp();
    if (HasFatalFailure())
        return;
    enterAndCheck(0, 0, "3-moved-up");
}

} // namespace
