// The control state of the main window on the null backend: what the menus,
// the ribbon and the caption buttons show for the focused score and its
// selection, and that a second pass over an unchanged state changes nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/files/MVClipboardCopy.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/menus/LMainMenu.h"
#include "platform/menus/PMenu.h"
#include "platform/windows/PPasteboard.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

using mvtest::Percussion;
using mvtest::ScoreBuilder;
using mvtest::Standard;
using mvtest::Tablature;

// Checks the state that a pass of EnableControls gives to menus, ribbon and strip. The fixture
// tests write score, selection, clipboard or history into the view, call Refresh, and read the
// result through the helpers or from the main window's fields. What is shown lags behind until
// Refresh has run, so it stands between a change and its reading. The tempo conversion is a plain
// function and is tested without a window.
bool MenuEnabled(int id)
{
    return LCocoaMenuImpl::IsItemEnabled(LMainMenu::GetMenuBar(), id);
}

// Looks at the first item with this id. An id that is not found gives false, like an unchecked
// item.
bool MenuChecked(int id)
{
    PMenu* owner = nullptr;
    unsigned long index = 0;
    return LCocoaMenuImpl::FindFirstItem(LMainMenu::GetMenuBar(), id, owner, index) &&
           owner->GetItemState(index) == 1;
}

class MVMainDialogControls : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        mvtest::MVMainDialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        window = main->NewScoreWindow();
        ASSERT_NE(window, nullptr);
        view = &window->view;
        // Two notes, pitches 40 and 41, stand in bar 0 on the first stave; bars 1 to 3 stay empty.
        // Tests below count on both facts.
        Use(ScoreBuilder().Part("Piano", {Standard(), Standard()}).Bars(4).Note(0, 0, 0, 0, MVNoteTypeQuarter, {40})
                .Note(0, 0, 0, 1, MVNoteTypeQuarter, {41}).Build());
        main->SetFocusedScore(window);
        ASSERT_EQ(main->pFocusedView, view);
    }
    // Takes over the score. History and selection are cleared first because they may point into
    // the old score, which is deleted next along with whatever the caller still refers to.
    MVScore& Use(std::unique_ptr<MVScore> score)
    {
        view->commandStack.Reset();
        view->Deselect(false);
        delete view->pScore;
        view->pScore = score.release();
        view->UpdateScene();
        return *view->pScore;
    }
    void Put(const char* type)
    {
        // The bytes are filler and no real clip: the paste state is tested by the flavour's type
        // alone.
        const unsigned char bytes[] = {1, 2, 3};
        PPasteboard* board = m_backend->GetGeneralPasteboard();
        board->Clear();
        ASSERT_TRUE(board->PutItemFlavor(1, type, bytes, sizeof bytes));
    }
    // Sets the range unchecked, so a test can also leave one past the last bar. Stave -1 means all
    // staves, start -1 with count 0 no range.
    void SelectBars(int stave, int first, unsigned count)
    {
        view->nBarSelectionStave = stave;
        view->nBarSelectionStart = first;
        view->nBarSelectionCount = count;
    }
    // Adds to the list directly, without the view's Select, so the count has to be raised by hand
    // to match.
    void SelectLink(MVNodeLink& link)
    {
        view->lstSelection.AddHead(new MVListableNodeLink(&link, view->pRootNode));
        ++view->nSelectionCount;
    }
    // Has no check for the end of the list: index must be below the number of notes in voice 1 of
    // that cell.
    MVPitch& PitchAt(unsigned bar, unsigned stave, unsigned index)
    {
        MVBaseNote* note = view->pScore->GetCell(bar, stave)->voices[0].notes.GetHead();
        for (unsigned i = 0; i < index; ++i)
            note = note->next;
        return *note->pitches[0];
    }
    void Refresh() { main->EnableControls(); }
    // Reads the ribbon and requires the menu to agree, so it suits only ids that have an item in
    // both places.
    bool Item(int id)
    {
        bool on = false;
        EXPECT_TRUE(main->GetToolBarItemEnabled(id, on)) << id;
        EXPECT_EQ(MenuEnabled(id), on) << id;
        return on;
    }

    bool Ribbon(int id)
    {
        bool on = false;
        EXPECT_TRUE(main->GetToolBarItemEnabled(id, on)) << id;
        return on;
    }

    MVScoreWindow* window = nullptr;
    MVEditorView* view = nullptr;
};

TEST_F(MVMainDialogControls, PasteFollowsTheClipboardAndTheSelection)
{
    struct Case {
        const char* what;
        const char* type;
        int stave, first;
        unsigned bars;
        unsigned heads;
        bool paste;
    };
    // Bar data wants a range over all staves, staff data a range on one stave. Selected data wants
    // a single node or a bar range: two nodes alone refuse it, the same two with bar 1 selected
    // accept it.
    const Case cases[] = {
        {"bars on all staves, bar data", kMVClipboardBarsType, -1, 0, 2, 0, true},
        {"bars on all staves, staff data", kMVClipboardStaffType, -1, 0, 2, 0, false},
        {"bars on one stave, staff data", kMVClipboardStaffType, 0, 0, 2, 0, true},
        {"no range, bar data", kMVClipboardBarsType, -1, -1, 0, 1, false},
        {"one node, selected data", kMVClipboardSelectionType, -1, -1, 0, 1, true},
        {"two nodes, selected data", kMVClipboardSelectionType, -1, -1, 0, 2, false},
        {"range and two nodes, selected data", kMVClipboardSelectionType, -1, 1, 1, 2, true},
        {"a stale range past the bars", kMVClipboardBarsType, -1, 9, 1, 0, false},
    };
    for (const Case& c : cases) {
        view->Deselect(false);
        Put(c.type);
        SelectBars(c.stave, c.first, c.bars);
        for (unsigned i = 0; i < c.heads; ++i)
            SelectLink(PitchAt(0, 0, i).links[MVPitch::kNoteHeadLink]);
        Refresh();
        EXPECT_EQ(Item(1011), c.paste) << c.what;
    }
}

TEST_F(MVMainDialogControls, DeleteIsNotOfferedForTheEndBarLineAlone)
{
    MVScore& score = *view->pScore;
    SelectLink(PitchAt(0, 0, 0).links[MVPitch::kNoteHeadLink]);
    Refresh();
    EXPECT_TRUE(Item(1017));
    view->Deselect(false);
    ASSERT_GT(score.barCount, 0u);
    MVBar* last = score.bars[score.barCount - 1];
    SelectLink(last->links[MVBar::kLinkEndBarLine]);
    ASSERT_TRUE(view->IsEndBarlineSelected());
    Refresh();
    EXPECT_FALSE(Item(1017));
}

TEST_F(MVMainDialogControls, StaffKindsDecideKeysAndTranspose)
{
    struct Case {
        const char* what;
        std::vector<mvtest::StaveSpec> staves;
        bool keys, transpose;
    };
    const std::vector<Case> cases = {
        {"standard", {Standard()}, true, true},
        {"tablature only", {Tablature(6)}, false, true},
        {"drums only", {Percussion()}, false, false},
        {"drums and standard", {Percussion(), Standard()}, true, true},
    };
    for (const Case& c : cases) {
        Use(ScoreBuilder().Part("Part", c.staves).Bars(2).Build());
        Refresh();
        for (int id = 4066; id <= 4080; ++id)
            EXPECT_EQ(MenuEnabled(id), c.keys) << c.what << " " << id;
        EXPECT_EQ(Item(1051), c.transpose) << c.what;
    }
}

TEST_F(MVMainDialogControls, ChordFlagChecksByItsTwoLowBits)
{
    const struct {
        int flag;
        int checked;
    } cases[] = {{5, 1313}, {4, 0}, {2, 1314}, {3, 1315}, {1, 1313}};
    // The item is 1312 plus flag & 3, and none for 0: flag 5 gives 1 and so 1313, flag 4 gives 0
    // and no check mark.
    for (const auto& c : cases) {
        LUserSettingSetString("Settings", "ChordFlag", std::to_string(c.flag).c_str());
        Refresh();
        for (int id = 1313; id <= 1315; ++id)
            EXPECT_EQ(MenuChecked(id), id == c.checked) << c.flag << " " << id;
    }
}

TEST(MVMainDialogTempoBeat, DurationsGiveUnitsAndDots)
{
    // The highest bit gives the unit and lower bits the dots: 96 is 64 + 32, unit 2 with one dot,
    // and 120 is 64 + 32 + 16 + 8, three dots. 80 is 64 + 16 and still counts one dot. Above 256
    // the unit stays 0; 0 and 3 give unit 7 without dots.
    const struct {
        unsigned duration;
        int beat;
        unsigned dots;
    } cases[] = {
        {0, 7, 0},   {64, 2, 0},  {96, 2, 1},  {112, 2, 2}, {80, 2, 1},  {120, 2, 3},
        {256, 0, 0}, {384, 0, 1}, {128, 1, 0}, {4, 6, 0},   {3, 7, 0},   {1000, 0, 3},
    };
    for (const auto& c : cases) {
        // Neither start value is an expected result, so an output left unwritten fails.
        int beat = -5;
        unsigned dots = 99;
        MainDialogTempoBeatUnit(c.duration, beat, dots);
        EXPECT_EQ(beat, c.beat) << c.duration;
        EXPECT_EQ(dots, c.dots) << c.duration;
    }
}

TEST_F(MVMainDialogControls, TheBarTempoReachesTheStrip)
{
    MVScore& score = *view->pScore;
    score.bars[0]->bTempoMark = true;
    score.bars[0]->tempoBeatUnit = 96;
    score.bars[0]->tempo = 88;
    SelectBars(-1, 0, 1);
    Refresh();
    EXPECT_EQ(main->nTempoBeatDuration[0], MVNoteTypeQuarter);
    EXPECT_EQ(main->nTempoBeatDuration[1], 1);
    EXPECT_EQ(main->nTempo, 88);
    // A stale selection reads bar 0.
    score.bars[0]->tempoBeatUnit = 112;
    // Bar 40 does not exist. The unit is now 112, so 2 dots can only come from a new reading of
    // bar 0.
    SelectBars(-1, 40, 1);
    Refresh();
    EXPECT_EQ(main->nTempoBeatDuration[1], 2);
}

TEST_F(MVMainDialogControls, UndoRedoAndSaveFollowTheHistory)
{
    MVScore& score = *view->pScore;
    score.bUnmodified = true;
    Refresh();
    EXPECT_FALSE(Item(1012));
    EXPECT_FALSE(Item(1013));
    EXPECT_FALSE(Item(1004));
    // Two bars added, then one undone: both ways open.
    view->CmInsertBarAfter(*score.bars[0], false);
    view->CmInsertBarAfter(*score.bars[0], false);
    ASSERT_EQ(view->commandStack.count, 2u);
    view->Undo();
    Refresh();
    EXPECT_EQ(view->commandStack.currentIndex, 0);
    EXPECT_TRUE(Item(1012));
    EXPECT_TRUE(Item(1013));
    EXPECT_TRUE(Item(1004));
    view->Undo();
    Refresh();
    EXPECT_FALSE(Item(1012));
    EXPECT_TRUE(Item(1013));
}

TEST_F(MVMainDialogControls, AScaleOfSeventyTwoDpiShowsOneHundredPercent)
{
    // A scale of 72 / 25.4 is 72 points to the inch written per millimetre, about 2.83; that shows
    // as 100, and twice it as 200.
    view->SetScale(float(72 / 25.4));
    Refresh();
    EXPECT_EQ(main->nZoomPositionShown, 100);
    view->SetScale(float(2 * 72 / 25.4));
    Refresh();
    EXPECT_EQ(main->nZoomPositionShown, 200);
}

TEST_F(MVMainDialogControls, MeasureMovesFollowTheSystems)
{
    MVScore& score = Use(ScoreBuilder().Part("Piano", {Standard()}).Bars(6).Build());
    mvtest::LayOutSystems(score, 3);
    struct Case {
        int bar;
        bool previous, next;
    };
    // Three bars to a system put 0 to 2 in the first and 3 to 5 in the second. A system's first
    // bar can move back, except bar 0 with no system before it; a system's last bar can move on,
    // even bar 5.
    const Case cases[] = {{0, false, false}, {2, false, true}, {3, true, false}, {4, false, false}, {5, false, true}};
    for (const Case& c : cases) {
        SelectBars(-1, c.bar, 1);
        Refresh();
        EXPECT_EQ(MenuEnabled(1066), c.previous) << c.bar;
        EXPECT_EQ(MenuEnabled(1067), c.next) << c.bar;
        EXPECT_TRUE(MenuEnabled(1281)) << c.bar;
    }
    score.bars[4]->layoutBreak = 3;
    SelectBars(-1, 4, 1);
    Refresh();
    EXPECT_TRUE(MenuChecked(1282));
    EXPECT_FALSE(MenuChecked(1281));
    SelectBars(-1, 1, 2);
    Refresh();
    for (int id : {1066, 1067, 1281, 1282}) {
        EXPECT_FALSE(MenuEnabled(id)) << id;
        EXPECT_FALSE(MenuChecked(id)) << id;
    }
}

TEST_F(MVMainDialogControls, WithoutAScoreTheEditItemsGoGrey)
{
    main->SetFocusedScore(nullptr);
    Refresh();
    for (int id : {1004, 1009, 1010, 1017, 1011, 1012, 1013, 1015, 1064, 1051})
        EXPECT_FALSE(Item(id)) << id;
    for (int id : {1003, 1066, 1067, 1281, 4010, 4108})
        EXPECT_FALSE(MenuEnabled(id)) << id;
    // One item stays open, which shows the pass did not simply grey the whole menu.
    EXPECT_TRUE(MenuEnabled(1354));
}

TEST_F(MVMainDialogControls, MoreSymbolsFollowTheSelectedPitch)
{
    // Durations and accidentals are open for a selected head, grey without.
    SelectLink(PitchAt(0, 0, 0).links[MVPitch::kNoteHeadLink]);
    Refresh();
    EXPECT_TRUE(Ribbon(2095));
    EXPECT_TRUE(MenuEnabled(2103));
    EXPECT_TRUE(MenuEnabled(2096));
    view->Deselect(false);
    Refresh();
    EXPECT_FALSE(Ribbon(2095));
    EXPECT_FALSE(MenuEnabled(2103));
    EXPECT_FALSE(MenuEnabled(2096));
}

// Play and the sound exports follow what the selection holds; a muted
// voice is checked in the menu and the note toolbox shows the voice being
// entered.
TEST_F(MVMainDialogControls, PlaybackMutesAndTheEnteredVoiceFollowTheView)
{
    Refresh();
    for (int id : {1041, 1007, 1105})
        EXPECT_TRUE(MenuEnabled(id)) << id;
    // Bars 2 and 3 hold no notes, so there is nothing in the range to play or export.
    SelectBars(-1, 2, 2);
    Refresh();
    for (int id : {1041, 1007, 1105})
        EXPECT_FALSE(MenuEnabled(id)) << id;
    view->Deselect(false);
    Refresh();
    EXPECT_TRUE(MenuEnabled(1041));

    view->bVoiceMuted[1] = true;
    Refresh();
    EXPECT_TRUE(MenuChecked(1127));
    EXPECT_FALSE(MenuChecked(1126));

    // 4031 is 4029 + 2, so the third voice's button alone must be down.
    main->Command(4031, 0);
    Refresh();
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(main->noteToolbox.IsCoolButtonDown(4029 + v), v == 2) << v;
}

TEST_F(MVMainDialogControls, ASecondPassChangesNothing)
{
    SelectBars(-1, 0, 2);
    Refresh();
    // Taken after the first pass, which has already applied the new selection; only a redundant
    // change could move the counter now.
    const unsigned long before = main->nControlChanges;
    Refresh();
    EXPECT_EQ(main->nControlChanges, before);
    // One change of selection touches a few items, not the menus.
    view->Deselect(false);
    Refresh();
    // A counter that had stopped counting would pass the check above but fails here.
    EXPECT_GT(main->nControlChanges, before);
    EXPECT_LT(main->nControlChanges - before, 40u);
}

} // namespace
