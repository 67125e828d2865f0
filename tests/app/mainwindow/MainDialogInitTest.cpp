// The main window's start-up and close on the null backend: the menu bar
// built from its table, the settings read at construction, the first-run
// rule, and the order and bounds of the close.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialogs/MVScoreDialogs.h"
#include "app/mainwindow/MVMainDialogTables.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LSettings.h"
#include "mac/menus/LMainMenu.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuBar.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

// The menu bar as written down for this window: two blanks a level, "-" a
// separator, "[x]" a row stored to show a check mark; a line without an id
// opens a submenu.
const char* const kExpectedMenu = R"(File
  1000 New...
  1001 New Blank Treble Score
  1156 New Blank Grand Staff Score
  1151 New Blank Tablature Score
  1155 New Blank Drum Kit Score
  2171 New Blank Numbered Score
  1002 Open...
  1003 Close
  -
  1004 Save
  1005 Save As...
  -
  1052 Import MIDI...
  1361 Import MusicXML...
  1362 Import from image file...
  1007 Export MIDI...
  1105 Export Audio...
  1006 Export Image...
  1102 Export PDF...
  1390 Export
  -
  1357 Send File...
  Cloud Upload/Download
    1353 Save Score to Dropbox
    1354 Download Score from Dropbox
    1355 Save Score to Google Drive
    1356 Download Score from Google Drive
  -
  1008 Print...
  1330 Print Preview...
  -
  1019 Score Settings... [x]
Edit
  1012 Undo
  1013 Redo
  -
  1009 Cut
  1010 Copy
  1011 Paste
  1017 Delete
  -
  1072 Layout...
  Auto Format
    1014 Auto Format
    1064 Auto Format Measure
    1065 Auto Format New Notes
    1383 Strict Auto Format
  -
  1015 Insert Measure
  1016 Append Measure
  1066 Move Measure To Previous Staff
  1067 Move Measure To Next Staff
  Measure Layout
    1281 On New System [x]
    1282 On New Page [x]
View
  1135 Zoom In
  1136 Zoom Out
  1290 Set Zoom Percentage
  1301 Fit to View
  -
  Page Arrangement
    1039 Horizontal
    1040 Vertical
  1100 Show Toolboxes
  1388 Hide Toolboxes
  -
  Display Note Name
    1170 Enable for Selected Notes
    1171 Disable for Selected Notes
    -
    1172 Enable for All Notes
    1173 Disable for All Notes
    -
    1174 Show Note Name as Default
  Guitar Chord
    1310 Show Name only
    1311 Show Diagram only
    1312 Show Name and Diagram
    Default
      1313 Show Name only
      1314 Show Diagram only
      1315 Show Name and Diagram
      -
      2210 Font Style...
Score
  1020 Set Title...
  1152 Set Composer...
  1153 Set Lyricist...
  1154 Set Copyright...
  -
  1124 Score Settings... [x]
  1021 Parts and Staves... [x]
  -
  Set Part Label Repetition
    1024 First System Only [x]
    1025 First System on Every Page [x]
    1026 Every System [x]
    Set Full Label Repetition
      1027 First System Only [x]
      1028 First System on Every Page [x]
      1029 Every System [x]
  Set Clef Repetition
    1030 First System Only [x]
    1031 First System on Every Page [x]
    1032 Every System [x]
    2092 None [x]
  Set Key Signature Repetition
    1033 First System Only [x]
    1034 First System on Every Page [x]
    1035 Every System [x]
    2093 None [x]
  Set Time Signature Repetition
    1036 First System Only [x]
    1037 First System on Every Page [x]
    1038 Every System [x]
    2094 None [x]
  -
  2054 Onscreen Keyboard...
  5001 Transcribe...
  1051 Transpose...
  -
  1139 Add/Edit Tempo...
Notation
  Notes
    4010 Whole/Semibreve Note
    4012 Half/Minim Note
    4014 Quarter/Crotchet Note
    4016 Eighth/Quaver Note
    4018 Sixteenth/Semiquaver Note
    4020 Thirty-second/Demisemiquaver Note
    4022 Sixty-fourth/Hemidemisemiquaver Note
  Rests
    4000 MultiMeasure rest
    4011 Whole/Semibreve Rest
    4013 Half/Minim Rest
    4015 Quarter/Crotchet Rest
    4017 Eighth/Quaver Rest
    4019 Sixteenth/Semiquaver Rest
    4021 Thirty-second/Demisemiquaver Rest
    4023 Sixty-fourth/Hemidemisemiquaver Rest
  Beams
    4108 Automatic beam
    4109 Break (Primary) beam
    4110 Break through secondary 16th beam
    4111 Break through secondary 32nd beam
    4112 Break through secondary 64th beam
    -
    1162 Automatic Beam Mode [x]
  Dynamics
    4044 Pianississimo
    4042 Pianissimo
    4040 Piano
    4038 Mezzo-piano
    4037 Mezzo-forte
    4039 Forte
    4041 Fortissimo
    4043 Fortississimo
    4050 Crescendo
    4051 Decrescendo/Diminuendo
  Accent
    4045 Sforzato
    4046 Sforzando
    4047 Forzando
    4048 Forte piano
    4049 Rinforzando
  Octave Lines
    4118 8va(One octave higher)
    4119 8vb(One octave lower)
    4120 15ma(Two octaves higher)
    4121 15mb(Two octaves lower)
  Pedal Lines
    4123 Pedal
    4124 Pedal (No line)
    4125 Pedal lift
    4126 Pedal lift again
    4127 Pedal lift finally
  More Symbols
    Accidental
      2099 None
      -
      2097 Natural
      2098 Sharp
      2096 Flat
      2100 Double Sharp
      2101 Double Flat
    Duration
      2103 Whole/Semibreve
      2104 Half/Minim
      2105 Quarter/Crotchet
      2106 Eighth/Quaver
      2107 Sixteenth/Semiquaver
      2108 Thirty-second/Demisemiquaver
      2109 Sixty-fourth/hemidemisemiquaver
    Dots
      2110 None
      -
      2111 One
      2112 Two
      2113 Three
    Grace Note
      2114 Add Acciaccatura
      2115 Add Appoggiatura
      -
      2116 Convert to Acciaccatura
      2117 Convert to Appoggiatura
    Arpeggio
      2118 None
      -
      2119 Wave
      2120 Wave Up
      2121 Wave Down
    Articulations
      2149 None
      -
      2150 Staccato
      2151 Staccatissimo
      2155 Fermata
      2159 Natural Open
      -
      2152 Accent
      2153 Accent Strong
      2154 Tenuto
      -
      2156 Pizzicato Left
      2157 Pizzicato Snap
      2158 Pizzicato Nail
      -
      2160 Up Bow
      2161 Down Bow
    Slide
      2134 Shift Slide
      -
      2122 Slide in above
      2123 Slide in below
      2124 Slide out up
      2125 Slide out down
      -
      2126 Plop
      2127 Scoop
      2128 Doit
      2129 Fall
      -
      2130 Plop (Wavy)
      2131 Scoop (Wavy)
      2132 Doit (Wavy)
      2133 Fall (Wavy)
    Glissando
      2135 None
      -
      2136 Glissando - Wavy
      2137 Glissando - Straight
      2138 Portamento
    Tremolo
      2139 None
      -
      2140 Eighth through stem
      2141 16th through stem
      2142 32nd through stem
      2143 64th through stem
      2144 Buzz roll
      -
      2145 Eighth between notes
      2146 16th between notes
      2147 32nd between notes
      2148 64th between notes
    Strings
      2211 None
      -
      2212 Hammer On
      2213 Pull Off
  -
  Clefs
    4058 Treble
    4059 Bass
    4060 Alto
    4061 Tenor
    4062 Treble 8vb
    -
    4063 Tablature
    -
    4064 Percussion
  Keys
    4066 C Major/A Minor
    -
    4067 G Major/E Minor
    4068 D Major/B Minor
    4069 A Major/F# Minor
    4070 E Major/C# Minor
    4071 B Major/G# Minor
    4072 F# Major/D# Minor
    4073 C# Major/A# Minor
    -
    4074 F Major/D Minor
    4075 Bb Major/G Minor
    4076 Eb Major/C Minor
    4077 Ab Major/F Minor
    4078 Db Major/Bb Minor
    4079 Gb Major/Eb Minor
    4080 Cb Major/Ab Minor
    -
    1380 Single Staff Only
  Time
    4082 4/4
    4083 3/4
    4084 2/4
    4085 2/2
    4086 6/8
    4087 Common Time
    4088 Cut Time
    4089 Free Time
    4090 Custom...
  Volta Bracket
    4052 Volta
    4053 Prima volta
    4054 Open seconda volta
    4055 Closed seconda volta
    4056 Terza volta
  -
  4025 Tuplet
  4024 Slur
  4001 Phrase Mark
  -
  4034 Text Tool
  4035 Lyrics Tool
  1382 Lyrics Style...
Voices
  4029 Voice 1
  4030 Voice 2
  4031 Voice 3
  4032 Voice 4
  -
  1115 Display Voice 1
  1116 Display Voice 2
  1117 Display Voice 3
  1118 Display Voice 4
  -
  1126 Mute Voice 1
  1127 Mute Voice 2
  1128 Mute Voice 3
  1129 Mute Voice 4
Playback
  1041 Play
  1042 Stop
  3001 Set Playback Instrument...
  -
  1104 Play Repeats [x]
  1108 Play Note at Placement [x]
  2045 Enable Metronome [x]
)";

// One row of kExpectedMenu after parsing. ExpectedRows turns these into the table's row order, and
// ExpectedMenuAfterInit turns them into the bar's layout, so both expectations come from the same
// text.
struct Line {
    // Half the count of leading blanks, so 0 is a menu on the bar itself and 1 is a row directly
    // inside it.
    int depth;
    std::string text; // submenu title, or item caption
    int id;           // 0 separator, -1 submenu
    bool check;
};

// Parses kExpectedMenu line by line. "  1019 Score Settings... [x]" gives depth 1, id 1019, text
// "Score Settings..." and check true; "  Auto Format" has no number and gives depth 1 and id -1.
std::vector<Line> ExpectedLines()
{
    std::vector<Line> lines;
    std::istringstream in(kExpectedMenu);
    std::string l;
    while (std::getline(in, l)) {
        // The raw string may hold empty lines, but not a line of blanks alone: indent would then
        // be npos and substr would throw.
        if (l.empty())
            continue;
        const size_t indent = l.find_first_not_of(' ');
        // Each line starts out as a submenu title, and the branches below overwrite that for
        // separators and numbered items.
        Line line{int(indent / 2), l.substr(indent), -1, false};
        if (line.text == "-") {
            line.id = 0;
            line.text.clear();
        } else if (isdigit(static_cast<unsigned char>(line.text[0]))) {
            // A leading digit marks an item, so a submenu title in the text must not begin with
            // one. Only the first blank splits: "4082 4/4" gives id 4082 and caption "4/4".
            const size_t blank = line.text.find(' ');
            line.id = std::stoi(line.text.substr(0, blank));
            line.text = line.text.substr(blank + 1);
            // The size test keeps the start position from wrapping below zero and makes sure some
            // caption is left once the four-character mark is cut off.
            if (line.text.size() > 4 && line.text.compare(line.text.size() - 4, 4, " [x]") == 0) {
                line.check = true;
                line.text.resize(line.text.size() - 4);
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// The rows the written-down menu stands for, in the table's row format.
std::vector<std::string> ExpectedRows()
{
    std::vector<std::string> rows;
    // The depths of the submenus still open, outermost first. The table has no indentation and
    // marks the end of a submenu with a row of its own, so the nesting has to be tracked here.
    std::vector<int> open;
    for (const Line& line : ExpectedLines()) {
        // A row at the depth of an open submenu's title, or further out, ends that submenu. When
        // "Score" (depth 0) follows "2210 Font Style..." (depth 3), the stack holds 0, 1 and 2 for
        // View, Guitar Chord and Default, so three end rows come first.
        while (!open.empty() && open.back() >= line.depth) {
            rows.push_back("-1 (end)");
            open.pop_back();
        }
        if (line.id == -1) {
            rows.push_back("-1 " + line.text);
            open.push_back(line.depth);
        } else if (line.id == 0) {
            rows.push_back("0 (separator)");
        } else {
            // The table stores a row with a check mark under its negated command, so 1019 with
            // "[x]" is expected as "-1019 Score Settings...".
            rows.push_back(std::to_string(line.check ? -line.id : line.id) + " " + line.text);
        }
    }
    // No later line closes the last menu, so its end row is added here.
    while (!open.empty()) {
        rows.push_back("-1 (end)");
        open.pop_back();
    }
    return rows;
}

// Writes a table row in the same form as ExpectedRows, so that a mismatch prints as readable text.
// Command -1 stands for two things: without text it ends a submenu, with text it opens one and
// falls through to the last return.
std::string RowText(const LMenuItem& row)
{
    if (row.command == -1 && !row.text)
        return "-1 (end)";
    if (row.command == 0 && !row.text)
        return "0 (separator)";
    // A null caption on any other row is printed as a word, because building a std::string from a
    // null pointer is undefined.
    return std::to_string(row.command) + " " + (row.text ? row.text : "(null)");
}

// Appends a menu and its submenus to out in the layout that ExpectedMenuAfterInit writes, two
// blanks a level. A null menu adds nothing, since the loop condition tests it.
void DumpMenu(PMenu* menu, int depth, std::string& out)
{
    for (unsigned long i = 0; menu && i < menu->GetItemCount(); ++i) {
        const std::string indent(size_t(depth) * 2, ' ');
        if (menu->IsSeparatorItem(i)) {
            out += indent + "-\n";
        } else if (PMenu* sub = menu->GetItemTag(i) > 0 ? nullptr : menu->GetItemSubmenu(i)) {
            // An item that sends a command and holds a filled-in submenu
            // (the zoom steps) stands as its item here.
            out += indent + menu->GetItemTitle(i) + "\n";
            // Reached only for an item whose tag is not positive. This is why "1290 Set Zoom
            // Percentage" stays one line and its steps are checked in a test of their own.
            DumpMenu(sub, depth + 1, out);
        } else {
            // The expected text never contains " (hidden)", so an item that is present but hidden
            // makes the comparison fail.
            out += indent + std::to_string(menu->GetItemTag(i)) + " " + menu->GetItemTitle(i) +
                   (menu->IsItemHidden(i) ? " (hidden)" : "") + "\n";
        }
    }
}

// The table's menus as the bar holds them, without the application,
// Window and Help menus that the base adds.
std::string DumpTableMenus()
{
    std::string out;
    // Without a menu bar the loop does not run and the result is empty, which shows up as a failed
    // comparison and not as a crash.
    PMenu* bar = LMainMenu::GetMenuBar();
    static const std::set<std::string> kBase = {"Duveziz Ostrel", "Window", "Help"};
    for (unsigned long i = 0; bar && i < bar->GetItemCount(); ++i) {
        if (kBase.count(bar->GetItemTitle(i)))
            continue;
        // The bar's own titles are written here at depth 0, so DumpMenu starts its rows at depth
        // 1.
        out += std::string(bar->GetItemTitle(i)) + "\n";
        DumpMenu(bar->GetItemSubmenu(i), 1, out);
    }
    return out;
}

// The written-down menu after InitDialog's removals; the File menu ends
// with the recent files that the base adds, greyed while there are none.
std::string ExpectedMenuAfterInit()
{
    // The three "None" rows of the repetition submenus, "Strict Auto Format" and "Export". They
    // are in the table, and TheMenuTableHas391RowsAsWrittenDown still expects them there.
    static const std::set<int> kRemoved = {2092, 2093, 2094, 1383, 1390};
    std::string out;
    // True while the lines of the File menu are passing. The recent files are written when the
    // next depth 0 line arrives, so that test must come before the flag is updated, and File must
    // not be the last menu.
    bool inFile = false;
    for (const Line& line : ExpectedLines()) {
        if (line.depth == 0 && inFile)
            out += "  -\n  9049 Recent Files\n";
        if (line.depth == 0)
            inFile = line.text == "File";
        if (kRemoved.count(line.id))
            continue;
        // The check flag is left out from here on, because DumpMenu does not report check marks
        // either; rows are compared by id, caption, order and depth.
        const std::string indent(size_t(line.depth) * 2, ' ');
        if (line.id == 0)
            out += indent + "-\n";
        else if (line.id == -1)
            out += indent + line.text + "\n";
        else
            out += indent + std::to_string(line.id) + " " + line.text + "\n";
    }
    return out;
}

// Gives each test a scratch home and loaded glyphs but no window. A test calls Start when it wants
// one, so it can write settings or reset static state beforehand.
class MainDialogInitTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // A fatal failure in SetUp skips the test body but not TearDown, so TearDown has to cope
        // with main still being null.
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
    }
    void TearDown() override
    {
        // The static log pointer may still point at m_log, which dies with this fixture. It is
        // cleared first, so closing the window writes nothing into the log and no later test finds
        // a dangling pointer.
        MVCallLog::pLog = nullptr;
        // The window goes before the base fixture is torn down, and the scratch home is restored
        // last.
        Close();
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    // Overwrites main without deleting an earlier window, so a test that starts twice calls Close
    // in between. The ASSERT returns only from this helper, not from the test that called it.
    void Start()
    {
        main = new Counting;
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
    }
    // Can be called more than once: the first call deletes the window and sets main to null, and
    // later calls return at once.
    void Close()
    {
        if (!main)
            return;
        // Several tests call MainWindowDestroy themselves, so the close must not run a second time
        // here.
        if (!main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        delete main;
        main = nullptr;
    }
    // Copies the log into a vector, so that gtest can compare the entries in order and print them
    // on a mismatch.
    std::vector<std::string> Log() const
    {
        std::vector<std::string> out;
        for (uint64_t i = 0; i < m_log.GetCount(); ++i)
            out.push_back(m_log[i]);
        return out;
    }

    // Counts the waits for the player; a player may stop after some.
    class Counting : public MainDialog {
    public:
        // Takes the place of the real wait and returns at once. Even the 51 waits of 100 ms that
        // one test provokes, 5.1 seconds in all, cost no time.
        bool WaitForPlayer(unsigned milliseconds) override
        {
            EXPECT_EQ(milliseconds, 100u);
            ++nWaits;
            // With nStopAfter at 3 the third call sets the player's state to 0, which ends the
            // wait. At 0 the state is never touched here.
            if (nStopAfter > 0 && nWaits >= nStopAfter)
                midiPlayer.nState = 0;
            return true;
        }
        // Notes the id before passing the command on, so a test can see which command a menu click
        // sent. Only the latest id is kept.
        void Command(int id, int extra) override
        {
            nLastCommand = id;
            MainDialog::Command(id, extra);
        }
        int nWaits = 0;
        int nStopAfter = 0;
        int nLastCommand = 0;
    };

    testsupport::ScratchHome m_scratch{"MainDialogInitTest."};
    // Owned by the fixture: made in Start and deleted in Close.
    Counting* main = nullptr;
    // Receives entries only while a test has MVCallLog::pLog pointing at it.
    LStringListTemplate<char> m_log;
};

TEST_F(MainDialogInitTest, TheMenuTableHas391RowsAsWrittenDown)
{
    int count = 0;
    const LMenuItem* rows = MVMainDialogMenuRows(count);
    // Fatal, as is the size check below, because the loop uses count to index expected and would
    // read past its end if the two differed.
    ASSERT_EQ(count, 391);
    const std::vector<std::string> expected = ExpectedRows();
    ASSERT_EQ(expected.size(), 391u);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(RowText(rows[i]), expected[size_t(i)]) << "row " << i;
    // Both Score Settings rows show a check mark; only the cloud rows
    // carry images.
    std::set<int> checked, imaged;
    // Rows with -1 open or end submenus, so only commands below -1 count as check marks. Command
    // and image are packed into one number: 1353 with image 500 becomes 1353500.
    for (int i = 0; i < count; ++i) {
        if (rows[i].command < -1)
            checked.insert(-rows[i].command);
        if (rows[i].image > 0)
            imaged.insert(rows[i].command * 1000 + rows[i].image);
    }
    EXPECT_TRUE(checked.count(1019));
    EXPECT_TRUE(checked.count(1124));
    EXPECT_EQ(imaged, (std::set<int>{1353500, 1354500, 1355501, 1356501}));
}

TEST_F(MainDialogInitTest, TheMenuBarHoldsTheTableAfterInitDialogsRemovals)
{
    Start();
    EXPECT_EQ(DumpTableMenus(), ExpectedMenuAfterInit());
    PMenu* bar = LMainMenu::GetMenuBar();
    EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(bar, 1015));
    // Without a score the control state greys the score items.
    EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(bar, 1016));
    EXPECT_TRUE(LCocoaMenuImpl::IsItemEnabled(bar, 1354));
    // Shortcuts come from the key map: Ctrl+N for "New...".
    PMenu* owner = nullptr;
    unsigned long index = 0;
    // Fatal, because owner is still null if the item is not found and the next check dereferences
    // it.
    ASSERT_TRUE(LCocoaMenuImpl::FindFirstItem(bar, 1000, owner, index));
    EXPECT_STREQ(owner->GetItemKeyEquivalent(index), "n");
    // The menu bar sits above the ribbon.
    ASSERT_NE(LMainMenu::GetMenuBarView(), nullptr);
    EXPECT_EQ(LMainMenu::GetMenuBarView()->GetSuperview(), main->GetRootView());
}

TEST_F(MainDialogInitTest, ASecondInitDialogFindsTheTableBuiltAndDoesNotDoubleTheMenus)
{
    Start();
    int count = 0;
    const LMenuItem* first = MVMainDialogMenuRows(count);
    main->InitDialog();
    int again = 0;
    // The same pointer and row count show that the table was reused, the build count shows that it
    // was built once, and the dump shows that the rows were not added to the bar a second time.
    EXPECT_EQ(MVMainDialogMenuRows(again), first);
    EXPECT_EQ(again, count);
    EXPECT_EQ(MVMainDialogMenuBuildCount(), 1);
    EXPECT_EQ(DumpTableMenus(), ExpectedMenuAfterInit());
}

TEST_F(MainDialogInitTest, InitDialogLeavesTheToolbarsAndPanelsAsTheWindowStarts)
{
    Start();
    for (int id : {1014, 1064, 1071, 2028, 2091, 2166, 3100, 2172, 2175, 2188})
        EXPECT_FALSE(main->IsToolbarItemShown(id)) << id;
    // The tab rows exist and stay hidden.
    std::set<int> rows;
    // The tab array ends with an entry whose items pointer is null.
    for (const LTabbedToolBarTab* tab = MVMainDialogRibbonTabs(); tab->items; ++tab)
        for (int i = 0; i < tab->itemCount; ++i)
            rows.insert(tab->items[i].command);
    // These three ids are also in the list above: they must be in the ribbon's table and yet not
    // be shown.
    for (int id : {2175, 2172, 2166})
        EXPECT_TRUE(rows.count(id)) << id;
    for (int id : {kMainDialogNoteToolsPullTabId, kMainDialogToolboxPullTabId, kMainDialogPlaybackPullTabId}) {
        ASSERT_NE(main->GetControlHandle(id), nullptr) << id;
        EXPECT_STREQ(main->GetControlHandle(id)->GetToolTip(), "Show/Hide Panel");
    }
    // The label names what a click would do, so the text for the shown state says "Hide" and the
    // one for the hidden state says "Show".
    EXPECT_STREQ(main->noteToolsPullTab.labelShown, "Hide Note Tools");
    EXPECT_STREQ(main->toolboxPullTab.labelHidden, "Show Toolbox");
    EXPECT_TRUE(main->toolboxPullTab.flipToRight);
    EXPECT_EQ(main->playbackPullTab.alignment, kLPullTabAlignCentre);
    // With several base classes, a base's address can differ from that of main. The casts here and
    // below pick the base whose pointer was registered.
    EXPECT_EQ(main->GetBoundWindow(), static_cast<LInterWinMessageWindow*>(main));
    EXPECT_EQ(main->soundPlayer.GetNotify(), static_cast<LSoundPlayerNotify*>(main));
    EXPECT_EQ(main->midiRecorder.GetNotify(), static_cast<LMidiRecorderNotify*>(main));
    std::vector<int> zoom;
    for (uint64_t i = 0; i < main->zoomPercentages.GetCount(); ++i)
        zoom.push_back(main->zoomPercentages[i]);
    // Largest first, the reverse of the submenu's order. The commands count up along this list
    // from 1291: 400 at index 0 is 1291, 100 at index 4 is 1295 and 10 at index 9 is 1300.
    EXPECT_EQ(zoom, (std::vector<int>{400, 300, 200, 150, 100, 75, 50, 33, 25, 10}));
}

TEST_F(MainDialogInitTest, TheZoomSubmenuRunsFrom10To400AndEachItemSendsItsCommand)
{
    Start();
    PMenu* owner = nullptr;
    unsigned long index = 0;
    ASSERT_TRUE(LCocoaMenuImpl::FindFirstItem(LMainMenu::GetMenuBar(), 1290, owner, index));
    PMenu* zoom = owner->GetItemSubmenu(index);
    ASSERT_NE(zoom, nullptr);
    std::vector<std::string> items;
    // Stays 0 if no item reads "100%", but the comparison of the whole list fails in that case.
    unsigned long hundred = 0;
    for (unsigned long i = 0; i < zoom->GetItemCount(); ++i) {
        items.push_back(std::to_string(zoom->GetItemTag(i)) + " " + zoom->GetItemTitle(i));
        if (std::string(zoom->GetItemTitle(i)) == "100%")
            hundred = i;
    }
    EXPECT_EQ(items, (std::vector<std::string>{"1300 10%", "1299 25%", "1298 33%", "1297 50%", "1296 75%",
                                               "1295 100%", "1294 150%", "1293 200%", "1292 300%", "1291 400%"}));
    // Clicks the "100%" item, which carries command 1295. The id is read from Counting's Command
    // override, after Drain.
    LCocoaMenuImpl::HandleItemClick(zoom, hundred, false);
    Drain();
    EXPECT_EQ(main->nLastCommand, 1295);
}

TEST_F(MainDialogInitTest, TheStatusBarPartsEndAtAThirdAndBefore45Characters)
{
    Start();
    for (int w : {1280, 900, 1441}) {
        main->LayoutControls(w, 700);
        // The last part is 45 character widths wide, rounded to the nearest pixel. With 7 pixel
        // characters and a width of 1280 it takes 315, so end2 is 965 and the parts are 426, 539
        // and 315, which add up to 1280.
        const int end2 = w - int(45.0f * main->GetCharWidthPixels() + 0.5f);
        EXPECT_EQ(main->StatusBarGetPartCount(), 3) << w;
        EXPECT_EQ(main->StatusBarGetPartWidth(0), w / 3) << w;
        EXPECT_EQ(main->StatusBarGetPartWidth(1), end2 - w / 3) << w;
        EXPECT_EQ(main->StatusBarGetPartWidth(2), w - end2) << w;
    }
}

TEST_F(MainDialogInitTest, ThePullTabsWearTheLightTheme)
{
    Start();
    // The casts give the three tabs one common pointer type, which the braced list needs.
    for (LPullTabBase* tab : {static_cast<LPullTabBase*>(&main->noteToolsPullTab),
                              static_cast<LPullTabBase*>(&main->toolboxPullTab),
                              static_cast<LPullTabBase*>(&main->playbackPullTab)}) {
        EXPECT_TRUE(tab->darkTabBackground);
        // Colour channels are 16 bits wide, so an 8-bit value sits in the high byte: 240 becomes
        // 61440. One channel of each colour is checked.
        EXPECT_EQ(tab->darkBackgroundColour.red, 240 << 8);
        EXPECT_EQ(tab->labelTextColour.green, 0);
        EXPECT_EQ(tab->arrowColour.blue, 180 << 8);
        EXPECT_EQ(tab->darkBackgroundBorderColour.red, 128 << 8);
    }
}

TEST_F(MainDialogInitTest, UnsetSettingsCountAsOnExceptHideToolboxes)
{
    struct Case {
        const char* value; // null: unset
        bool on;           // for the settings that default to on
        bool hide;         // for "HideToolboxes"
    };
    // An empty string counts like an unset value: the settings that default to on stay on, and
    // "HideToolboxes" stays off.
    const Case cases[] = {{nullptr, true, false}, {"0", false, false}, {"1", true, true}, {"", true, false}};
    for (const Case& c : cases) {
        for (const char* name : {"ShowRadialMenu", "ShowPlayback", "PlayPitch", "ShowNoteTools", "ShowToolboxGroup",
                                 "HideToolboxes"}) {
            // The settings outlive each round of the loop, so the unset case has to delete the
            // item and cannot just skip the write.
            if (c.value)
                LUserSettingSetString("Settings", name, c.value);
            else
                LUserSettingDeleteItem("Settings", name);
        }
        // The settings are read at construction, so each case needs a new object made after the
        // values are written. The window itself is never opened.
        MainDialog d;
        const std::string label = c.value ? c.value : "(unset)";
        EXPECT_EQ(d.bShowRadialMenu, c.on) << label;
        EXPECT_EQ(d.bShowPlayback, c.on) << label;
        EXPECT_EQ(d.bPlayNoteAtPlacement, c.on) << label;
        EXPECT_EQ(d.bShowNoteTools, c.on) << label;
        EXPECT_EQ(d.bShowToolboxGroup, c.on) << label;
        EXPECT_EQ(d.bHideToolboxes, c.hide) << label;
    }
}

TEST_F(MainDialogInitTest, TheFirstRunEverOpensMaximised)
{
    MainDialog::OnInstall();
    char value[260];
    // The default is the empty string, so a value that was never written cannot pass for "1".
    LUserSettingGetString("MainWindow", "Maximized", "", value);
    EXPECT_STREQ(value, "1");

    // After a run, or with a stored size, the window keeps its state.
    for (int c = 0; c < 2; ++c) {
        // Puts back the "0" that OnInstall would replace with "1", so a wrong decision shows in
        // the check below.
        LUserSettingSetString("MainWindow", "Maximized", "0");
        if (c == 0)
            LSettingSetInt("Settings", "Runs", 1);
        else {
            // The run count goes back to 0, so in this round the stored width alone has to keep
            // the window from being maximised.
            LSettingSetInt("Settings", "Runs", 0);
            LSettingSetInt("MainWindow", "Width", 900);
        }
        MainDialog::OnInstall();
        LUserSettingGetString("MainWindow", "Maximized", "", value);
        EXPECT_STREQ(value, "0") << c;
    }
}

TEST_F(MainDialogInitTest, APlayerThatNeverStopsDelaysTheCloseBy51Waits)
{
    Start();
    // A state other than 0 makes the close wait for the player. With bNeverStops set it stays that
    // way, so only the limit on the waits can end the loop.
    main->midiPlayer.nState = 1;
    main->midiPlayer.bNeverStops = true;
    // Uses a source held in memory, so the recorder can be opened without a real MIDI device.
    // These switches are static and are set back after the close for the tests that follow.
    PMidiInput::SetMemoryOnly(true);
    PMidiInput::SetMemorySourceCount(1);
    ASSERT_TRUE(main->OpenMidiDevice(0, 120));
    // Set only now, so that the log holds the calls of the close and none from the start-up.
    MVCallLog::pLog = &m_log;
    main->MainWindowDestroy();
    PMidiInput::SetMemoryOnly(false);
    PMidiInput::SetMemorySourceCount(0);
    EXPECT_EQ(main->nWaits, 51);
    // The rest of the close ran all the same.
    EXPECT_EQ(Log(), (std::vector<std::string>{"MidiPlayer.Stop"}));
    EXPECT_FALSE(main->midiRecorder.IsOpen());
}

TEST_F(MainDialogInitTest, APlayerThatStopsEndsTheWaitAtOnce)
{
    Start();
    main->midiPlayer.nState = 1;
    main->midiPlayer.bNeverStops = true;
    // WaitForPlayer sets the state to 0 on its third call, so the loop must notice that at once
    // and not wait a fourth time.
    main->nStopAfter = 3;
    main->MainWindowDestroy();
    EXPECT_EQ(main->nWaits, 3);
    // The second half needs a new window, whose player is idle and whose counters are back at 0.
    // Closing it must not wait at all.
    Close();
    Start();
    main->MainWindowDestroy();
    EXPECT_EQ(main->nWaits, 0);
}

TEST_F(MainDialogInitTest, ClosingWithDialogsAndKeyboardsOpenDestroysThemInOrder)
{
    Start();
    // The window takes over these objects: the test never deletes them and finds the pointers null
    // after the close.
    main->pPartsDialog = new MVPartsDialog;
    main->bPartsDialogClosed = false;
    main->pScoreDialog = new MVScoreDialog;
    main->bScoreDialogClosed = false;
    main->pKeyboardWindow = new MVOwnedWindow;
    main->pTranscriberWindow = new MVOwnedWindow;
    // Marked as not open, so it adds no close entry. The log therefore holds one
    // "OwnedWindow.Close" for the two owned windows, while both pointers still end up null.
    main->pTranscriberWindow->bOpen = false;
    // The docked keyboard InitDialog made, shown.
    ASSERT_NE(main->pDockedKeyboardWindow, nullptr);
    main->bKeyboardDocked = true;
    // Setting the flag alone does not show the keyboard; the new layout brings it up, so the close
    // meets a visible docked window.
    main->RelayoutControls(*main);
    EXPECT_TRUE(main->pDockedKeyboardWindow->IsWindowVisible());
    PMidiInput::SetMemoryOnly(true);
    PMidiInput::SetMemorySourceCount(1);
    ASSERT_TRUE(main->OpenMidiDevice(0, 120));
    MVCallLog::pLog = &m_log;
    main->MainWindowDestroy();
    PMidiInput::SetMemoryOnly(false);
    PMidiInput::SetMemorySourceCount(0);
    // Fixes the order of the close: the player stops first, then the parts dialog, the score
    // dialog and the keyboard window are closed.
    EXPECT_EQ(Log(), (std::vector<std::string>{"MidiPlayer.Stop", "PartsDialog.Close", "ScoreDialog.Close",
                                               "OwnedWindow.Close"}));
    EXPECT_FALSE(main->midiRecorder.IsOpen());
    EXPECT_EQ(main->pPartsDialog, nullptr);
    EXPECT_EQ(main->pScoreDialog, nullptr);
    EXPECT_EQ(main->pKeyboardWindow, nullptr);
    EXPECT_EQ(main->pTranscriberWindow, nullptr);
    EXPECT_EQ(main->pDockedKeyboardWindow, nullptr);
    EXPECT_TRUE(main->bPartsDialogClosed);
    EXPECT_TRUE(main->bScoreDialogClosed);
}

TEST_F(MainDialogInitTest, AMissingGlyphFolderIsToldOnceAndTheWindowStillOpens)
{
    // The flag is static, so a window opened by an earlier test may have set it already. Without
    // this reset the report expected below could be missing, depending on the order of the tests.
    MainDialog::bGlyphFailureReported = false;
    Start();
    ASSERT_NE(main->GetCocoaWindow(), nullptr);
    EXPECT_TRUE(main->GetCocoaWindow()->IsVisible());
    // The tests run without an installed data folder.
    EXPECT_NE(std::string(main->glyphLoadReport.GetString()), "");
    // The text is emptied before the second load, so anything found in it afterwards would be a
    // second report.
    main->glyphLoadReport = "";
    main->LoadGlyphOutlines();
    EXPECT_EQ(std::string(main->glyphLoadReport.GetString()), "");
}

} // namespace
