// The main window on GTK with a MusicXML file of the public test suite
// (written by another program), driven with xdotool: a hint that shows in
// the info bar below the score leaves the page where it stands on the
// screen, so that the click after it lands on the pitch it was aimed at;
// the note tool moved over the staves without a click leaves the score
// unmodified, and closing it asks nothing. The screenshots stay in the
// build tree under tests/MVMainDialogHintsGui/.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LInfoBar.h"
#include "tests/support/AppSession.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/ScreenStaves.h"
#include "tests/support/XDriver.h"

namespace {

using testsupport::ScreenImage;
using testsupport::XGeometry;

// The public MusicXML test suite beside the source tree (or beside the
// folder of worktrees it is in), found from the build tree this program
// lies in; "" when it is not there.
std::string SuiteFile(const char* name)
{
    const std::string build = testsupport::TestBuildTree();
    for (const char* up : {"/../..", "/../../..", "/../../../.."}) {
        const std::string path = build + up + "/shared/testdata/musicxml-suite/" + name;
        if (access(path.c_str(), R_OK) == 0)
            return path;
    }
    return "";
}

// Every alert is recorded and answered with Cancel.
std::vector<std::string>& AlertsShown()
{
    static std::vector<std::string> shown;
    return shown;
}

int CancelAlert(const LAlert& alert)
{
    AlertsShown().push_back(alert.GetText());
    return 2;
}

class MVMainDialogHintsGui : public mvtest::MainWindowGui {
protected:
    MVMainDialogHintsGui() : MainWindowGui("MVMainDialogHintsGui") {}
    void SetUp() override
    {
        MainWindowGui::SetUp();
        AlertsShown().clear();
        LAlert::SetPresenter(CancelAlert);
    }
    void TearDown() override
    {
        LAlert::SetPresenter(nullptr);
        MainWindowGui::TearDown();
    }
    // The suite file opened as a user opens it, with the quarter-note tool
    // chosen by its key.
    MVScoreWindow* OpenWithNoteTool(const char* name)
    {
        const std::string path = SuiteFile(name);
        if (path.empty())
            return nullptr;
        main->Load(path.c_str());
        EXPECT_TRUE(Until([&] { return main->pFocusedScoreWindow && main->pFocusedScoreWindow->view.GetWidth() > 0; }));
        MVScoreWindow* w = main->pFocusedScoreWindow;
        if (!w)
            return nullptr;
        Settle();
        EXPECT_EQ(Xdotool("key --clearmodifiers 3"), 0);
        Settle();
        EXPECT_EQ(w->view.nToolID, MVToolID(10 + 2 * MVNoteTypeQuarter));
        return w;
    }
    bool InfoBarShown() { return main->_IsControlVisible(main->GetControlHandle(kLInfoBarId)); }
    bool ShotImage(const char* name, ScreenImage* image)
    {
        Shot(name);
        return testsupport::XDriver::ReadPicture(m_shots + "/" + name + ".png", image);
    }
    // The screen point of a stave position (0 the top line, 8 the bottom
    // line) at the note's head.
    void Aim(MVEditorView& view, const MVNote& note, int position, int& sx, int& sy)
    {
        const MVCell& cell = *note.GetCell();
        const MVBar& b = *cell.bar;
        const float h = view.pScore->staveHeight;
        const float x =
            cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + note.GetBarPosition()) * h;
        ScreenPoint(view, x, cell.pageY + float(position) * h / 8, sx, sy);
    }
    // Steps count from C0 = 0: C4 is 35, B4 41, D5 43.
    static bool HasStep(const MVNote& note, uint32_t step)
    {
        for (const MVPitch* p : note.pitches)
            if (p && p->step == step)
                return true;
        return false;
    }
};

// 01a: a scale of quarters from G2 on a treble stave. The first note of
// bar 2 gets a D5 by a click; the pitch menu's hint shows in the info bar
// below the score; the next click, aimed at B4 on the first note of bar 1
// where the screen showed it before the hint, puts B4 there.
TEST_F(MVMainDialogHintsGui, TheClickAfterAHintShowsLandsOnThePitchAimedAt)
{
    MVScoreWindow* w = OpenWithNoteTool("01a-Pitches-Pitches.xml");
    if (!w && SuiteFile("01a-Pitches-Pitches.xml").empty())
        GTEST_SKIP() << "the MusicXML test suite is not beside the source tree";
    ASSERT_NE(w, nullptr);
    MVEditorView& view = w->view;
    MVScore& score = *view.pScore;
    MVNote* first = score.GetCell(0, 0)->voices[0].notes.GetHead();
    MVNote* second = score.GetCell(1, 0)->voices[0].notes.GetHead();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->pitches.GetCount(), 1u);
    ASSERT_EQ(score.GetCell(0, 0)->clef, MVClefTreble);
    ASSERT_EQ(score.GetCell(1, 0)->clef, MVClefTreble);
    ASSERT_FALSE(HasStep(*first, 41));
    ASSERT_FALSE(HasStep(*second, 43));
    ASSERT_FALSE(InfoBarShown());

    // Where the user sees them now: D5 (the second line from the top) on
    // bar 2, B4 (the middle line) on bar 1.
    int dx = 0, dy = 0, bx = 0, by = 0;
    Aim(view, *second, 2, dx, dy);
    Aim(view, *first, 4, bx, by);
    ScreenImage before;
    // The pointer off the page for the picture, so that no preview shows.
    int px = 0, py = 0;
    main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), px, py);
    ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(px + 3) + " " + std::to_string(py + 3)), 0);
    Settle();
    ASSERT_TRUE(ShotImage("before", &before));

    Click(dx, dy);
    ASSERT_TRUE(HasStep(*second, 43)) << "the first click missed D5";
    ASSERT_TRUE(Until([&] { return InfoBarShown(); })) << "no hint in the info bar";
    Settle();
    ASSERT_EQ(Xdotool("key --clearmodifiers Escape"), 0);
    ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(px + 3) + " " + std::to_string(py + 3)), 0);
    Settle();
    ScreenImage hinted;
    ASSERT_TRUE(ShotImage("hint-shown", &hinted));
    EXPECT_TRUE(InfoBarShown());

    // The page away from the entered note is where it was: the staves of
    // the second system and below, as far as the view reaches.
    const std::vector<testsupport::ScreenStave> staves = testsupport::FindStaves(before, 60, 200);
    ASSERT_GE(staves.size(), 2u) << m_shots;
    const int viewBottom = py + view.GetHeight();
    const XGeometry page{staves[1].left, int(staves[1].Top()) - 20, staves[1].right - staves[1].left,
                         viewBottom - int(staves[1].Top())};
    ASSERT_GT(page.height, 40);
    EXPECT_TRUE(testsupport::SameRegion(before, hinted, page)) << "the page moved under the hint: " << m_shots;

    Click(bx, by);
    std::string steps;
    for (const MVPitch* p : first->pitches)
        steps += " " + std::to_string(p ? p->step : 0);
    EXPECT_TRUE(HasStep(*first, 41)) << "the click aimed at B4 (step 41) missed it; the note's steps:" << steps;
    EXPECT_EQ(first->pitches.GetCount(), 2u) << "G3 and B4";
    Shot("second-note");
}

// Moving over the staves with the note tool shows where a note would go,
// and changes nothing: the score stays unmodified and the tab closes
// unasked. (Save is on throughout: an import has no native file yet.)
TEST_F(MVMainDialogHintsGui, HoveringWithTheNoteToolLeavesTheScoreUnmodified)
{
    MVScoreWindow* w = OpenWithNoteTool("01a-Pitches-Pitches.xml");
    if (!w && SuiteFile("01a-Pitches-Pitches.xml").empty())
        GTEST_SKIP() << "the MusicXML test suite is not beside the source tree";
    ASSERT_NE(w, nullptr);
    MVEditorView& view = w->view;
    MVScore& score = *view.pScore;
    ASSERT_TRUE(score.bUnmodified);
    bool on = true;
    ASSERT_TRUE(main->GetToolBarItemEnabled(1004, on));
    EXPECT_TRUE(on);
    const uint32_t notes = score.GetCell(1, 0)->voices[0].notes.GetCount();

    // Across bar 2 over the stave, in steps, then away.
    MVNote* second = score.GetCell(1, 0)->voices[0].notes.GetHead();
    ASSERT_NE(second, nullptr);
    int x = 0, y = 0;
    Aim(view, *second, 2, x, y);
    bool previewed = false;
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x + 9 * i) + " " + std::to_string(y + 3 * i)), 0);
        Settle();
        previewed = previewed || score.GetCell(1, 0)->voices[0].notes.GetCount() != notes ||
                    second->pitches.GetCount() > 1;
    }
    Shot("hovering");
    EXPECT_TRUE(previewed) << "no preview under the pointer";
    EXPECT_TRUE(score.bUnmodified);
    main->UpdateControlsFromScore(&view);
    EXPECT_EQ(std::string(main->GetCocoaWindow()->GetTitle()).find('*'), std::string::npos)
        << "marked as changed after a hover";

    main->CmClose();
    Settle();
    EXPECT_TRUE(AlertsShown().empty()) << AlertsShown().front();
    EXPECT_EQ(main->pFocusedScoreWindow, nullptr) << "the tab stays";
}

} // namespace
