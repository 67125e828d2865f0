// The context menus: every menu's tree against a compact table, every item's
// text against one table of ids, the shortcuts shown, and the rules that
// check and enable items from the object's state.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/editor/MVNodeEvents.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVBarNodes.h"
#include "app/model/MVText.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVBeamNode.h"
#include "app/scene/MVBendNode.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVLyricNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPitchConnectionNodes.h"
#include "app/scene/MVSignatureNodes.h"
#include "app/scene/MVTempoNodes.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/scene/MVTupletNode.h"
#include "app/scene/MVVoltaNodes.h"
#include "platform/windows/PKeyboard.h"
#include "tests/support/MVContextMenuRecorder.h"
#include "tests/support/MVEditorFixture.h"

namespace {

// One text per id, as every menu shows it (ids keep their meaning across
// menus). The lyric items of the pitch menu are worded by the note and
// are checked on their own.
const std::map<int, std::string>& Texts()
{
    // Keyed by id, so a second entry for an id would be dropped without an error. The gaps in the
    // numbering, such as 37, 41 and 45, are ids with no text, and ExpectTexts fails on a menu that
    // shows one of them. A text with a bar in it holds two wordings of one id.
    static const std::map<int, std::string> texts = {
        {1, "Treble"}, {2, "Bass"}, {3, "Alto"}, {4, "Tenor"}, {5, "Treble 8vb"}, {6, "Tablature"},
        {7, "Percussion"}, {8, "C Major/A Minor"}, {9, "G Major/E Minor"}, {10, "D Major/B Minor"},
        {11, "A Major/F# Minor"}, {12, "E Major/C# Minor"}, {13, "B Major/G# Minor"}, {14, "F# Major/D# Minor"},
        {15, "C# Major/A# Minor"}, {16, "F Major/D Minor"}, {17, "Bb Major/G Minor"}, {18, "Eb Major/C Minor"},
        {19, "Ab Major/F Minor"}, {20, "Db Major/Bb Minor"}, {21, "Gb Major/Eb Minor"}, {22, "Cb Major/Ab Minor"},
        {23, "Single Staff Only"}, {24, "Custom..."}, {25, "Common Time"}, {26, "Cut Time"}, {27, "Free Time"},
        {28, "4/4"}, {29, "3/4"}, {30, "2/4"}, {31, "2/2"}, {32, "6/8"}, {33, "6/4"},
        {34, "1st System Only"}, {35, "1st System on Page"}, {36, "Every System"},
        {38, "1st System Only"}, {39, "1st System on Page"}, {40, "Every System"},
        {42, "1st System Only"}, {43, "1st System on Page"}, {44, "Every System"},
        {46, "1st System Only"}, {47, "1st System on Page"}, {48, "Every System"},
        {49, "1st System Only"}, {50, "1st System on Page"}, {51, "Every System"},
        {52, "Standard"}, {53, "Double"}, {54, "End"}, {55, "Begin Repeat"}, {56, "End Repeat"},
        {57, "Double Repeat"}, {58, "None"}, {59, "Coda"}, {60, "Segno"}, {61, "Dal Segno"}, {62, "Da Capo"},
        {63, "Dal Segno al Coda"}, {64, "Da Capo al Coda"}, {65, "Fine"}, {66, "Dal Segno al Fine"},
        {67, "Da Capo al Fine"}, {68, "To Coda"}, {69, "Delete"}, {70, "Accidental"}, {71, "Flat"},
        {72, "Natural"}, {73, "Sharp"}, {74, "None"}, {75, "Double Sharp"}, {76, "Double Flat"},
        {77, "Whole/Semibreve"}, {78, "Half/Minim"}, {79, "Quarter/Crotchet"}, {80, "Eighth/Quaver"},
        {81, "Sixteenth/Semiquaver"}, {82, "Thirty-second/Demisemiquaver"}, {83, "Sixty-fourth/hemidemisemiquaver"},
        {84, "None"}, {85, "One"}, {86, "Two"}, {87, "Three"}, {88, "Tied"}, {91, "Edit..."}, {92, "Edit..."},
        {93, "Edit..."}, {94, "Copy"}, {95, "Cut"}, {96, "Delete"}, {97, "Delete Verse"},
        {98, "Align Verse Vertically"}, {99, "Paste"}, {100, "Paste Before"}, {101, "Paste After"}, {102, "Copy"},
        {103, "Cut"}, {104, "Paste"}, {105, "Delete"}, {106, "Auto Format Measure"}, {107, "System Margins..."},
        {108, "Insert Measure Before"}, {109, "Insert Measure After"}, {110, "Insert New System After"},
        {111, "Delete Measure"}, {112, "To Next System"}, {113, "To Previous System"}, {114, "Add Rest..."},
        {115, "Remove Rest"}, {116, "Add Volta"}, {117, "Remove Volta"}, {118, "Edit Volta..."},
        {119, "System Spacing..."}, {120, "Staff Spacing..."}, {121, "Tuplet"}, {122, "Values..."}, {123, "Auto"},
        {124, "None"}, {125, "Number"}, {126, "Ratio"}, {127, "Auto"}, {128, "None"}, {129, "Square Bracket"},
        {130, "Auto"}, {131, "Above"}, {132, "Under"}, {134, "Cut"}, {135, "Copy"}, {136, "Paste Before"},
        {137, "Paste After"}, {138, "Delete"}, {139, "Convert to Acciaccatura|Grace Note"}, {140, "Convert to Appoggiatura"},
        {141, "Add Acciaccatura"}, {142, "Add Appoggiatura"}, {143, "None"}, {144, "Wave"}, {145, "Wave Up"},
        {146, "Wave Down"}, {147, "None"}, {148, "Glissando - Wavy"}, {149, "Glissando - Straight"},
        {150, "Portamento"}, {151, "Tempo Mark...|Edit..."}, {152, "Delete"}, {153, "Set Rest Duration..."},
        {154, "Remove Rest"}, {155, "Voice 1"}, {156, "Voice 2"}, {157, "Voice 3"}, {158, "Voice 4"},
        {159, "Down"}, {160, "Up"}, {161, "Default Orientation"}, {162, "Above"}, {163, "Below"},
        {164, "Automatic beam"}, {165, "Break (Primary) beam"}, {166, "Break through secondary 16th beam"},
        {167, "Break through secondary 32nd beam"}, {168, "Break through secondary 64th beam"},
        {169, "Repeat one Measure"}, {170, "Repeat two Measure"}, {174, "Edit..."}, {175, "Show Name only"},
        {176, "Show Diagram only"}, {177, "Show Name and Diagram"}, {178, "Font Style..."},
        {179, "Set Style as Default"}, {180, "On New System"}, {181, "On New Page"}, {182, "Remove"},
        {183, "Current Note"}, {184, "Enable for Selected Notes"}, {185, "Disable for Selected Notes"},
        {186, "Enable for All Notes"}, {187, "Disable for All Notes"}, {188, "Show Note Name as Default"},
        {189, "Up"}, {190, "Down"}, {193, "Voice 1"}, {194, "Voice 2"}, {195, "Voice 3"}, {196, "Voice 4"},
        {197, "None"}, {198, "Eighth through stem"}, {199, "16th through stem"}, {200, "32nd through stem"},
        {201, "64th through stem"}, {202, "Buzz roll"}, {203, "Eighth between notes"}, {204, "16th between notes"},
        {205, "32nd between notes"}, {206, "64th between notes"}, {207, "Enable Playback"}, {208, "Automatic Beam Mode"},
        {209, "Indeterminate Slide"}, {211, "Slide in above"}, {212, "Slide in below"}, {213, "Slide out up"},
        {214, "Slide out down"}, {215, "Plop"}, {216, "Scoop"}, {217, "Doit"}, {218, "Fall"}, {219, "Plop (Wavy)"},
        {220, "Scoop (Wavy)"}, {221, "Doit (Wavy)"}, {222, "Fall (Wavy)"}, {223, "Edit Drum Kit Map..."},
        {224, "Default Instrument"}, {246, "Show text symbol"}, {247, "Set as default"}, {248, "Up"},
        {249, "Down"}, {250, "Hammer On"}, {251, "Pull Off"}, {254, "Current Symbol"},
        {255, "Enable for All Symbols"}, {256, "Disable for All Symbols"}, {257, "Show Text as Default"},
        {258, "Edit String Tuning..."}, {273, "Bend"}, {274, "Bend Release"}, {275, "Pre-bend"},
        {276, "Pre-bend Release"}, {277, "Edit..."}, {278, "Notehead"}, {279, "Normal"}, {280, "Cross"},
        {281, "Diamond"}, {282, "Triangle Up"}, {283, "Triangle Down"}, {284, "Plus"}, {285, "Circled"},
        {286, "Slashed Forward"}, {287, "Slashed Backward"}, {288, "Add Parenthesis"}, {289, "Ghost Note"},
        {290, "Lyrics"}, {299, "Hide"}, {300, "Show"}, {301, "All Similar Items"},
        {302, "All Similar Items in Staff"}, {303, "All Similar Items in Voice"}, {304, "Remove"},
        {308, "Split Staff..."}, {309, "Up"}, {310, "Down"},
    };
    return texts;
}

// The groups shared by several menus, as they are dumped.
const std::string kClefs = "1 2 3 4 5 - 6 - 7";
// How to read a dump: ids in display order with a space between them, a lone "-" for a separator,
// and "Title{...}" for a submenu. A submenu that has an id of its own is written "Title#70{...}".
const std::string kKeys = "8 - 9 10 11 12 13 14 15 - 16 17 18 19 20 21 22 - 23";
// The order is the one on screen, not the numeric one: 33 (6/4) comes before 32 (6/8), and 24
// (Custom...) closes the group. The dumps are compared as whole strings, so moving one id makes
// the test fail.
const std::string kTimes = "28 29 30 31 33 32 25 26 27 24";
const std::string kMarkers = "58 59 60 65 68 62 64 67 61 63 66";
const std::string kSelect = "Select{301 302 303}";
// Used twice: as the whole beam menu and as the "Beams" submenu of the pitch menu. A change to the
// group has to reach both.
const std::string kBeams = "161 162 163 - 164 165 166 167 168";
// The whole tuplet menu, and also what the pitch menu puts inside "Tuplet#121{...}". The three
// submenus share one layout: the Auto item, a separator, then the explicit choices.
const std::string kTuplet = "122 - Number{123 - 124 125 126} Bracket{127 - 128 129} Placement{130 - 131 132}";

// Runs the tests on a view that records a menu instead of opening it. After a Show call the tests
// read the dump from view->tree, the single items from view->items, Get and Has, and the running
// count of menus from view->shown.
class MVEditorContextMenus : public mvtest::EditorFixture<mvtest::MenuRecordingView> {
protected:
    MVEditorContextMenus() : EditorFixture("MVEditorContextMenusTest.") {}
    void SetUp() override
    {
        // The base has to go first because UseScore and the helpers below work through the view. A
        // fatal assertion in the base returns from the base's SetUp alone, so HasFatalFailure is
        // asked before going on with a fixture that is half set up.
        EditorFixture::SetUp();
        if (!HasFatalFailure())
            UseScore(NotesInBarsZeroAndTwoScore());
    }
    // Indexes count from 0, so Cell(1) is the second bar on the first stave and Cell(1, 1) the
    // same bar on the stave below. The lookup is made in the current score, so a pointer taken
    // before UseScore must not be used after it.
    MVCell* Cell(unsigned bar, unsigned stave = 0) { return view->pScore->GetCell(bar, stave); }
    MVBar* Bar(unsigned bar) { return view->pScore->GetBar(bar); }
    // Every item has the text its id stands for.
    void ExpectTexts(const char* menu)
    {
        // Reads what the latest menu recorded, so it has to be called right after the Show call it
        // is meant to check.
        for (const auto& [id, item] : view->items) {
            // The six lyric items read "Add" or "Edit" depending on the note's verses.
            // VersesOneAndThreeAreEditedTheOthersAdded checks their wording.
            if (id >= 291 && id <= 296)
                continue;
            // These eight ids take their texts from the names in the stave's drum kit, so no fixed
            // text can stand for them. The two drum kit tests below check them.
            if (id >= 225 && id <= 232)
                continue;
            // This value does not identify one particular item, so there is no text to look up for
            // it.
            if (id == kMVMenuNoId)
                continue;
            auto t = Texts().find(id);
            if (t == Texts().end()) {
                // A plain failure and not a fatal one, so the remaining items of the menu are
                // still checked and one run reports all the missing ids.
                ADD_FAILURE() << menu << ": id " << id << " has no text in the table";
                continue;
            }
            // A few ids read differently in one menu: "a|b".
            const std::string& want = t->second;
            // Accepts the whole text, the part before the bar or the part after it. For id 151,
            // "Tempo Mark...|Edit..." has 21 characters and "Edit..." has 7, so the last
            // comparison starts at 21 - 7 - 1 = 13, which is the bar itself. The size test must
            // come before that subtraction: with a longer item text the unsigned result would wrap
            // and compare would throw.
            const bool match = item.text == want || want.rfind(item.text + "|", 0) == 0 ||
                               (want.size() > item.text.size() &&
                                want.compare(want.size() - item.text.size() - 1, std::string::npos, "|" + item.text) == 0);
            EXPECT_TRUE(match) << menu << ": id " << id << " reads \"" << item.text << "\", not \"" << want << "\"";
        }
    }
};

TEST_F(MVEditorContextMenus, EveryMenuHasItsItemsInOrderWithTheirTexts)
{
    // Default-constructed objects are enough here: the menus are built from the object handed in,
    // and these are not attached to the score. They live on the stack to the end of the test, so
    // the addresses kept in the table stay valid.
    MVVoltaBracket bracket;
    MVSimile simile;
    MVTie tie;
    MVSlur slur;
    MVShiftSlide slide;
    MVStringArticulation articulation;
    MVBend bend;
    MVText text(view->pScore, MVTextTypeTitle, LFontAttributes(), "Title", LGuiColor());
    MVCellText cellText;
    MVDynamics dynamics;
    MVChord chord;
    MVBeam beam;
    MVTuplet tuplet;
    MVLyric lyric;
    MVNote* note = NoteAt(0, 0);
    ASSERT_NE(note, nullptr);
    // Hung on a real note of the score, because the grace note menu is opened through a pitch just
    // as the note menu is. Both are expected to give kind 7 but different trees.
    MVGraceNote* grace = mvtest::AddGraceNote(*view->pScore, note, {36});
    ASSERT_NE(grace, nullptr);

    // The submenu title and its "#id" are part of the comparison. In the Lyrics submenu the verses
    // 292 to 296 come before 291, the chorus, so this is another place where the order is not
    // numeric.
    const std::string pitchMenu =
        "134 135 Paste{136 137} 138 " + kSelect +
        " - Accidental#70{74 - 72 73 71 75 76} Duration{77 78 79 80 81 82 83} Dots{84 - 85 86 87} 88"
        " Grace Note{141 142 - 139 140} Arpeggio{143 - 144 145 146}"
        " Indeterminate Slide#209{211 212 213 214 - 215 216 217 218 - 219 220 221 222}"
        " Glissando{147 - 148 149 150} Tremolo{197 - 198 199 200 201 202 - 203 204 205 206}"
        " Notehead#278{279 280 281 282 283 284 285 286 287 - 288 289} Guitar Bend{273 274 275 276}"
        " Lyrics#290{292 293 294 295 296 - 291} - Stem{160 159} Beams{" +
        kBeams + "} 208 - Tuplet#121{" + kTuplet +
        "} - Voice{155 156 157 158} Add Unison on{193 194 195 196} - Display Note Name{183 - 184 185 - 186 187 - 188}";
    // The default menu gathers these groups in one submenu. The first three also appear alone, as
    // the Repetition submenu of the clef, key and time signature menus, with the same ids.
    const std::string repetition = "Clef{34 35 36} Key Signature{38 39 40} Time Signature{42 43 44}"
                                   " Part Labels{46 47 48} Full Labels{49 50 51}";
    // One row per menu. The show function is stored and called later in the loop, so building the
    // table opens nothing. The kind and the item are what the view must hold in nContextItemKind
    // and pContextItem afterwards.
    struct Case {
        const char* name;
        std::function<void()> show;
        int kind;
        void* item;
        std::string tree;
    };
    // The kind says how the item pointer is to be read, not which menu was opened: 2 goes with a
    // cell for the default, clef and key menus, and 3 with a bar for the time signature, bar line,
    // tempo and layout menus. The multi-measure rest menu also passes a bar, but under kind 9.
    const Case cases[] = {
        {"default", [&] { view->ShowDefaultMenu(Cell(1)); }, 2, Cell(1),
         "103 102 104 111 - 106 107 System Empty Staves{299 300} Spacing{119 120} - Clef{" + kClefs +
             "} Key Signature{" + kKeys + "} Time Signature{" + kTimes + "} Repetition{" + repetition +
             "} 151 308 - 169 170 Markers{" + kMarkers +
             "} - Measure{108 109 110 - 112 113 - 114 115 - 118 116 117} Measure Layout{180 181}"},
        {"clef", [&] { view->ShowClefMenu(*Cell(1)); }, 2, Cell(1),
         "Clef{" + kClefs + "} Repetition{34 35 36} 207 223 258"},
        {"key", [&] { view->ShowKeyMenu(*Cell(1)); }, 2, Cell(1),
         "Key Signature{" + kKeys + "} Repetition{38 39 40}"},
        {"time", [&] { view->ShowTimeSignatureMenu(Bar(1)); }, 3, Bar(1), kTimes + " - Repetition{42 43 44}"},
        {"bar line", [&] { view->ShowBarLineMenu(Bar(1)); }, 3, Bar(1),
         "52 53 54 - 55 56 57 - Markers{" + kMarkers + "} - 69"},
        {"start bar line", [&] { view->ShowStartBarLineMenu(*Bar(0)); }, 3, Bar(0), "304"},
        {"tempo mark", [&] { view->ShowMetronomeMarkMenu(Bar(1)); }, 3, Bar(1), "151 152"},
        {"multi-measure rest", [&] { view->ShowMultiMeasureRestMenu(Bar(1)); }, 9, Bar(1), "153 154"},
        {"layout control", [&] { view->ShowLayoutControlIconMenu(Bar(1)); }, 3, Bar(1), "182"},
        {"volta", [&] { view->ShowVoltaMenu(&bracket); }, 16, &bracket, "118 117"},
        {"simile", [&] { view->ShowSimileMenu(&simile); }, 11, &simile, "105"},
        {"tie", [&] { view->ShowTieMenu(&tie); }, 18, &tie, "309 310 - 105"},
        {"slur", [&] { view->ShowSlurMenu(&slur); }, 17, &slur, "189 190 - 105"},
        {"shift slide", [&] { view->ShowShiftSlideMenu(slide); }, 13, &slide, "246 247 - 105"},
        {"string articulation", [&] { view->ShowStringArticulationMenu(articulation); }, 14, &articulation,
         "248 249 - 250 251 Display Text{254 - 255 256 - 257} - 105"},
        {"bend", [&] { view->ShowBendMenu(bend); }, 15, &bend, "277 - 105"},
        {"placeholder text", [&] { view->ShowPlaceholderTextMenu(&text); }, 1, &text, "91"},
        {"cell text", [&] { view->ShowTextMenu(&cellText); }, 4, &cellText, "92 - 103 102 105 " + kSelect},
        {"dynamics", [&] { view->ShowDynamicsMenu(&dynamics); }, 6, &dynamics, "103 102 105 " + kSelect},
        {"chord", [&] { view->ShowChordMenu(&chord); }, 12, &chord,
         "174 103 102 105 " + kSelect + " - 175 176 177 - 178 - 179"},
        {"beam", [&] { view->ShowBeamMenu(&beam); }, 10, &beam, kBeams},
        {"tuplet", [&] { view->ShowTupletMenu(&tuplet); }, 8, &tuplet, kTuplet},
        {"lyric", [&] { view->ShowLyricMenu(&lyric); }, 5, &lyric,
         "93 - 95 94 Paste{99 100 101} Delete{96 97} " + kSelect + " - 98"},
        {"pitch", [&] { view->ShowPitchMenu(note->pitches[0]); }, 7, note->pitches[0], pitchMenu},
        {"grace note", [&] { view->ShowGraceMenu(grace->pitches[0]); }, 7, grace->pitches[0],
         "Accidental#70{74 - 72 73 71 75 76} Duration{77 78 79 80 81 82 83} 139"},
    };
    // Makes the number of rows a deliberate choice: a row added or lost stops the test here until
    // the count is changed with it.
    ASSERT_EQ(std::size(cases), 25u);
    for (const Case& c : cases) {
        // Cleared before each row because neighbouring rows can expect the same values. The
        // default and clef rows both want kind 2 and Cell(1), so a leftover would let the second
        // pass without the menu setting anything.
        view->pContextItem = nullptr;
        view->nContextItemKind = 0;
        const int before = view->shown;
        c.show();
        // Exactly one menu per call. This is fatal because, without a new menu, the tree and items
        // read next would still be those of the row before.
        ASSERT_EQ(view->shown, before + 1) << c.name;
        EXPECT_EQ(view->tree, c.tree) << c.name;
        EXPECT_EQ(view->nContextItemKind, c.kind) << c.name;
        EXPECT_EQ(view->pContextItem, c.item) << c.name;
        ExpectTexts(c.name);
    }

    // A menu without its object shows nothing and leaves the context alone.
    view->pContextItem = nullptr;
    const int before = view->shown;
    // Four menus stand for the rest here: one opened on a cell, one on a bar, one on a pitch and
    // one on a tuplet. The count and the cleared context are compared after the last call, so a
    // change made by one of the four is enough to fail.
    view->ShowDefaultMenu(nullptr);
    view->ShowBarLineMenu(nullptr);
    view->ShowPitchMenu(nullptr);
    view->ShowTupletMenu(nullptr);
    EXPECT_EQ(view->shown, before);
    EXPECT_EQ(view->pContextItem, nullptr);
}

TEST_F(MVEditorContextMenus, ShortcutsShowBesideTheirItemsOnly)
{
    // A null tie must pass without harm. The real tie then follows on the same view, so the values
    // read below come from the second call.
    view->ShowTieMenu(nullptr);
    MVTie tie;
    view->ShowTieMenu(&tie);
    // 0x7f is the ASCII delete character, expected here as a bare key with no modifier. The bar
    // line menu below expects backspace, 0x08, together with the command modifier, so the two
    // delete items must not be given the same shortcut.
    EXPECT_EQ(view->Get(105).key, "\x7f");
    EXPECT_EQ(view->Get(105).modifiers, 0u);
    view->ShowDefaultMenu(Cell(0));
    // The keys belong to ids 103, 102 and 104, which are Cut, Copy and Paste. The modifier is
    // checked on Paste alone.
    EXPECT_EQ(view->Get(103).key, "x");
    EXPECT_EQ(view->Get(102).key, "c");
    EXPECT_EQ(view->Get(104).key, "v");
    EXPECT_EQ(view->Get(104).modifiers, PEventModifierFlagCommand);
    EXPECT_EQ(view->Get(111).key, "");
    view->ShowBarLineMenu(Bar(0));
    EXPECT_EQ(view->Get(69).key, "\x08");
    EXPECT_EQ(view->Get(69).modifiers, PEventModifierFlagCommand);
}

// --- Rules -------------------------------------------------------------------------

struct Expect {
    // Rows are written as {id, enabled, checked}. The two flags are adjacent bools, so swapping
    // them compiles without complaint: {155, false, true} means greyed out but ticked.
    int id;
    bool enabled;
    bool checked;
};

// Inherits the recording view and the starting score, and adds a check of state. Tests that need
// another score call UseScore themselves before showing a menu.
class MVEditorMenuRules : public MVEditorContextMenus {
protected:
    // Looks at the listed ids and says nothing about the others in the menu. The assertion for a
    // missing item leaves this helper, not the test, so the caller goes on to its next group.
    void ExpectItems(const char* what, std::initializer_list<Expect> expects)
    {
        for (const Expect& e : expects) {
            ASSERT_TRUE(view->Has(e.id)) << what << ": no item " << e.id;
            EXPECT_EQ(view->Get(e.id).enabled, e.enabled) << what << ": enabled " << e.id;
            EXPECT_EQ(view->Get(e.id).checked, e.checked) << what << ": checked " << e.id;
        }
    }
};

TEST_F(MVEditorMenuRules, BarsStavesAndSignaturesSetTheDefaultAndBarMenus)
{
    // Four bars on two systems, two staves.
    view->ShowDefaultMenu(Cell(1));
    // Delete Measure goes with having more than one bar, while Staff Spacing, Hide and Show go
    // with having a second stave. OneBarAndOneStaveDisableTheirItems shows the same ids disabled.
    ExpectItems("two staves", {{111, true, false}, {120, true, false}, {299, true, false}, {300, true, false}});
    // With four bars on two systems, bars 0 and 1 share the first. Bar 1 is at its end, so it can
    // move to the next system but not to the previous one. Bar 2 below gives the opposite pair.
    ExpectItems("bar 1 ends its system", {{112, true, false}, {113, false, false}, {60, true, false}});
    // Common Time means four quarters too, yet it stays unchecked: the tick follows the form of
    // the signature and not just its numbers.
    ExpectItems("4/4 bar", {{28, true, true}, {24, true, false}, {25, true, false}});
    // Adding and removing exclude each other: with nothing there, Add Rest and Add Volta are
    // enabled, while Remove Rest, Remove Volta and Edit Volta are not.
    ExpectItems("no multi-measure rest, no volta", {{114, true, false}, {115, false, false}, {116, true, false},
                                                     {117, false, false}, {118, false, false}});
    // Two ticks at once are right here, because 23 is a switch of its own beside the list of keys
    // and not one of the keys.
    ExpectItems("key of C, single staff on", {{8, true, true}, {23, true, true}});
    view->ShowDefaultMenu(Cell(2));
    ExpectItems("bar 2 opens the second system", {{112, false, false}, {113, true, false}});

    // The last bar: no segno in either menu; its bar line has no next bar.
    view->ShowDefaultMenu(Cell(3));
    // The two-measure repeat is disabled in the last bar while the one-measure repeat is still
    // offered. In the first bar, checked further down, both are disabled.
    ExpectItems("last bar, default", {{60, false, false}, {170, false, false}, {169, true, false}});
    view->ShowBarLineMenu(Bar(3));
    // Delete is disabled on the bar line that closes the score, while the one after bar 2 can be
    // deleted. The last bar still shows its own line type as ticked.
    ExpectItems("last bar, bar line", {{60, false, false}, {69, false, false}, {52, true, true}});
    view->ShowBarLineMenu(Bar(2));
    ExpectItems("bar line within a system", {{69, true, false}});
    view->ShowDefaultMenu(Cell(0));
    ExpectItems("first bar", {{169, false, false}, {170, false, false}});

    // A segno on bar 2 checks "Segno" in bar 1's menus.
    Bar(2)->repeatMark = MVBarRepeatSegno;
    // Two different bars feed the one menu. Segno (60) is read from the bar after, here bar 2,
    // while Fine (65) is read from bar 1 itself, so both are ticked together and None (58) is not.
    // It also explains why Segno is disabled in the last bar, which has no bar after it.
    Bar(1)->repeatMark = MVBarRepeatFine;
    view->ShowBarLineMenu(Bar(1));
    ExpectItems("segno of the next bar", {{60, true, true}, {65, true, true}, {58, true, false}});

    // Beats and unit are the two numbers of the signature, and checked is the one id out of 24 to
    // 33 that must be ticked for them.
    struct TimeCase {
        MVTimeSignatureForm form;
        unsigned beats, unit;
        int checked;
    };
    // The form is decided before the numbers: 2/2 written as numbers ticks 31, but 2/2 in cut form
    // ticks 26. Numbers that are not in the list, such as 5/4, fall to Custom, id 24.
    const TimeCase times[] = {{MVTimeNumbers, 5, 4, 24}, {MVTimeNumbers, 2, 2, 31}, {MVTimeCut, 2, 2, 26},
                              {MVTimeCommon, 4, 4, 25},  {MVTimeFree, 4, 4, 27},    {MVTimeNumbers, 6, 8, 32}};
    for (const TimeCase& t : times) {
        // The fields are written directly with nothing committed in between, so the menu has to
        // read the signature afresh when it is shown.
        Bar(1)->timeSignature.form = t.form;
        Bar(1)->timeSignature.beats = t.beats;
        Bar(1)->timeSignature.beatUnit = t.unit;
        view->ShowTimeSignatureMenu(Bar(1));
        // Goes through all ten time ids and not just the expected one, so a second tick beside the
        // right one fails as well.
        for (int id = 24; id <= 33; ++id)
            EXPECT_EQ(view->Get(id).checked, id == t.checked) << t.beats << "/" << t.unit << " form " << t.form
                                                             << " id " << id;
    }
}

TEST_F(MVEditorMenuRules, OneBarAndOneStaveDisableTheirItems)
{
    // Replaces the score made in SetUp. One bar on one stave is the smallest case, where nothing
    // may be deleted, hidden or spaced against a second stave.
    UseScore(mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(1).Build());
    view->ShowDefaultMenu(Cell(0));
    // System Spacing (119) is in the list as a contrast: it stays enabled although its neighbour
    // Staff Spacing (120) does not.
    ExpectItems("one bar, one stave", {{111, false, false}, {120, false, false}, {299, false, false},
                                       {300, false, false}, {60, false, false}, {119, true, false}});
}

TEST_F(MVEditorMenuRules, TupletModesCheckAutoUntilSetAndTheirValueAfter)
{
    MVTuplet tuplet;
    view->ShowTupletMenu(&tuplet);
    // A new tuplet has none of the three modes set, so the three Auto items are ticked and an
    // explicit choice such as Number (125) is not.
    ExpectItems("fresh", {{123, true, true}, {127, true, true}, {130, true, true}, {125, true, false}});
    // The flags say which of the three values count, so each flag goes together with its value.
    // Ratio then ticks 126, no bracket ticks 128 and placement 1 ticks 132, Under, while the Auto
    // ticks go away.
    tuplet.flags = MVTuplet::kNumberModeSet | MVTuplet::kBracketModeSet | MVTuplet::kPlacementSet;
    tuplet.numberMode = MVTuplet::kNumberRatio;
    tuplet.bracketMode = MVTuplet::kBracketNone;
    tuplet.placement = 1;
    // The menu has to be shown again: the recorder holds the items as they were at the previous
    // call and does not follow the tuplet.
    view->ShowTupletMenu(&tuplet);
    ExpectItems("set", {{123, true, false}, {126, true, true}, {128, true, true}, {132, true, true},
                        {127, true, false}, {130, true, false}});
}

TEST_F(MVEditorMenuRules, ARestsPitchMenuKeepsTheSoundingItemsDisabled)
{
    // The rest comes first in the bar, so NoteAt(0, 0) gives the rest and NoteAt(0, 1) the eighth
    // note after it. Having both in one score lets the two menus be compared directly.
    UseScore(mvtest::ScoreBuilder()
                 .Part("P", {mvtest::Standard()})
                 .Bars(2)
                 .Rest(0, 0, 0, 0.5f, MVNoteTypeEighth)
                 .Note(0, 0, 0, 1.5f, MVNoteTypeEighth, {35})
                 .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {36})
                 .Build());
    MVNote* rest = NoteAt(0, 0);
    ASSERT_TRUE(rest && rest->IsRest());
    // A rest has an entry in pitches too, and it is through this entry that the pitch menu is
    // opened for it.
    view->ShowPitchMenu(rest->pitches[0]);
    // The None items 143, 147 and 197 stay enabled and ticked beside their disabled neighbours.
    // Duration and dots apply to a rest as well, so Eighth (80) and no dots (84) are enabled and
    // ticked.
    ExpectItems("rest", {{144, false, false}, {145, false, false}, {146, false, false}, {211, false, false},
                         {222, false, false}, {148, false, false}, {150, false, false}, {198, false, false},
                         {206, false, false}, {278, false, false}, {273, false, false}, {276, false, false},
                         {159, false, false}, {160, false, false}, {141, false, false}, {142, false, false},
                         {208, false, false}, {143, true, true}, {147, true, true}, {197, true, true},
                         {80, true, true}, {84, true, true}, {183, false, false}});

    // The eighth note beside it: the same items enabled, automatic beaming on.
    view->ShowPitchMenu(NoteAt(0, 1)->pitches[0]);
    // Voice 1 (155) is ticked but disabled because the note is already in it, while Voice 2 (156)
    // is offered as a place to move to.
    ExpectItems("note", {{144, true, false}, {211, true, false}, {148, true, false}, {198, true, false},
                         {278, true, false}, {279, true, true}, {273, true, false},
                         {141, true, false}, {208, true, true}, {183, true, false}, {155, false, true},
                         {156, true, false}});
}

TEST_F(MVEditorMenuRules, VersesOneAndThreeAreEditedTheOthersAdded)
{
    MVNote* note = NoteAt(0, 0);
    // Verses 1 and 3 leave a gap at 2. A menu that merely counted the lyrics would offer to edit
    // verses 1 and 2, so the gap shows that the wording is decided verse by verse.
    for (unsigned char verse : {1, 3}) {
        MVLyric* lyric = view->pScore->CreateLyric(verse);
        ASSERT_NE(lyric, nullptr);
        MVCellBinding binding;
        binding.note = note;
        // Gives the two verses different heights, 3.0 for verse 1 and 5.0 for verse 3. The binding
        // and the text are both set before the lyric is attached.
        binding.y = 2.0f + verse;
        view->pScore->SetLyricBinding(*lyric, binding);
        view->pScore->SetLyricString(*lyric, "la");
        view->pScore->AttachLyric(lyric, nullptr);
    }
    view->ShowPitchMenu(note->pitches[0]);
    // The id of a verse item is 291 plus the verse number, which makes verse 1 id 292 and verse 5
    // id 296. The chorus has 291 itself.
    EXPECT_EQ(view->Get(292).text, "Edit Verse 1");
    EXPECT_EQ(view->Get(293).text, "Add Verse 2");
    EXPECT_EQ(view->Get(294).text, "Edit Verse 3");
    EXPECT_EQ(view->Get(295).text, "Add Verse 4");
    EXPECT_EQ(view->Get(296).text, "Add Verse 5");
    EXPECT_EQ(view->Get(291).text, "Add Chorus");
}

TEST_F(MVEditorMenuRules, DefaultInstrumentListsAtMostEightAndChecksThePitchs)
{
    UseScore(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build());
    MVStave& stave = *view->pScore->staves[0];
    // The expected names and their order are taken from the stave's own kit, so the test does not
    // depend on which instruments that kit holds.
    const MVDrumKitMap& kit = stave.GetDrumKitMap(*view->pScore);
    // The position shared by the most instruments of the kit.
    int best = 0;
    // The comparison is strict, so a later position replaces the best one just when it has more
    // instruments, and a tie keeps the earlier choice.
    for (int p = MVDrumKitMap::kLowestSharedPosition; p <= MVDrumKitMap::kHighestSharedPosition; ++p)
        if (kit.GetSharedInstruments(p).GetCount() > kit.GetSharedInstruments(best).GetCount())
            best = p;
    const LVector<signed char>& shared = kit.GetSharedInstruments(best);
    // Fatal, because element 1 is read next and would be out of range in a shorter list. Using the
    // second instrument also catches a menu that ticks the first one whatever the pitch.
    ASSERT_GE(shared.GetCount(), 2u);
    // The second instrument there, as a pitch of its key.
    const int key = shared[1];
    MVNote* note = mvtest::AddNote(*view->pScore, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    ASSERT_NE(note, nullptr);
    MVPitch& pitch = *note->pitches[0];
    // The position picks the list of instruments, while step and accidental, set below, give the
    // sounding key that decides which of them is ticked. The pitch needs both to match the same
    // instrument.
    pitch.staffPosition = best;
    uint32_t step = 0;
    MVAccidentalType accidental = MVAccidentalNone;
    // Searches steps 0 to 74 for a spelling that sounds as the wanted key. Naturals and sharps are
    // enough, since a black key can be written as the sharp of the natural below it. Step 0
    // doubles as the mark for "not found yet", so the first match on a later step is the one that
    // stays.
    for (uint32_t s = 0; s < 75; ++s)
        for (MVAccidentalType a : {MVAccidentalNatural, MVAccidentalSharp})
            if (MVNoteSemitone(s, a, 0) == static_cast<uint32_t>(key) && step == 0) {
                step = s;
                accidental = a;
            }
    pitch.step = step;
    pitch.accidental = accidental;
    view->ShowPitchMenu(&pitch);
    ASSERT_TRUE(view->Has(224));
    // At most eight are listed, because ids 225 to 232 are set aside for them. Three shared
    // instruments would use 225 to 227, and ten would still stop at 232.
    const uint64_t listed = shared.GetCount() < 8 ? shared.GetCount() : 8;
    // Entry i of the shared list must appear under id 225 + i, so the order in the menu is the
    // order of the list. The pitch was built from entry 1, which makes 226 the ticked item.
    for (uint64_t i = 0; i < listed; ++i) {
        const int id = 225 + static_cast<int>(i);
        ASSERT_TRUE(view->Has(id));
        EXPECT_EQ(view->Get(id).text, kit.instruments[static_cast<int>(shared[i])].name);
        EXPECT_EQ(view->Get(id).checked, i == 1) << id;
    }
    // The id just past the list must be absent. With eight listed this is 233, which lies outside
    // the range for instruments.
    EXPECT_FALSE(view->Has(225 + static_cast<int>(listed)));

    // A position outside the shared range lists nothing.
    pitch.staffPosition = 40;
    view->ShowPitchMenu(&pitch);
    // The submenu itself stays in the menu, with nothing between its braces.
    EXPECT_NE(view->tree.find("Default Instrument#224{}"), std::string::npos) << view->tree;
}

TEST_F(MVEditorMenuRules, AUserKitWithTenAtOnePositionListsEight)
{
    UseScore(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build());
    auto* kit = new MVDrumKitMap;
    // The stave finds its kit by this number, so it has to equal the drumKitMapId given to the
    // stave below.
    kit->id = 256;
    // Ten keys, 40 to 49, all at position 4: two more than the menu has ids for.
    for (int k = 40; k < 50; ++k) {
        MVUnpitchedInstrument instrument;
        instrument.staffPosition = 4;
        std::snprintf(instrument.name, sizeof(instrument.name), "Drum %d", k);
        instrument.soundKey = static_cast<uint8_t>(k);
        kit->SetInstrument(static_cast<unsigned char>(k), instrument);
    }
    // Has to follow the loop, so that the lists of instruments by position take in all ten.
    kit->UpdateShare();
    view->pScore->drumKitMaps.Add(kit);
    view->pScore->staves[0]->drumKitMapId = 256;
    MVNote* note = mvtest::AddNote(*view->pScore, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    // Moves the note to the crowded position. The pitch's staff position chooses the list, so
    // without this the ten instruments would not be the ones shown.
    note->pitches[0]->staffPosition = 4;
    view->ShowPitchMenu(note->pitches[0]);
    // Eight of the ten are present, and the missing id 233 shows that the list is cut off and not
    // continued. Id 225 reads "Drum 40", so the list starts from the lowest key.
    for (int id = 225; id <= 232; ++id)
        EXPECT_TRUE(view->Has(id)) << id;
    EXPECT_FALSE(view->Has(233));
    EXPECT_EQ(view->Get(225).text, "Drum 40");
}

} // namespace

namespace {

// The first pickable node of each kind under the root.
void CollectPickables(LSceneNode* node, std::multimap<int, MVPickable*>& out)
{
    // Walks the children depth first and does not test the starting node itself. A null node gives
    // an empty loop. Several nodes of one type are all kept, which the bar line test needs, since
    // it goes through the whole range.
    for (LSceneNode* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        if (auto* pickable = dynamic_cast<MVPickable*>(child))
            out.emplace(pickable->GetPickableType(), pickable);
        // Descends whether or not the child is pickable, since pickable nodes can sit below plain
        // grouping nodes.
        CollectPickables(child, out);
    }
}

TEST_F(MVEditorContextMenus, ARightClickedNodeOpensTheMenuOfItsObject)
{
    auto score = NotesInBarsZeroAndTwoScore();
    // Two begin repeats in different places: one at the start of bar 0, the other stored as the
    // end line of bar 1. Bar 1 closes the first system, so the second one is met at the start of
    // bar 2.
    score->bars[0]->startBarLine = MVBarLineBeginRepeat;
    score->bars[1]->endBarLine = MVBarLineBeginRepeat;
    // The bars are marked and the layout flags set before CommitChange, and all of it before the
    // score is moved into the view. The nodes collected below can then show the new bar lines.
    score->bars[0]->MarkChanged();
    score->bars[1]->MarkChanged();
    score->bLayoutDirty = true;
    score->bLayoutWhole = true;
    score->CommitChange();
    UseScore(std::move(score));
    std::multimap<int, MVPickable*> nodes;
    // The map holds plain pointers into the view's scene tree and owns nothing, so it is good for
    // as long as that tree stands. Collect again after putting in another score.
    CollectPickables(view->pRootNode, nodes);

    auto show = [&](MVPickable& node) {
        view->pContextItem = nullptr;
        view->nContextItemKind = 0;
        view->ShowNodePopupMenu(node);
    };
    auto first = [&](int type) -> MVPickable* {
        auto it = nodes.find(type);
        return it == nodes.end() ? nullptr : it->second;
    };
    ASSERT_NE(first(kMVPickableTypeNoteHead), nullptr);
    show(*first(kMVPickableTypeNoteHead));
    EXPECT_EQ(view->nContextItemKind, 7);
    // The kind alone cannot tell the menus apart, because the grace note menu also gives 7.
    // "Display Note Name" appears in the tree of the full note menu and not in that of the grace
    // note.
    EXPECT_NE(view->tree.find("Display Note Name"), std::string::npos);
    ASSERT_NE(first(kMVPickableTypeClef), nullptr);
    show(*first(kMVPickableTypeClef));
    EXPECT_EQ(view->nContextItemKind, 2);
    // A search backwards from position 0 can match at the start alone, so a result of 0 means that
    // the tree begins with this text.
    EXPECT_EQ(view->tree.rfind("Clef{", 0), 0u) << view->tree;
    ASSERT_NE(first(kMVPickableTypeTimeSignature), nullptr);
    show(*first(kMVPickableTypeTimeSignature));
    EXPECT_EQ(view->nContextItemKind, 3);
    EXPECT_EQ(view->tree.rfind("28 29", 0), 0u) << view->tree;

    // Bar lines: an end line opens its bar's menu; the begin repeat at the
    // start of the first bar its own, the one opening the second system
    // the menu of the bar before.
    int ends = 0, startFirst = 0, startLater = 0;
    for (auto [it, end] = nodes.equal_range(kMVPickableTypeBarLine); it != end; ++it) {
        // The cast relies on the map key: the range holds just the nodes that reported the bar
        // line type.
        auto& line = static_cast<MVBarLineNode&>(*it->second);
        show(line);
        if (!line.IsStartRepeat()) {
            ++ends;
            EXPECT_EQ(view->pContextItem, line.GetBar());
            EXPECT_EQ(view->tree.rfind("52 53 54", 0), 0u);
        } else if (line.GetBar()->index == 0) {
            ++startFirst;
            EXPECT_EQ(view->tree, "304");
        } else {
            ++startLater;
            // The index minus 1 cannot go below zero, because the branch above has already taken
            // the bar with index 0.
            EXPECT_EQ(view->pContextItem, view->pScore->GetBar(line.GetBar()->index - 1));
            EXPECT_EQ(view->tree.rfind("52 53 54", 0), 0u);
        }
    }
    // Without these counts a tree with no bar lines would pass, as the loop would simply not run.
    // They also prove that each of the three branches was reached.
    EXPECT_GT(ends, 0);
    EXPECT_EQ(startFirst, 1);
    EXPECT_EQ(startLater, 1);
}

TEST_F(MVEditorContextMenus, EachNodeShowsTheMenuOfItsObjectInItsView)
{
    MVVoltaBracket bracket;
    MVSimile simile;
    MVTie tie;
    MVSlur slur;
    MVShiftSlide slide;
    MVStringArticulation articulation;
    MVBend bend;
    MVText text(view->pScore, MVTextTypeTitle, LFontAttributes(), "Title", LGuiColor());
    MVCellText cellText;
    MVDynamics dynamics;
    MVChord chord;
    MVBeam beam;
    MVTuplet tuplet;
    MVLyric lyric;
    MVNote* note = NoteAt(0, 0);
    ASSERT_NE(note, nullptr);
    MVGraceNote* grace = mvtest::AddGraceNote(*view->pScore, note, {36});
    ASSERT_NE(grace, nullptr);

    // Both heads are the same node class. Which menu opens depends on the pitch inside, since the
    // first expects the note menu and the second the grace note menu.
    MVNoteHeadNode head(note->pitches[0]), graceHead(grace->pitches[0]);
    MVClefNode clef(Cell(1));
    MVKeySignatureNode key(Cell(1));
    MVTimeSignatureNode time(Bar(1));
    MVMetronomeNode tempo(Bar(1));
    MVLayoutControlNode layout(Bar(1));
    MVMultiMeasureRestNode rest(Bar(1));
    MVTextNode textNode(&text);
    MVCellTextNode cellTextNode(&cellText);
    MVLyricNode lyricNode(&lyric, MVBindingPosition(), MVBindingPosition());
    MVDynamicsNode dynamicsNode(&dynamics);
    MVTupletNode tupletNode(&tuplet);
    MVBeamNode beamNode(&beam);
    MVSimileMarkNode simileNode(&simile, Cell(1));
    MVChordNode chordNode(&chord);
    MVShiftSlideNode slideNode(&slide, 0);
    MVStringArticulationNode articulationNode(&articulation, 0);
    MVBendNode bendNode(bend);
    MVVoltaBracketNode voltaNode(&bracket, nullptr, nullptr);
    MVSlurCurveNode slurNode(&slur, 0);
    MVTieNode tieNode(&tie);

    // The menu's opening items tell it apart; the trees are checked whole
    // above.
    struct Case {
        // The node is held by reference, so the table must not outlive the nodes declared above
        // it. Calls through MVPickable let one loop serve the different node classes.
        const char* name;
        MVPickable& node;
        int kind;
        void* item;
        std::string opening;
    };
    const Case cases[] = {
        {"note head", head, 7, note->pitches[0], "134 135 Paste{136 137} 138 "},
        {"grace note head", graceHead, 7, grace->pitches[0], "Accidental#70{"},
        {"clef", clef, 2, Cell(1), "Clef{"},
        {"key signature", key, 2, Cell(1), "Key Signature{"},
        {"time signature", time, 3, Bar(1), "28 29 30"},
        {"metronome mark", tempo, 3, Bar(1), "151 152"},
        {"layout control", layout, 3, Bar(1), "182"},
        {"multi-measure rest", rest, 9, Bar(1), "153 154"},
        {"title-area text", textNode, 1, &text, "91"},
        {"cell text", cellTextNode, 4, &cellText, "92 - 103"},
        {"lyric", lyricNode, 5, &lyric, "93 - 95 94"},
        {"dynamics", dynamicsNode, 6, &dynamics, "103 102 105"},
        {"tuplet", tupletNode, 8, &tuplet, "122 - Number{"},
        {"beam", beamNode, 10, &beam, "161 162 163 - 164"},
        {"simile", simileNode, 11, &simile, "105"},
        {"chord", chordNode, 12, &chord, "174 103"},
        {"shift slide", slideNode, 13, &slide, "246 247"},
        {"string articulation", articulationNode, 14, &articulation, "248 249"},
        {"bend", bendNode, 15, &bend, "277 - 105"},
        {"volta", voltaNode, 16, &bracket, "118 117"},
        {"slur", slurNode, 17, &slur, "189 190"},
        {"tie", tieNode, 18, &tie, "309 310"},
    };
    for (const Case& c : cases) {
        view->pContextItem = nullptr;
        view->nContextItemKind = 0;
        int before = view->shown;
        // Outside an editor view (a print tree) nothing shows.
        MVShowNodeMenu(c.node);
        // Without a view the call has to return quietly, with no menu counted.
        EXPECT_EQ(view->shown, before) << c.name;

        c.node.SetView(view.get());
        MVShowNodeMenu(c.node);
        // The view is taken away before the assertion that follows. That assertion can leave the
        // test at once, and the node should not still be tied to the view when the stack unwinds.
        c.node.SetView(nullptr);
        ASSERT_EQ(view->shown, before + 1) << c.name;
        EXPECT_EQ(view->tree.rfind(c.opening, 0), 0u) << c.name << ": " << view->tree;
        EXPECT_EQ(view->nContextItemKind, c.kind) << c.name;
        EXPECT_EQ(view->pContextItem, c.item) << c.name;

        // The view's right click hands the node the same menu.
        view->pContextItem = nullptr;
        // Starts a second round for the other way in, through the view instead of the free
        // function. The context item is cleared again so that the first round's value cannot pass
        // for the second's.
        before = view->shown;
        c.node.SetView(view.get());
        view->ShowNodePopupMenu(c.node);
        c.node.SetView(nullptr);
        EXPECT_EQ(view->shown, before + 1) << c.name;
        EXPECT_EQ(view->pContextItem, c.item) << c.name;
    }

    // In a view but without the object: nothing.
    MVNoteHeadNode noHead(nullptr);
    MVClefNode noClef(nullptr);
    MVKeySignatureNode noKey(nullptr);
    MVTimeSignatureNode noTime(nullptr);
    MVMetronomeNode noTempo(nullptr);
    MVLayoutControlNode noLayout(nullptr);
    MVMultiMeasureRestNode noRest(nullptr);
    MVTextNode noText(nullptr);
    MVCellTextNode noCellText(nullptr);
    MVLyricNode noLyric(nullptr, MVBindingPosition(), MVBindingPosition());
    MVDynamicsNode noDynamics(nullptr);
    MVTupletNode noTuplet(nullptr);
    MVBeamNode noBeam(nullptr);
    MVSimileMarkNode noSimile(nullptr, nullptr);
    MVChordNode noChord(nullptr);
    MVShiftSlideNode noSlide(nullptr, 0);
    MVStringArticulationNode noArticulation(nullptr, 0);
    MVVoltaBracketNode noVolta(nullptr, nullptr, nullptr);
    MVSlurCurveNode noSlur(nullptr, 0);
    MVTieNode noTie(nullptr);
    MVPickable* empty[] = {&noHead,   &noClef,     &noKey,      &noTime,   &noTempo, &noLayout, &noRest,
                           &noText,   &noCellText, &noLyric,    &noDynamics, &noTuplet, &noBeam, &noSimile,
                           &noChord,  &noSlide,    &noArticulation, &noVolta, &noSlur,  &noTie};
    view->pContextItem = nullptr;
    // Taken once before the loop, so the comparison after it covers all twenty nodes together. The
    // context item must also still be null.
    const int before = view->shown;
    for (MVPickable* node : empty) {
        node->SetView(view.get());
        MVShowNodeMenu(*node);
        node->SetView(nullptr);
    }
    EXPECT_EQ(view->shown, before);
    EXPECT_EQ(view->pContextItem, nullptr);
}

TEST_F(MVEditorContextMenus, TheRightButtonOnAHeadOrOnAnEmptyBarShowsItsMenu)
{
    MVNote* note = NoteAt(0, 0);
    // The centre of the drawn head, cut down to whole numbers because the mouse handler takes
    // integer coordinates. The click goes through the view's own picking, unlike the tests above
    // that pass a node in.
    const LPointTemplate<float> head = Centre(Head(note));
    view->EvRButtonUp(static_cast<int>(head.x), static_cast<int>(head.y));
    EXPECT_EQ(view->nContextItemKind, 7);
    EXPECT_EQ(view->pContextItem, note->pitches[0]);

    // The middle of bar 1 on the lower stave, where nothing is drawn.
    MVCell& cell = *Cell(1, 1);
    const MVBar& bar = *cell.bar;
    // The bar's widths are measured in stave heights, so this turns them into page lengths. The
    // cell's pageX and pageY are added as they are.
    const float unit = view->pScore->staveHeight;
    const MVSystem* system = bar.system;
    const LPointTemplate<float> page =
        system->page ? view->pScore->ComputePagePosition(system->page->index) : LPointTemplate<float>{0, 0};
    // Skips the clef, key and time areas, then goes half way into the body. With widths of 1, 0,
    // 0.5 and 4 that is 1 + 0 + 0.5 + 2 = 3.5 stave heights from the left of the cell. Half a
    // stave height down gives the middle of the stave, and the transform turns page into device
    // coordinates.
    const LPointTemplate<float> device = view->mTransform.TransformPoint(
        page.x + cell.pageX + (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth / 2) * unit,
        page.y + cell.pageY + 0.5f * unit);
    const int shown = view->shown;
    view->EvRButtonUp(static_cast<int>(device.x), static_cast<int>(device.y));
    EXPECT_EQ(view->shown, shown + 1);
    EXPECT_EQ(view->nContextItemKind, 2);
    EXPECT_EQ(view->pContextItem, &cell);
    // The click on an empty bar also selects it: one bar, starting at 1, on stave 1. The default
    // menu opened with it works on the same cell.
    EXPECT_EQ(view->nBarSelectionStart, 1);
    EXPECT_EQ(view->nBarSelectionCount, 1u);
    EXPECT_EQ(view->nBarSelectionStave, 1);
    EXPECT_EQ(view->tree.rfind("103 102 104 111", 0), 0u);
}

} // namespace
