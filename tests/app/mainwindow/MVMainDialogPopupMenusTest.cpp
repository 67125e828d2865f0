// The main window's drop-down menus and its guidance on the null backend:
// each menu's items, checks and enabled states over small scores, the
// hints when a menu cannot open, the info-bar hints with their counters
// and the ribbon tips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/controls/LTooltip.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using Rows = std::vector<std::string>;

// "id caption [key] [shift] [checked] [disabled]"; a separator "-", a
// submenu ">title" followed by its rows indented and "<".
void MenuRows(PMenu* menu, Rows& rows, const std::string& indent = "")
{
    // The null test on menu lets a missing native menu give no rows rather than a crash.
    for (unsigned long i = 0; menu && i < menu->GetItemCount(); ++i) {
        if (menu->IsSeparatorItem(i)) {
            rows.push_back(indent + "-");
            continue;
        }
        // A submenu's own item gives only its title row, without tag, key or state; its items
        // follow with two more spaces of indent. The end of a submenu shows only by the indent
        // falling back, so a nested separator reads "  -" and a top-level one "-".
        if (PMenu* sub = menu->GetItemSubmenu(i)) {
            rows.push_back(indent + ">" + menu->GetItemTitle(i));
            MenuRows(sub, rows, indent + "  ");
            continue;
        }
        std::string row = indent + std::to_string(menu->GetItemTag(i)) + " " + menu->GetItemTitle(i);
        // A key equivalent may be null, and std::string must not be built from null, so null is
        // turned into an empty key and no brackets are written.
        const std::string key = menu->GetItemKeyEquivalent(i) ? menu->GetItemKeyEquivalent(i) : "";
        if (!key.empty())
            row += " [" + key + "]";
        // Shift is the one modifier written out. A row such as "1001 New Treble Score [b] shift"
        // therefore says nothing about other modifiers in the mask.
        if (menu->GetItemKeyEquivalentModifierMask(i) & PEventModifierFlagShift)
            row += " shift";
        if (menu->GetItemState(i) == 1)
            row += " checked";
        if (!menu->IsItemEnabled(i))
            row += " disabled";
        rows.push_back(row);
    }
}

// Catches the two calls that would put something on the screen and keeps what they were given, so
// a test can run a command and then compare plain strings.
class RecordingMainDialog : public MainDialog {
public:
    void ShowPopupMenu(LCocoaMenu& menu, const LPoint* point) override
    {
        // The rows are copied into strings during the call, so they stay readable after the
        // command has finished with its menu. Clearing first keeps rows of an earlier menu from
        // mixing in.
        shown.clear();
        MenuRows(menu.GetNativeMenu(), shown);
        ++menus;
        atPoint = point != nullptr;
    }
    // A null tool is kept as "", which is also the value for "no dialog asked", so tests can
    // compare the string directly.
    void ShowDialogOpenScore(const char* tool) override { dialogTool = tool ? tool : ""; }
    Rows shown;
    // Counts the menus since Menu() last reset it; 0 after a command means that the command opened
    // none.
    int menus = 0;
    bool atPoint = false;
    std::string dialogTool;
};

// Runs each test on a headless main window of the recording kind. The usual path is to open a
// score, set the selection, then let Menu() send the command and hand back the rows that the
// dialog recorded.
class MVMainDialogPopupMenusTest : public mvtest::HeadlessMainDialog<RecordingMainDialog> {
protected:
    MVMainDialogPopupMenusTest() : HeadlessMainDialog("MVMainDialogPopupMenusTest.") {}

    // Opens a new focused score window and puts the builder's score in it. A second call adds
    // another window and moves the focus there, so later commands act on the newer score.
    MVEditorView& Open(const mvtest::ScoreBuilder& builder)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        // The window gets an ordinary empty score first, so that it is complete when it takes the
        // focus; the built score replaces that one afterwards.
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        // The tab is found by the window's address, which serves as its data tag.
        main->tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(w), "A");
        main->SetFocusedScore(w);
        MVEditorView& view = w->view;
        // The view holds its score by raw pointer, so the old one is deleted here and the new one
        // released from its smart pointer into the view. Pointers into the old score are dead from
        // here on.
        delete view.pScore;
        view.pScore = builder.Build().release();
        // The change is committed before the scene is updated, so the scene is made from the
        // finished score.
        view.pScore->CommitChange();
        view.UpdateScene();
        return view;
    }
    // With notes false the bars stay empty, which is the state in which the export menu disables
    // its MIDI and audio items.
    MVEditorView& OpenPiano(unsigned bars, bool notes)
    {
        mvtest::ScoreBuilder builder;
        builder.Part("Piano", {mvtest::Standard()}).Bars(bars);
        if (notes)
            builder.Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35u});
        return Open(builder);
    }
    // A drum stave with a note at staff position 3 (and a rest after it).
    MVEditorView& OpenDrums()
    {
        // NoteAt() finds the drum note at index 0 and the rest at index 1.
        return Open(mvtest::ScoreBuilder()
                        .Part("Drums", {mvtest::Percussion()})
                        .Bars(1)
                        .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35u})
                        .Rest(0, 0, 0, 2.0f, MVNoteTypeQuarter));
    }
    // Walks the first voice of the cell at 0, 0 only. The result is null when the voice has too
    // few entries, and callers use it unchecked, so the index must fit the score that was opened.
    static MVBaseNote* NoteAt(MVEditorView& view, unsigned index)
    {
        MVBaseNote* note = view.pScore->GetCell(0, 0)->voices[0].notes.GetHead();
        for (unsigned i = 0; note && i < index; ++i)
            note = note->next;
        return note;
    }
    static void SelectPitch(MVEditorView& view, MVPitch* pitch)
    {
        // The old selection goes first, so the pitch is the only thing selected. It is selected
        // through its notehead link, and the check proves that the view reports this pitch. A
        // failed ASSERT here leaves only this helper, not the calling test.
        view.Deselect(false);
        view.Select(&pitch->links[MVPitch::kNoteHeadLink]);
        ASSERT_EQ(view.GetSelectedPitch(), pitch);
    }
    // Sends a command as the ribbon would and returns the rows of the menu it opened, or no rows
    // when none opened. The dialog name and the ribbon tip are not reset here; a test that checks
    // them must clear them itself.
    Rows Menu(int id)
    {
        main->shown.clear();
        main->menus = 0;
        main->Command(id, 0);
        return main->shown;
    }
    // A user map whose keys 30 to 30 + count - 1 all sit at staff position 3.
    static MVDrumKitMap* SharedMap(MVScore& score, const char* name, int count)
    {
        auto* map = new MVDrumKitMap;
        std::snprintf(map->name, sizeof map->name, "%s", name);
        // Each key gets its own instrument at the same staff position, which is what makes them
        // alternatives for one note. A count of 9 fills keys 30 to 38 with "Drum 1" to "Drum 9";
        // key 35, the one OpenDrums() uses, is then "Drum 6".
        for (int i = 0; i < count; ++i) {
            MVUnpitchedInstrument instrument;
            instrument.staffPosition = 3;
            std::snprintf(instrument.name, sizeof instrument.name, "Drum %d", i + 1);
            instrument.soundKey = uint8_t(30 + i);
            map->SetInstrument(uint8_t(30 + i), instrument);
        }
        // Called once all instruments are set, so the sharing is worked out over the whole map and
        // before the score gets it.
        map->UpdateShare();
        EXPECT_TRUE(score.AttachCustomizedDrumKitMap(map, false));
        return map;
    }
};

// Compares whole menus row by row, so a changed caption, id, key, order, check or enabled state
// fails here. The state set up first decides which rows carry a check.
TEST_F(MVMainDialogPopupMenusTest, EachMenuShowsItsItemsChecksAndEnabledStates)
{
    MVEditorView& view = OpenPiano(1, false);
    // Voices count from 0 here, so 1 is the second voice and the check belongs on "Select Voice
    // 2".
    view.nActiveVoice = 1;
    // Tool 7 shows up in the barline menu as the check on 4007.
    view.nToolID = MVToolID(7);
    main->bMetronomeEnabled = true;
    main->bPlayRepeats = false;
    // These two settings are stored as text. "3" puts the check on "Show Name and Diagram", the
    // third display choice, and "4" puts it on "4 string" in menu 3101.
    LUserSettingSetString("Settings", "ChordFlag", "3");
    LUserSettingSetString("Settings", "FretboardPanelString", "4");
    struct Case {
        int command;
        Rows rows;
    };
    const Case cases[] = {
        {1150,
         {"1001 New Treble Score [b] shift", "1156 New Grand Staff Score [g]", "1151 New Tablature Score [t]",
          "1155 New Blank Drum Kit Score [d]", "2171 New Numbered Score [m]"}},
        {2021, {"1151 New Tablature Score [t]", "2022 New Voice + Guitar Score [t] shift"}},
        {2166, {"1155 New Blank Drum Kit Score [d]", "2167 New Blank Snare Drum Score"}},
        {1360, {"1008 Print... [p]", "1330 Print Preview... [p] shift"}},
        // No notes: nothing to play.
        {1107,
         {"1007 Export MIDI... disabled", "1105 Export Audio... disabled", "1006 Export Image...",
          "1102 Export PDF..."}},
        {2173,
         {"2172 Save as Duveziz Project...", "-", "1007 Export MIDI...", "1105 Export Audio...",
          "1006 Export Image...", "1102 Export PDF..."}},
        {1352,
         {"1353 Save Score to Dropbox", "1354 Download Score from Dropbox", "1355 Save Score to Google Drive",
          "1356 Download Score from Google Drive"}},
        {1351, {"1014 Auto Format Score [l]", "1064 Auto Format Measure disabled", "1065 Auto Format New Notes"}},
        {1122,
         {"4029 Select Voice 1 [1]", "4030 Select Voice 2 [2] checked", "4031 Select Voice 3 [3]",
          "4032 Select Voice 4 [4]"}},
        // One bar, one stave, nothing selected.
        {1340,
         {"1016 Append Measure [b]", "1015 Insert Measure Before disabled", "1341 Insert Measure After disabled", "-",
          "1342 Delete Measure disabled", "-", "2086 Hide All Empty Staves disabled",
          "2087 Show All Empty Staves disabled"}},
        {1386, {"4004 Standard [b]", "4007 Double checked", "4008 End"}},
        {2025, {"1310 Show Name only", "1311 Show Diagram only", "1312 Show Name and Diagram checked"}},
        {2077, {"2078 Dock", "2079 Float", "-", "2080 Close disabled"}},
        {1220,
         {"1241 Larghissimo - very, very slow (24)", "1242 Grave - very slow (30)", "1243 Largo - broadly (60)",
          "1244 Andante - at a walking pace (90)", "1245 Moderato - moderately (120)",
          "1246 Allegro - fast, quickly, and bright (150)", "1247 Presto - very, very fast (180)",
          "1248 Prestissimo - even faster than Presto (210)"}},
    };
    // The command is added to the failure message, since all cases share this one line.
    for (const Case& c : cases)
        EXPECT_EQ(Menu(c.command), c.rows) << c.command;

    Rows strings = Menu(3101);
    // An ASSERT, because the rows are indexed below. Ten rows run from 3102 for 3 strings to 3111
    // for 12.
    ASSERT_EQ(strings.size(), 10u);
    EXPECT_EQ(strings[0], "3102 3 string");
    EXPECT_EQ(strings[1], "3103 4 string checked");
    EXPECT_EQ(strings[9], "3111 12 string");

    const Rows playback = Menu(7004);
    // The sum follows the menu's parts: a submenu title, 8 tempos, a separator, 14 note lengths,
    // the second title, 12 scales, a separator and 5 plain items, 43 rows in all. The note lengths
    // thus take indexes 10 to 23 and the scales 25 to 36.
    ASSERT_EQ(playback.size(), 1u + 8 + 1 + 14 + 1 + 12 + 1 + 5);
    EXPECT_EQ(playback[0], ">Tempo and Note Length");
    EXPECT_EQ(playback[9], "  -");
    EXPECT_EQ(playback[10], "  1221 Whole Note");
    EXPECT_EQ(playback[23], "  1237 Dotted 64th Note");
    EXPECT_EQ(playback[24], ">Tempo Scale");
    EXPECT_EQ(playback[25], "  1261 10%");
    EXPECT_EQ(playback[28], "  1264 33%");
    EXPECT_EQ(playback[36], "  1272 300%");
    // The last six rows are the separator and the five items after the submenus. Repeats were
    // switched off and the metronome on above, hence one row without a check and one with it.
    const Rows tail(playback.end() - 6, playback.end());
    EXPECT_EQ(tail, (Rows{"-", "1200 Playback Instrument...", "1104 Enable Repeats", "1108 Enable Play Note on Tap checked",
                          "2045 Enable Metronome checked", "2046 Adjust Metronome Volume"}));

    const Rows repeats = Menu(1134);
    EXPECT_EQ(repeats.front(), "4093 Begin Repeat");
    EXPECT_EQ(repeats[4], ">Markers");
    EXPECT_EQ(repeats.back(), "  4104 Dal Segno al Fine");
}

TEST_F(MVMainDialogPopupMenusTest, SelectionAndScoreShapeEnableTheMeasureAndKeyItems)
{
    // Two staves, two bars and one selected bar together enable all the measure items that were
    // disabled for a single bar on a single stave with no selection.
    MVEditorView& view = Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(2));
    view.nBarSelectionStart = 0;
    view.nBarSelectionCount = 1;
    EXPECT_EQ(Menu(1340), (Rows{"1016 Append Measure [b]", "1015 Insert Measure Before", "1341 Insert Measure After",
                                "-", "1342 Delete Measure", "-", "2086 Hide All Empty Staves",
                                "2087 Show All Empty Staves"}));
    EXPECT_EQ(Menu(1351)[1], "1064 Auto Format Measure");

    // Only percussion and tablature staves: no key signature applies.
    Open(mvtest::ScoreBuilder().Part("Band", {mvtest::Percussion(), mvtest::Tablature()}).Bars(1));
    // Opening the band score moved the focus to it, so this menu is built for its staves and not
    // for the piano's.
    Rows rows = Menu(1123);
    int keyItems = 0;
    for (const std::string& row : rows) {
        // atoi skips the indent of submenu rows and reads the id in front of the caption. Titles
        // and separators give 0 and so match neither test below.
        const int id = std::atoi(row.c_str());
        if (id >= 4066 && id <= 4080) {
            ++keyItems;
            EXPECT_NE(row.find("disabled"), std::string::npos) << row;
        }
        if (id == 4058 || id == 4082) {
            EXPECT_EQ(row.find("disabled"), std::string::npos) << row;
        }
    }
    // Ids 4066 to 4080 are 15 items. Without this count the loop would also pass if the menu
    // listed no key signatures at all.
    EXPECT_EQ(keyItems, 15);
    // The two leading spaces are part of the match: the item has to be inside a submenu.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "  1380 Single Staff Only checked"), rows.end());
}

TEST_F(MVMainDialogPopupMenusTest, WithoutAScoreTheMenusGiveTheirHints)
{
    // The Notation tab asks with the dialog, another tab with its tip.
    main->SetTabToolBarCurSel(3);
    Menu(1340);
    EXPECT_EQ(main->menus, 0);
    EXPECT_EQ(main->dialogTool, "Measure");
    // Cleared because Menu() leaves it alone; otherwise "Measure" from the first try would still
    // be there for the second.
    main->dialogTool.clear();
    main->SetTabToolBarCurSel(1);
    Menu(1340);
    EXPECT_EQ(main->dialogTool, "");
    EXPECT_STREQ(main->szRibbonTip, "Add a new score to start using the Measure tool.");
    // The tip is anchored to a ribbon item as well as having a text; here it points at the menu of
    // new scores.
    EXPECT_EQ(main->nRibbonTipItem, 1150);

    struct Case {
        int command;
        const char* dialog; // null: a tip
        const char* tip;
        int item;
    };
    // Tab 1 is still current, so the rows with a dialog name show commands that ask with the
    // dialog there too, unlike 1340 above. Each row expects either a dialog or a tip, and an item
    // of 0 means that no tip was placed.
    const Case cases[] = {
        {2173, nullptr, "Add a new score to start using the Save tool.", 1150},
        {2025, nullptr, "Add a new score to start using the View tool.", 2021},
        {2039, nullptr, "Add a new score to start using the Instruments tool.", 1155},
        {1351, "Auto Format", nullptr, 0},
        {1123, "Signatures", nullptr, 0},
        {1386, "Barline", nullptr, 0},
        {2095, "More Symbols", nullptr, 0},
    };
    for (const Case& c : cases) {
        // Dialog name, tip text and tip item are all reset for each case, so a result left by the
        // previous command cannot pass for this one's.
        main->dialogTool.clear();
        main->szRibbonTip[0] = 0;
        main->nRibbonTipItem = 0;
        Menu(c.command);
        EXPECT_EQ(main->menus, 0) << c.command;
        EXPECT_EQ(main->dialogTool, c.dialog ? c.dialog : "") << c.command;
        EXPECT_STREQ(main->szRibbonTip, c.tip ? c.tip : "") << c.command;
        EXPECT_EQ(main->nRibbonTipItem, c.item) << c.command;
    }
    // These need no score, or open nothing without one.
    EXPECT_FALSE(Menu(7004).empty());
    EXPECT_FALSE(Menu(1352).empty());
    // The cloud menu does open without a score, but its first item, which would save one, is
    // disabled.
    EXPECT_NE(main->shown[0].find("disabled"), std::string::npos);
    for (int id : {1220, 1384, 2077}) {
        Menu(id);
        EXPECT_EQ(main->menus, 0) << id;
    }
}

TEST_F(MVMainDialogPopupMenusTest, TheOpenMenuListsRecentFilesThatExist)
{
    // With an empty list the menu holds a disabled placeholder, and there is nothing to clear
    // either.
    EXPECT_EQ(Menu(2176), (Rows{"1002 Open from file...", "-", "9060 No Recent Files disabled", "-",
                                "2174 Clear Recent Files List disabled"}));
    const std::string path = m_scratch.Home() + "/a.mvd";
    // The file has to exist on disk to be listed; an empty one is enough, and it is closed before
    // the menu is opened.
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    main->RecentFileListAdd(path.c_str());
    const Rows rows = Menu(2176);
    ASSERT_EQ(rows.size(), 5u);
    // rfind with position 0 tests only the start of the row, so the id is fixed while the caption,
    // which depends on the scratch folder, is not.
    EXPECT_EQ(rows[2].rfind("9050 ", 0), 0u) << rows[2];
    EXPECT_EQ(rows[4], "2174 Clear Recent Files List");
}

TEST_F(MVMainDialogPopupMenusTest, DrumMenusFollowTheStaveAndItsMap)
{
    MVEditorView& view = OpenDrums();
    // The Drums tab must be current for the hint about the Instruments tool to be given.
    main->SetTabToolBarCurSel(4);
    MVScore& score = *view.pScore;
    MVStave& stave = *score.GetStave(0);

    // A rest takes no instrument: the hint instead.
    SelectPitch(view, NoteAt(view, 1)->pitches[0]);
    Menu(2039);
    EXPECT_EQ(main->menus, 0);
    EXPECT_EQ(main->nRibbonTipItem, 2039);
    EXPECT_STREQ(main->szRibbonTip, "Insert or select drum kit notes to use the Instruments tool.");

    // Nine instruments share the note's position: the first eight.
    MVDrumKitMap* nine = SharedMap(score, "Nine", 9);
    // The stave names its map by id. The id is read from the map after SharedMap() has attached it
    // to the score.
    stave.drumKitMapId = uint32_t(nine->id);
    MVPitch* pitch = NoteAt(view, 0)->pitches[0];
    // The note must sit at position 3, where SharedMap() puts its instruments; otherwise the nine
    // would not be its alternatives.
    pitch->staffPosition = 3;
    SelectPitch(view, pitch);
    Rows rows = Menu(2039);
    // Eight instruments, the submenu title and its two options. "Drum 9" is left out, since the
    // ids 2030 to 2037 have room for eight.
    ASSERT_EQ(rows.size(), 8u + 1 + 2);
    EXPECT_EQ(rows[0].rfind("2030 Drum 1", 0), 0u);
    EXPECT_EQ(rows[7].rfind("2037 Drum 8", 0), 0u);
    EXPECT_EQ(rows[8], ">Apply Options");
    EXPECT_EQ(rows[9], "  2040 Selected note checked");
    EXPECT_EQ(rows[10], "  2041 All existing notes");

    // Six maps of the score: the stave's own, then three others.
    for (const char* name : {"B", "C", "D", "E", "F"})
        SharedMap(score, name, 1);
    // The maps were attached in the order Nine, B, C, D, E, F, so index 2 is C.
    const int third = score.drumKitMaps[2]->id;
    stave.drumKitMapId = uint32_t(third);
    // With the note deselected, the stave is given through the bar selection instead.
    view.Deselect(false);
    view.nBarSelectionStave = 0;
    rows = Menu(2056);
    // C leads because the stave uses it; Nine, B and D follow in the score's order, and E and F no
    // longer fit.
    EXPECT_EQ(rows, (Rows{"2058 Default Drum Kit Map", "-", "2059 C checked", "2060 Nine", "2061 B", "2062 D"}));
    // The id array runs parallel to the commands from 2058 on: slot 0 is the default map with id
    // 0, slot 1 is 2059 (C) and slot 4 is 2062 (D). A chosen row can be turned back into a map
    // only while both keep the same order.
    EXPECT_EQ(main->nDrumKitMapMenuIds[0], 0);
    EXPECT_EQ(main->nDrumKitMapMenuIds[1], third);
    EXPECT_EQ(main->nDrumKitMapMenuIds[4], score.drumKitMaps[3]->id);

    // The default map: checked, and four of the score's after it.
    stave.drumKitMapId = kMVIndexNone;
    // No map of its own means the default one. None of the score's maps is pulled to the front
    // now, so the first four, Nine to D, fill the rows.
    rows = Menu(2056);
    EXPECT_EQ(rows, (Rows{"2058 Default Drum Kit Map checked", "-", "2059 Nine", "2060 B", "2061 C", "2062 D"}));

    // A map the score does not hold: no menu.
    stave.drumKitMapId = 9999;
    Menu(2056);
    // Menu() sets the count to 0 first, so this proves that no menu opened for the unknown id.
    EXPECT_EQ(main->menus, 0);

    // The notehead of the pitch's drum kit slot is checked, as the menu's
    // own item set it; its parentheses too.
    stave.drumKitMapId = uint32_t(nine->id);
    // The pitch was deselected for the map menu and must be selected again, as the notehead menu
    // works on the selected pitch.
    SelectPitch(view, pitch);
    rows = Menu(2066);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0], "2067 Normal checked");
    // The notehead is changed through the menu's own command, while the parentheses are set
    // directly on the pitch. The menu has to show both states.
    main->Command(2069, 0);
    pitch->bParenthesized = true;
    SelectPitch(view, pitch);
    rows = Menu(2066);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[2], "2069 Diamond checked");
    EXPECT_EQ(rows[10], "2072 Add Parenthesis checked");
}

TEST_F(MVMainDialogPopupMenusTest, MoreSymbolsOnAGraceNoteOpensNothingAndSaysNothing)
{
    MVEditorView& view = OpenPiano(1, true);
    // The cast is unchecked and holds because the piano score's first entry is a note, not a rest.
    MVNote* note = static_cast<MVNote*>(NoteAt(view, 0));
    MVGraceNote* grace = mvtest::AddGraceNote(*view.pScore, note, {36u});
    ASSERT_NE(grace, nullptr);
    view.pScore->CommitChange();
    view.UpdateScene();
    SelectPitch(view, grace->pitches[0]);
    // Emptied first, so that an empty tip afterwards shows that the command stayed silent.
    main->szRibbonTip[0] = 0;
    Menu(2095);
    EXPECT_EQ(main->menus, 0);
    EXPECT_STREQ(main->szRibbonTip, "");

    // The main note of the same chord does open the menu, so it is the grace note that stops it
    // above.
    SelectPitch(view, note->pitches[0]);
    const Rows rows = Menu(2095);
    std::vector<std::string> titles;
    // Only top-level titles start with ">"; nested ones start with the indent and are passed over.
    for (const std::string& row : rows)
        if (row[0] == '>')
            titles.push_back(row);
    EXPECT_EQ(titles, (Rows{">Accidental", ">Duration", ">Dots", ">Grace Note", ">Arpeggio", ">Articulations",
                            ">Indeterminate Slide", ">Glissando", ">Tremolo"}));
}

// --- Guidance -------------------------------------------------------------------

TEST_F(MVMainDialogPopupMenusTest, HintCountersLimitTheHintsAndGotItEndsThem)
{
    int shown = 0;
    for (int i = 0; i < 5; ++i) {
        main->Command(1042, 0); // any command takes a plain hint away
        // The bar must be gone before each try, or one left from the last round would be counted
        // again.
        ASSERT_FALSE(main->bInfoBarShown);
        main->ShowInfoBarChordDisplayModeChangeAll();
        shown += main->bInfoBarShown;
    }
    // Five tries show the hint three times; the fourth and fifth are refused by the counter.
    EXPECT_EQ(shown, 3);

    // "Got It" after the first: no more in this run.
    main->nChordDisplayGuidance = 0;
    main->ShowInfoBarChordDisplayModeChangeAll();
    main->Command(2013, 0);
    main->ShowInfoBarChordDisplayModeChangeAll();
    EXPECT_FALSE(main->bInfoBarShown);

    // A new run counts from 0 again.
    RecordingMainDialog next;
    // The count belongs to the dialog object and is not taken from the settings, so a second
    // dialog shows the hint although the first has ended it.
    ASSERT_TRUE(next.MainWindowInit());
    next.ShowInfoBarChordDisplayModeChangeAll();
    EXPECT_TRUE(next.bInfoBarShown);
    EXPECT_STREQ(next.szInfoBarButton, "Got It");
    // The fixture looks after its own window only, so the second one is destroyed here.
    next.MainWindowDestroy();
}

TEST_F(MVMainDialogPopupMenusTest, TheFretGuideStopsAfterSixTablatureScores)
{
    for (int i = 0; i < 6; ++i) {
        main->Command(1042, 0);
        // The fret guide is sticky and survives other commands, so it is closed with its own
        // command before each new try. Command 1151 at the end of each round opens a tablature
        // score and raises the stored count by one.
        main->Command(2063, 0);
        main->ShowInfoBarFretGuide();
        EXPECT_TRUE(main->bInfoBarShown) << i;
        main->Command(1151, 0);
    }
    char stored[260];
    LUserSettingGetString("Settings", "TablatureScoreOpen", "", stored);
    // The guide was shown at counts 0 to 5. Now the count is 6, and the seventh try is refused.
    EXPECT_STREQ(stored, "6");
    main->Command(2063, 0);
    main->ShowInfoBarFretGuide();
    EXPECT_FALSE(main->bInfoBarShown);
}

TEST_F(MVMainDialogPopupMenusTest, DamagedCountersCountAsZero)
{
    struct Case {
        const char* stored;
        int value;
    };
    // Only a string made up of digits counts, leading zeros included: "0012" is 12. A sign, a
    // space, a trailing letter or a number too large for an int gives 0, so the hints start afresh
    // instead of being lost.
    const Case cases[] = {{"", 0}, {"4", 4}, {"0012", 12}, {"-3", 0}, {"7x", 0}, {" 5", 0}, {"99999999999", 0}};
    for (const Case& c : cases) {
        LUserSettingSetString("Settings", "DrumScoreOpen", c.stored);
        EXPECT_EQ(MainDialog::ReadGuidanceCounter("DrumScoreOpen"), c.value) << c.stored;
    }
}

TEST_F(MVMainDialogPopupMenusTest, GotItOnTheRadialMenuHintEndsItForGood)
{
    main->ShowInfoBarRadialMenu();
    EXPECT_TRUE(main->bInfoBarShown);
    // This hint's "Got It" writes a setting, unlike the chord hint's, which lasts for one run
    // only.
    main->Command(1387, 0);
    char stored[260];
    LUserSettingGetString("Settings", "ShowRadialInfobar", "", stored);
    EXPECT_STREQ(stored, "0");
    main->Command(1042, 0);
    main->ShowInfoBarRadialMenu();
    EXPECT_FALSE(main->bInfoBarShown);

    // A second dialog over the same settings finds the stored "0" and keeps the hint away.
    RecordingMainDialog next;
    ASSERT_TRUE(next.MainWindowInit());
    next.ShowInfoBarRadialMenu();
    EXPECT_FALSE(next.bInfoBarShown);
    next.MainWindowDestroy();
}

TEST_F(MVMainDialogPopupMenusTest, StickyHintsOutliveToolChangesPlainOnesDoNot)
{
    OpenPiano(1, true);
    // The fret guide outlives both a direct tool change and a tool command. Only 2063, its close
    // command, takes it away and resets its flag.
    main->ShowInfoBarFretGuide();
    main->SetTool(MVToolID(4), 0);
    EXPECT_TRUE(main->bInfoBarShown);
    main->Command(4005, 0);
    EXPECT_TRUE(main->bInfoBarShown);
    main->Command(2063, 0);
    EXPECT_FALSE(main->bInfoBarShown);
    EXPECT_FALSE(main->bInfoBarFretGuide);

    // The drum guide is a plain hint, so the same tool change that left the fret guide standing
    // removes it.
    main->ShowInfoBarDrumInstrumentGuide();
    EXPECT_TRUE(main->bInfoBarShown);
    main->SetTool(MVToolID(4), 0);
    EXPECT_FALSE(main->bInfoBarShown);
}

TEST_F(MVMainDialogPopupMenusTest, RibbonTipsPointAtTheirItemsOnTheirTabs)
{
    main->SetTabToolBarCurSel(2);
    main->ShowEditButtonInfo(1011);
    EXPECT_EQ(main->nRibbonTipItem, 1011);
    EXPECT_STREQ(main->szRibbonTip, "There is nothing to paste.");
    main->nRibbonTipItem = 0;
    // A command without a tip of its own must leave the item at 0, and so must paste once another
    // tab is current.
    main->ShowEditButtonInfo(1064);
    EXPECT_EQ(main->nRibbonTipItem, 0);
    main->SetTabToolBarCurSel(1);
    main->ShowEditButtonInfo(1011);
    EXPECT_EQ(main->nRibbonTipItem, 0);
    main->ShowSaveButtonInfo();
    EXPECT_EQ(main->nRibbonTipItem, 1004);

    // No drum stave: the tip points at the new drum score item.
    OpenPiano(1, false);
    main->SetTabToolBarCurSel(4);
    // The tip prefers the drum score menu 2166 and falls back to 1155 when that item is hidden,
    // because a tip needs a visible item to point at.
    for (bool hidden : {false, true}) {
        main->HideToolBarItem(2166, hidden);
        // The ribbon places its items as it paints.
        PGCRelease(DrawContent(*main));
        main->ShowDrumsButtonInfo(2039);
        EXPECT_EQ(main->nRibbonTipItem, hidden ? 1155 : 2166);
        EXPECT_STREQ(main->szRibbonTip, "Add a new drum kit score to use the Instruments tool.");
    }
    // Shown again, so the checks below run on the ribbon as it was.
    main->HideToolBarItem(2166, false);
    // Not on the Drums tab: nothing.
    main->nRibbonTipItem = 0;
    main->SetTabToolBarCurSel(3);
    main->ShowDrumsButtonInfo(2039);
    EXPECT_EQ(main->nRibbonTipItem, 0);
    main->SetTabToolBarCurSel(5);
    main->ShowTuningButtonInfo();
    EXPECT_EQ(main->nRibbonTipItem, 2021);
}

TEST_F(MVMainDialogPopupMenusTest, TimerNineTakesTheTipAwayAfterTwoSecondsFromTheLastTip)
{
    main->SetTabToolBarCurSel(2);
    // The ribbon places its items as it paints.
    PGCRelease(DrawContent(*main));
    // The tip is looked up anew at each call, since it may still be null before the first one is
    // shown.
    auto shown = [&] {
        LCocoaTooltipImpl* tip = main->GetBubbleTip().tip;
        return tip && tip->IsShown();
    };
    main->ShowEditButtonInfo(1010);
    EXPECT_TRUE(shown());
    // The clock counts in microseconds. The first tip comes at 0 s and the second at 1.5 s, which
    // starts the two seconds again. At 3.0 s the second is only 1.5 s old and still shown; at 3.6
    // s it is 2.1 s old and gone. Without the restart it would vanish at 2.0 s.
    m_clock.Advance(1'500'000);
    Drain();
    main->ShowEditButtonInfo(1009);
    m_clock.Advance(1'500'000);
    Drain();
    EXPECT_TRUE(shown());
    m_clock.Advance(600'000);
    // Advancing the clock runs nothing by itself; the loop has to turn for the timer to fire and
    // hide the tip.
    for (int i = 0; i < 5; ++i)
        Loop()->RunOnce(0);
    EXPECT_FALSE(shown());
}

} // namespace
