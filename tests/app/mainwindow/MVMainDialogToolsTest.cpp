// Tool selection in the main window on the null backend: the ribbon item
// and image of each tool, the families' remembered tools and the checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogTools.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/tools/MVCellBindings.h"
#include "library/widgets/LTabbedToolBar.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/menus/LMainMenu.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// Most standalone tools map to 4000 plus their id, so 3 gives 4003 and 65 gives 4065. The members
// of a family share one item: the even ids 10 to 22 tested here give 1073, the odd 11 and 23 give
// 1074, and 4, 7 and 8 all give 4004. An item of 0 means the tool has no ribbon item, which is why
// 144 gives 0 beside 145 with 4145.
TEST(MVMainDialogTools, TheRibbonItemOfEachTool)
{
    struct Case {
        unsigned tool;
        int item;
    };
    const Case cases[] = {
        {3, 4003},   {5, 4005},   {6, 4006},   {34, 4034},  {35, 4035},  {4, 4004},   {7, 4004},   {8, 4004},
        {10, 1073},  {22, 1073},  {0, 1074},   {11, 1074},  {23, 1074},  {37, 1077},  {44, 1077},  {50, 1077},
        {51, 1077},  {45, 1079},  {49, 1079},  {118, 1180}, {121, 1180}, {123, 1190}, {127, 1190}, {1, 1131},
        {24, 1131},  {25, 1131},  {52, 1137},  {56, 1137},  {58, 1123},  {64, 1123},  {66, 1123},  {80, 1123},
        {82, 1123},  {91, 1123},  {93, 1134},  {106, 1134}, {114, 0},    {129, 0},    {131, 0},    {133, 0},
        {144, 0},    {146, 0},    {164, 0},    {65, 4065},  {132, 4132}, {145, 4145}, {115, 4115}, {2, 4002},
    };
    // EXPECT lets the loop go on after a mismatch, and the streamed id tells which row of the
    // table failed.
    for (const Case& c : cases)
        EXPECT_EQ(GetToolBarIDFromTool(MVToolID(c.tool)), c.item) << c.tool;
}

// Checks three lookups for the same tool: its own image and the images for the guitar and drum
// note items. The last two vary only for note tools.
TEST(MVMainDialogTools, TheImagesOfTheFamilies)
{
    struct Case {
        unsigned tool;
        int image, guitar, drum;
    };
    // Note images step by one for every two tool ids: from 10 to 22 is six steps, so 412 becomes
    // 418, 466 becomes 472 and 475 becomes 481. A tool outside the notes gets 468 and 477, the
    // values of tool 14. Tools 3 and 99 have no image of their own and also fall back to tool
    // 14's, 414. Tools 37 to 45 follow no such step, so each has its own row.
    const Case cases[] = {
        {0, 426, 468, 477},  {1, 438, 468, 477},  {24, 438, 468, 477}, {25, 439, 468, 477},  {10, 412, 466, 475},
        {14, 414, 468, 477}, {22, 418, 472, 481}, {11, 419, 468, 477}, {23, 425, 468, 477},  {37, 444, 468, 477},
        {38, 443, 468, 477}, {39, 428, 468, 477}, {40, 442, 468, 477}, {41, 429, 468, 477},  {42, 441, 468, 477},
        {43, 430, 468, 477}, {44, 440, 468, 477}, {45, 431, 468, 477}, {50, 436, 468, 477},  {51, 437, 468, 477},
        {52, 446, 468, 477}, {56, 450, 468, 477}, {118, 452, 468, 477}, {121, 455, 468, 477}, {123, 456, 468, 477},
        {127, 460, 468, 477}, {3, 414, 468, 477}, {99, 414, 468, 477},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetResourceFromToolId(MVToolID(c.tool)), c.image) << c.tool;
        EXPECT_EQ(GetGuitarNoteResourceFromToolId(MVToolID(c.tool)), c.guitar) << c.tool;
        EXPECT_EQ(GetDrumNoteResourceFromToolId(MVToolID(c.tool)), c.drum) << c.tool;
    }
}

// One item of a shown tool menu: "id caption [key] [shift] [checked]
// [disabled]", a separator as "-".
std::vector<std::string> MenuRows(PMenu* menu)
{
    std::vector<std::string> rows;
    // A null menu gives an empty list, so callers may pass the submenu of an item that has none.
    for (unsigned long i = 0; menu && i < menu->GetItemCount(); ++i) {
        if (menu->IsSeparatorItem(i)) {
            rows.push_back("-");
            continue;
        }
        std::string row = std::to_string(menu->GetItemTag(i)) + " " + menu->GetItemTitle(i);
        // The key is tested for null before it becomes a string, because building a std::string
        // from a null pointer is undefined.
        const std::string key = menu->GetItemKeyEquivalent(i) ? menu->GetItemKeyEquivalent(i) : "";
        if (!key.empty())
            row += " [" + key + "]";
        // Shift is written apart from the key, so "[p] shift" is a key with the modifier, while
        // "[#]" is a shifted digit already given as its character.
        if (menu->GetItemKeyEquivalentModifierMask(i) & PEventModifierFlagShift)
            row += " shift";
        if (menu->GetItemState(i) == 1)
            row += " checked";
        if (!menu->IsItemEnabled(i))
            row += " disabled";
        rows.push_back(row);
    }
    return rows;
}

// The main window with its tool menus and its guidance dialog recorded
// instead of shown.
class RecordingMainDialog : public MainDialog {
public:
    // The rows are copied out as text during the call, so the tests never touch the native menu
    // afterwards. Each call replaces the former rows; a command that shows no menu leaves them as
    // they were.
    void ShowToolMenu(LCocoaMenu& menu) override { shownMenu = MenuRows(menu.GetNativeMenu()); }
    void ShowDialogOpenScore(const char* tool) override { dialogTool = tool ? tool : ""; }
    // Names are appended rather than replaced, so a test can check both the order and the number
    // of chords played.
    void PlayChord(const MVChord& chord) override { playedChords.push_back(chord.chordInfo.name); }
    std::vector<std::string> shownMenu;
    std::vector<std::string> playedChords;
    std::string dialogTool;
};

// The menu-bar item with the command, wherever it is nested.
bool FindBarItem(PMenu* menu, int command, PMenu*& in, unsigned long& index)
{
    // Searches depth first and stops at the first match. When nothing matches, the two output
    // parameters keep the caller's values, so they may be used only after a true result.
    for (unsigned long i = 0; menu && i < menu->GetItemCount(); ++i) {
        // A separator is skipped before its tag is compared, so it can never be taken for a
        // command.
        if (!menu->IsSeparatorItem(i) && menu->GetItemTag(i) == command) {
            in = menu;
            index = i;
            return true;
        }
        // An item without a submenu ends the recursion through the null test in the loop's
        // condition.
        if (FindBarItem(menu->GetItemSubmenu(i), command, in, index))
            return true;
    }
    return false;
}

// Runs the recording window on the headless fixture. The helpers read state back from the ribbon
// and from the menu bar, so the tests compare what the window shows and not only its fields.
class MVMainDialogToolsTest : public mvtest::HeadlessMainDialog<RecordingMainDialog> {
protected:
    MVMainDialogToolsTest() : HeadlessMainDialog("MVMainDialogToolsTest.") {}
    // Gives the window a standard-staff score and focuses it. The score is filled before
    // UpdateScene, so that the scene is built from the finished score, and the focus comes last
    // because tool commands act on the focused view.
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        return w;
    }
    int Image(int item) const
    {
        const LToolBarItemInternal* row = main->GetPrivate()->FindFirst(item);
        // An item that is not on the ribbon reads as -1, which no expected image equals.
        return row ? row->imageId : -1;
    }
    bool Checked(int item) const { return main->GetToolBarItemCheck(item); }
    // The menu bar's item as "checked", "disabled", both or "".
    std::string BarItem(int command) const
    {
        PMenu* in = nullptr;
        unsigned long index = 0;
        // The result "missing" contains neither "checked" nor "disabled", so the range helpers
        // below pass over ids that have no item instead of failing on them.
        if (!FindBarItem(LMainMenu::GetMenuBar(), command, in, index))
            return "missing";
        std::string state = in->GetItemState(index) == 1 ? "checked" : "";
        if (!in->IsItemEnabled(index))
            state += state.empty() ? "disabled" : " disabled";
        return state;
    }
    // The commands of first-last that the menu bar shows disabled.
    std::vector<int> Disabled(int first, int last) const
    {
        std::vector<int> out;
        for (int id = first; id <= last; ++id)
            if (BarItem(id).find("disabled") != std::string::npos)
                out.push_back(id);
        return out;
    }
    std::vector<int> CheckedItems(int first, int last) const
    {
        std::vector<int> out;
        // Searches for the word inside the state, so an item that is both checked and disabled is
        // listed here and by Disabled as well.
        for (int id = first; id <= last; ++id)
            if (BarItem(id).find("checked") != std::string::npos)
                out.push_back(id);
        return out;
    }
    // Both ends are included: Range(2110, 2113) gives four ids.
    static std::vector<int> Range(int first, int last)
    {
        std::vector<int> out;
        for (int id = first; id <= last; ++id)
            out.push_back(id);
        return out;
    }
};

// Tool 18 is the fifth note tool, four steps after tool 10, so the three images are 412 + 4, 466 +
// 4 and 475 + 4. Without a score the images and the remembered tool change, but no item is
// checked.
TEST_F(MVMainDialogToolsTest, WithoutAScoreOnlyTheFamilysImageFollows)
{
    main->SetTool(MVToolID(18), 0);
    EXPECT_EQ(Image(1073), 416);
    EXPECT_EQ(Image(2026), 470);
    EXPECT_EQ(Image(2029), 479);
    EXPECT_EQ(main->nGroupTools[1], 18);
    EXPECT_FALSE(Checked(1073));
    EXPECT_EQ(main->nCheckedToolBarItem, 0);
    // The notes item now selects the remembered tool once a score is open.
    Open();
    // The ribbon command carries no tool id; it takes the one kept in nGroupTools[1], here 18 from
    // before the score was opened.
    main->Command(1073, 0);
    EXPECT_EQ(main->pFocusedView->nToolID, MVToolID(18));
    EXPECT_TRUE(Checked(1073));
}

// A note tool checks the plain, guitar and drum note items together, so choosing a tool of another
// family has to clear all three. Tool 15 is two steps after tool 11, which gives the rests item
// image 419 + 2 = 421.
TEST_F(MVMainDialogToolsTest, ARestAfterANoteMovesTheCheckFromAllThreeNoteItems)
{
    Open();
    main->SetTool(MVToolID(14), 0);
    for (int item : {1073, 2026, 2029})
        EXPECT_TRUE(Checked(item)) << item;
    main->SetTool(MVToolID(15), 0);
    for (int item : {1073, 2026, 2029})
        EXPECT_FALSE(Checked(item)) << item;
    EXPECT_TRUE(Checked(1074));
    EXPECT_EQ(Image(1074), 421);
    main->SetTool(kMVToolSelection, 0);
    EXPECT_FALSE(Checked(1074));
    EXPECT_TRUE(Checked(4003));
}

// The lyrics tool is refused while the score has no notes: the view and the window both keep tool
// 16, and the info bar gives the reason.
TEST_F(MVMainDialogToolsTest, TheLyricsToolOnAScoreWithoutNotesKeepsTheOldTool)
{
    MVScoreWindow* w = Open();
    ASSERT_EQ(w->GetScore()->CountNotes(1), 0u);
    main->SetTool(MVToolID(16), 0);
    // The lyrics item is checked by hand first, so that the later EXPECT_FALSE shows SetTool
    // clearing the check and not merely an item that was never checked.
    main->SetToolBarItemCheck(4035, true);
    main->SetTool(MVToolID(35), 0);
    EXPECT_EQ(main->pFocusedView->nToolID, MVToolID(16));
    EXPECT_EQ(main->nToolID, MVToolID(16));
    EXPECT_FALSE(Checked(4035));
    EXPECT_TRUE(Checked(1073));
    EXPECT_STREQ(main->szInfoBarText,
                 "Please add notes to your score to use the lyrics tool. Lyrics are attached to notes.");
}

// Each row's command is 4000 plus the tool id, so tool 18 is the checked row 4018. The rests menu
// has its own check on 4015 although no rest was chosen here, so the two families remember their
// tools separately.
TEST_F(MVMainDialogToolsTest, TheNotesAndRestsMenusWithTheirKeysAndTheLastToolChecked)
{
    Open();
    main->SetTool(MVToolID(18), 0);
    main->CmNotesMenu();
    const std::vector<std::string> notes = {
        "4010 Whole/Semibreve Note [1]",
        "4012 Half/Minim Note [2]",
        "4014 Quarter/Crotchet Note [3]",
        "4016 Eighth/Quaver Note [4]",
        "4018 Sixteenth/Semiquaver Note [5] checked",
        "4020 Thirty-second/Demisemiquaver Note [6]",
        "4022 Sixty-fourth/Hemidemisemiquaver Note [7]",
    };
    EXPECT_EQ(main->shownMenu, notes);
    main->CmRestsMenu();
    // The size is asserted before rows 2 and 7 are read, since a shorter list would be indexed
    // past its end.
    ASSERT_EQ(main->shownMenu.size(), 8u);
    // Shifted digits show as the characters they type.
    EXPECT_EQ(main->shownMenu[2], "4015 Quarter/Crotchet Rest [#] checked");
    EXPECT_EQ(main->shownMenu[7], "4000 MultiMeasure rest [)]");
    main->CmLyricsMenu();
    EXPECT_EQ(main->shownMenu, std::vector<std::string>{"1382 Lyrics Style..."});
}

// The beam commands need a selection, while the check on Automatic Beam Mode follows only
// bAutoBeam. The test changes both between two openings of the menu, which shows that the rows are
// built from the view's state each time.
TEST_F(MVMainDialogToolsTest, TheBeamsAndRelationshipsMenusFollowTheView)
{
    MVScoreWindow* w = Open();
    w->view.bAutoBeam = true;
    main->CmBeamsMenu();
    const std::vector<std::string> beams = {
        "4108 Automatic beam disabled",
        "4109 Break (Primary) beam disabled",
        "4110 Break through secondary 16th beam disabled",
        "4111 Break through secondary 32nd beam disabled",
        "4112 Break through secondary 64th beam disabled",
        "-",
        "1162 Automatic Beam Mode checked",
    };
    EXPECT_EQ(main->shownMenu, beams);
    // Selecting a bar is enough to enable the beam commands, even though the bar is empty. Tied
    // stays disabled in the relationships menu under the same selection.
    w->view.SetBarSelection(0, 1, 0);
    w->view.bAutoBeam = false;
    main->CmBeamsMenu();
    EXPECT_EQ(main->shownMenu[0], "4108 Automatic beam");
    EXPECT_EQ(main->shownMenu[6], "1162 Automatic Beam Mode");
    main->CmRelationshipsMenu();
    const std::vector<std::string> relationships = {
        "4025 Tuplet", "4024 Slur [s] checked", "4001 Phrase Mark [p] shift", "-", "4026 Tied disabled",
    };
    EXPECT_EQ(main->shownMenu, relationships);
}

TEST_F(MVMainDialogToolsTest, AToolMenuWithoutAScoreGivesTheGuidance)
{
    main->CmDynamicsMenu();
    EXPECT_TRUE(main->shownMenu.empty());
    EXPECT_EQ(main->dialogTool, "Dynamics");
    main->CmBeamsMenu();
    EXPECT_EQ(main->dialogTool, "Beams");
    // The notes and voltas use the tip off the Notation tab.
    main->dialogTool.clear();
    // The ribbon tip is expected only off tab 3, so the test stops here if that tab is current.
    ASSERT_NE(main->GetCurrentTab(), 3);
    main->CmNotesMenu();
    // dialogTool held "Beams" until it was cleared above, so an empty string shows that the notes
    // menu opened no dialog and put its guidance in szRibbonTip instead.
    EXPECT_EQ(main->dialogTool, "");
    EXPECT_STREQ(main->szRibbonTip, "Add a new score to start using the Notes tool.");
    EXPECT_TRUE(main->shownMenu.empty());
}

// More Symbols on the menu bar: a grace note keeps only its durations and
// accidentals, a rest only its durations, dots and the fermata.
TEST_F(MVMainDialogToolsTest, MoreSymbolsFollowTheSelectedPitchAndItsNote)
{
    MVScoreWindow* w = Open();
    MVScore& score = *w->GetScore();
    MVNote* note = mvtest::AddNote(score, 0, 0, 0, 0, MVNoteTypeQuarter, {{38, MVAccidentalSharp}}, 1);
    MVNote* rest = mvtest::AddRest(score, 0, 0, 0, 0.25f, MVNoteTypeHalf);
    ASSERT_TRUE(note && rest);
    MVGraceNote* grace = mvtest::AddGraceNote(score, note, {{40}});
    ASSERT_TRUE(grace);
    // The two marks should check 2150 and 2155 for the note. The rest gets no marks, so 2149,
    // None, should be its only articulation check.
    for (MVAccentType type : {MVAccentStaccato, MVAccentFermata})
        ASSERT_TRUE(score.AttachNoteMark(static_cast<MVBaseNote*>(note), new MVArticulationMark(type, note)));

    main->UpdateMoreSymbols(note->pitches[0]);
    // The next note is a rest: no grace conversion, no two-note tremolo.
    EXPECT_EQ(Disabled(2096, 2161), (std::vector<int>{2116, 2117, 2145, 2146, 2147, 2148}));
    // The checks mirror how the note was made: 2098 for the sharp, 2105 for the quarter and 2111
    // for its single dot.
    EXPECT_EQ(CheckedItems(2096, 2101), std::vector<int>{2098});
    EXPECT_EQ(CheckedItems(2103, 2113), (std::vector<int>{2105, 2111}));
    EXPECT_EQ(CheckedItems(2149, 2161), (std::vector<int>{2150, 2155}));
    EXPECT_EQ(CheckedItems(2118, 2121), std::vector<int>{2118});
    EXPECT_EQ(CheckedItems(2135, 2148), (std::vector<int>{2135, 2139}));
    EXPECT_EQ(BarItem(2211), "checked");

    main->UpdateMoreSymbols(grace->pitches[0]);
    std::vector<int> off = Range(2110, 2113);
    // Builds the ids that a grace note turns off, group by group, with the conditional giving each
    // group's last id. With the four dots this covers 2110 to 2161 except 2134, which stays
    // enabled and is checked on its own below.
    for (int first : {2114, 2118, 2122, 2135, 2139, 2149})
        for (int id : Range(first, first == 2114   ? 2117
                                   : first == 2118 ? 2121
                                   : first == 2122 ? 2133
                                   : first == 2135 ? 2138
                                   : first == 2139 ? 2148
                                                   : 2161))
            off.push_back(id);
    // Disabled lists ids in ascending order and vectors compare element by element, so the
    // expected list must be ascending too.
    std::sort(off.begin(), off.end());
    EXPECT_EQ(Disabled(2096, 2161), off);
    EXPECT_EQ(Disabled(2103, 2109), std::vector<int>{});
    EXPECT_EQ(CheckedItems(2103, 2109), std::vector<int>{2106});
    EXPECT_EQ(CheckedItems(2110, 2161), std::vector<int>{});
    EXPECT_EQ(BarItem(2211), "disabled");
    EXPECT_EQ(BarItem(2134), "");

    main->UpdateMoreSymbols(rest->pitches[0]);
    std::vector<int> articulations = Disabled(2149, 2161);
    EXPECT_EQ(std::find(articulations.begin(), articulations.end(), 2149), articulations.end());
    EXPECT_EQ(std::find(articulations.begin(), articulations.end(), 2155), articulations.end());
    // The group has 13 ids, 2149 to 2161. A rest keeps None and the fermata, 2149 and 2155, which
    // leaves 11 disabled.
    EXPECT_EQ(articulations.size(), 11u);
    EXPECT_EQ(CheckedItems(2149, 2161), std::vector<int>{2149});
    EXPECT_EQ(Disabled(2096, 2101), Range(2096, 2101));
    EXPECT_EQ(Disabled(2103, 2113), std::vector<int>{});
    EXPECT_EQ(CheckedItems(2103, 2109), std::vector<int>{2104});

    main->UpdateMoreSymbols(nullptr);
    // The range spans 66 ids. 2102 reads as "missing" and is not counted, so 65 must be disabled
    // when no pitch is given.
    EXPECT_EQ(Disabled(2096, 2161).size(), size_t(2161 - 2096 + 1 - 1)); // 2102 is no item
    EXPECT_EQ(CheckedItems(2096, 2161), std::vector<int>{});
    EXPECT_EQ(BarItem(2134), "disabled");
}

// The More Symbols popup's submenus: titles, rows and states.
TEST_F(MVMainDialogToolsTest, TheMoreSymbolsSubmenusFollowTheirNote)
{
    MVScoreWindow* w = Open();
    MVScore& score = *w->GetScore();
    // Both notes are quarters with two dots, because the two-note tremolo expected below needs
    // equal neighbours. The rest after them is the case with nothing to pair with.
    MVNote* first = mvtest::AddNote(score, 0, 0, 0, 0, MVNoteTypeQuarter, {{38, MVAccidentalFlat}}, 2);
    MVNote* second = mvtest::AddNote(score, 0, 0, 0, 0.25f, MVNoteTypeQuarter, {{39}}, 2);
    MVNote* rest = mvtest::AddRest(score, 0, 0, 0, 0.5f, MVNoteTypeHalf);
    ASSERT_TRUE(first && second && rest);
    ASSERT_TRUE(score.AttachNoteMark(static_cast<MVBaseNote*>(first), new MVArticulationMark(MVAccentTenuto, first)));
    // Each builder's submenu, as title then rows.
    const auto built = [&](auto add) {
        // Each call fills a new popup, so rows from one builder cannot show up in the next result.
        // A builder that adds nothing gives an empty list, which the pitch without a note relies
        // on at the end.
        LPopupMenu menu;
        add(menu);
        std::vector<std::string> out;
        PMenu* bar = menu.GetMenu();
        for (unsigned long i = 0; bar && i < bar->GetItemCount(); ++i) {
            out.push_back(std::string("> ") + bar->GetItemTitle(i));
            for (const std::string& row : MenuRows(bar->GetItemSubmenu(i)))
                out.push_back(row);
        }
        return out;
    };
    const std::vector<std::string> accidentals = {
        "> Accidental", "2099 None", "-", "2097 Natural", "2098 Sharp", "2096 Flat checked", "2100 Double Sharp",
        "2101 Double Flat",
    };
    EXPECT_EQ(built([&](LPopupMenu& m) { main->AddAccidentalsMenu(m, *first->pitches[0]); }), accidentals);
    const std::vector<std::string> articulations = built([&](LPopupMenu& m) { main->AddArticulationMenu(m, *first); });
    // The title takes index 0, so an index here is also the row's position in the submenu, counted
    // from one with separators included.
    ASSERT_EQ(articulations.size(), 18u);
    EXPECT_EQ(articulations[0], "> Articulations");
    EXPECT_EQ(articulations[1], "2149 None");
    EXPECT_EQ(articulations[10], "2154 Tenuto checked");
    EXPECT_EQ(built([&](LPopupMenu& m) { main->AddDotsMenu(m, *first); })[4], "2112 Two checked");
    EXPECT_EQ(built([&](LPopupMenu& m) { main->AddDurationMenu(m, MVNoteTypeEighth); })[4], "2106 Eighth/Quaver checked");
    // Two equal notes in a row take a two-note tremolo; a rest takes none.
    const std::vector<std::string> tremolo = built([&](LPopupMenu& m) { main->AddTremoloMenu(m, *first); });
    // After the title come None at 1, the through-stem rows from 3 and the between-notes rows from
    // 9. The note and the rest are compared at the same index 9, where only the rest's row is
    // disabled.
    ASSERT_EQ(tremolo.size(), 13u);
    EXPECT_EQ(tremolo[1], "2139 None checked");
    EXPECT_EQ(tremolo[9], "2145 Eighth between notes");
    const std::vector<std::string> restTremolo = built([&](LPopupMenu& m) { main->AddTremoloMenu(m, *rest); });
    EXPECT_EQ(restTremolo[3], "2140 Eighth through stem disabled");
    EXPECT_EQ(restTremolo[9], "2145 Eighth between notes disabled");
    // The last note of the bar has nothing to convert to.
    const std::vector<std::string> grace = built([&](LPopupMenu& m) { main->AddGraceMenu(m, *rest); });
    EXPECT_EQ(grace, (std::vector<std::string>{"> Grace Note", "2114 Add Acciaccatura", "2115 Add Appoggiatura", "-",
                                               "2116 Convert to Acciaccatura disabled",
                                               "2117 Convert to Appoggiatura disabled"}));
    const std::vector<std::string> restArticulations =
        built([&](LPopupMenu& m) { main->AddArticulationMenu(m, *rest); });
    // In this popup None is disabled for a rest, whereas the menu bar keeps 2149 enabled for one;
    // the two are built by different methods, so a change to one needs a look at the other.
    EXPECT_EQ(restArticulations[1], "2149 None checked disabled");
    EXPECT_EQ(built([&](LPopupMenu& m) { main->AddSlideMenu(m, *rest->pitches[0]); })[0], "> Indeterminate Slide");
    // The second note is followed by a rest, and its glissando rows are still all enabled.
    const std::vector<std::string> glissando = built([&](LPopupMenu& m) { main->AddGlissandoMenu(m, *second->pitches[0]); });
    EXPECT_EQ(glissando, (std::vector<std::string>{"> Glissando", "2135 None checked", "-", "2136 Glissando - Wavy",
                                                   "2137 Glissando - Straight", "2138 Portamento"}));
    // A pitch without a note gets no slide or glissando submenu.
    MVPitch loose;
    EXPECT_TRUE(built([&](LPopupMenu& m) { main->AddSlideMenu(m, loose); }).empty());
    EXPECT_TRUE(built([&](LPopupMenu& m) { main->AddGlissandoMenu(m, loose); }).empty());
}

// The chord tool sounds each chord it places; a chord without a diagram
// also tells how to hide every chart.
TEST_F(MVMainDialogToolsTest, APlacedChordSoundsAndOneWithoutADiagramShowsTheHint)
{
    MVScoreWindow* w = Open();
    MVEditorView& view = w->view;
    // The view holds its score by raw pointer, so the old one is deleted here and the built one is
    // released into its place. Until that assignment the pointer dangles, so nothing that reads
    // the view may run in between.
    delete view.pScore;
    mvtest::ScoreBuilder b;
    b.Part("Guitar", {mvtest::Standard()}).Bars(1);
    for (unsigned i = 0; i < 4; ++i)
        b.Note(0, 0, 0, 0.5f + float(i), MVNoteTypeQuarter, {35 + i});
    view.pScore = b.Build().release();
    view.UpdateScene();
    main->bPlayNoteAtPlacement = true;
    // Clicks the chord tool above the note with the given index in the first voice: the binding
    // becomes a page point, the view's transform makes that a window point, and the mouse moves,
    // presses and releases there.
    const auto clickAbove = [&](unsigned index) {
        MVNote* note = view.pScore->GetCell(0, 0)->voices[0].notes.GetHead();
        for (unsigned i = 0; note && i < index; ++i)
            note = static_cast<MVNote*>(note->next);
        // An index past the last note ends the walk at null. The assertion then leaves only this
        // lambda; the test itself goes on with its next check.
        ASSERT_NE(note, nullptr);
        MVCellBinding binding;
        binding.note = note;
        binding.y = -0.8f;
        const LPointTemplate<float> page =
            _ComputeAbsolutionPositionFromCellBinding(binding, *view.pScore, note->GetCell());
        const LPointTemplate<float> p = view.mTransform.TransformPoint(page.x, page.y);
        // Rounds to the nearest pixel, as a plain cast would always cut towards zero.
        const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
        view.EvMouseMove(x, y);
        view.EvLButtonDown(x, y);
        view.EvLButtonUp(x, y);
    };

    MVChordInfo chart;
    std::snprintf(chart.name, sizeof chart.name, "C");
    // The usual open C chord, from the lowest string to the highest: the first muted, then frets
    // 3, 2, open, 1 and open.
    const uint8_t frets[6] = {MVChordInfo::kFretMuted, 3, 2, 0, 1, 0};
    std::copy(frets, frets + 6, chart.frets);
    chart.display = MVChordInfo::kDisplayName | MVChordInfo::kDisplayChart;
    // Only the name is set, so this chord has no diagram of its own and is the one that should
    // bring up the hint.
    MVChordInfo nameOnly;
    std::snprintf(nameOnly.name, sizeof nameOnly.name, "Dm");

    // The counter is compared with its value at the start, so the test does not depend on where it
    // begins.
    const int hints = main->nDiagramHidingGuidance;
    // The tool's parameter is a long that carries the chord's address. Both chords are locals of
    // the test, so they outlive every click.
    view.SetTool(kMVToolChord, reinterpret_cast<long>(&chart));
    clickAbove(0);
    EXPECT_EQ(main->playedChords, (std::vector<std::string>{"C"}));
    EXPECT_EQ(main->nDiagramHidingGuidance, hints);
    view.SetTool(kMVToolChord, reinterpret_cast<long>(&nameOnly));
    clickAbove(1);
    EXPECT_EQ(main->playedChords, (std::vector<std::string>{"C", "Dm"}));
    EXPECT_EQ(main->nDiagramHidingGuidance, hints + 1);
    // Without playing at placement nothing sounds.
    main->bPlayNoteAtPlacement = false;
    // The tool still holds "Dm", so the count staying at 2 comes from the flag alone and not from
    // a change of chord.
    clickAbove(2);
    EXPECT_EQ(main->playedChords.size(), 2u);
}

} // namespace
