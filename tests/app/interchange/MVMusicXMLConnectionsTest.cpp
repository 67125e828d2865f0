// Slurs, tuplets and glissandi of an imported document: starts and stops
// paired by number, nested and unterminated ones, and the tuplet ratios.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/model/MVPitchConnections.h"
#include "app/model/MVTuplet.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVNoteList.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

// Gives the imported measures a common time base: a 4/4 bar holds 3360 units, and 840 divides
// evenly by 3, 4, 5 and 7, so the tuplet durations below stay whole numbers. Import puts it in
// front of the first measure, which lets the test tables hold little but notes. Each test then
// builds its XML with the string helpers, imports it, and compares either a sorted text of note
// letters or the fields of the model. Tests that build their own parts have to add it themselves.
const char kAttributes[] =
    "<attributes><divisions>840</divisions><key><fifths>0</fifths></key>"
    "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";

// A quarter note at divisions 840 with the given notations.
std::string Quarter(const char* step, const std::string& notations = "")
{
    // The wrapper element is written only when there is something to wrap, so a plain note carries
    // no empty notations element. The octave is fixed, which is why cases tell their notes apart
    // by letter alone.
    return MusicXMLNote(step, 5, "quarter", 840, notations.empty() ? "" : "<notations>" + notations + "</notations>");
}

// Passing a null number leaves the attribute out, which is different from passing "1". The text in
// extra goes in unescaped right after the previous attribute, so it has to bring its own leading
// space, as in " placement=\"below\"".
std::string Slur(const char* type, const char* number = "1", const char* extra = "")
{
    std::string n = number ? std::string(" number=\"") + number + "\"" : "";
    return std::string("<slur type=\"") + type + "\"" + n + extra + "/>";
}

// The note letters of a note's first pitch: C D E F G A B.
char Letter(const MVBaseNote* note)
{
    // A missing note or one without pitches gives '?', so a wrongly bound end shows up in the
    // compared text instead of crashing the test.
    if (!note || note->pitches.IsEmpty())
        return '?';
    // Steps count from C with seven to the octave, so the remainder drops the octave: step 37
    // gives 37 % 7 = 2, the letter E.
    return "CDEFGAB"[note->pitches[0]->step % 7];
}

// Every attached slur as "AC", sorted.
std::string Slurs(const MVScore& s)
{
    // Sorting makes the result independent of the order in which the importer stores slurs.
    // Duplicates stay, so a slur created twice shows as "CE CE" and fails the comparison. A slur
    // with one missing end is left out of the text, so callers that care about those have to look
    // at the list themselves.
    std::vector<std::string> out;
    // The two letters are joined with a braced initializer on purpose: it builds a string of two
    // characters, where parentheses would choose the constructor taking a count and a character.
    for (const MVSlur* slur : s.slurs)
        if (slur->start && slur->end)
            out.push_back(std::string{Letter(slur->start), Letter(slur->end)});
    std::sort(out.begin(), out.end());
    std::string text;
    for (const std::string& t : out)
        text += (text.empty() ? "" : " ") + t;
    return text;
}

// Takes the contents of each bar and imports them as a single part. The list must hold at least
// one measure, because the attributes are put in front of element 0; later bars carry on with the
// same divisions and meter. The list is copied first, so the tables of the tests stay unchanged.
mvtest::MusicXMLImport Import(const std::vector<std::string>& measures)
{
    std::vector<std::string> withAttributes = measures;
    withAttributes[0] = kAttributes + withAttributes[0];
    return mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(withAttributes)));
}

// GoogleTest builds a new fixture object for each test, so every test here starts with its own
// scratch home.
class MVMusicXMLConnectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no import takes place when
        // the scratch folder could not be made.
        ASSERT_TRUE(home.Made());
        home.UseOwnXdgFolders();
    }
    testsupport::ScratchHome home{"mvxmlconn-"};
};

// Each case gives the bars and the slurs expected from them, and an empty string means that none
// may be attached. One stop closes every open start of its number, so starts on C and D with a
// stop on E give "CE DE". A start followed by a stop on the same note gives no slur, and number 0
// pairs nothing.
TEST_F(MVMusicXMLConnectionsTest, SlursPairByNumber)
{
    const std::string rest = "<note><rest/><duration>840</duration><type>quarter</type></note>";
    // The grace note has no duration element, so the notes after it keep their place in the bar. A
    // slur started on it is expected to be dropped, leaving the later stop on E without a partner.
    const std::string grace = "<note><grace/><pitch><step>G</step><octave>5</octave></pitch><type>eighth</type>"
                              "<notations>" + Slur("start") + "</notations></note>";
    const struct {
        const char* what;
        std::vector<std::string> measures;
        const char* slurs;
    } cases[] = {
        {"one", {Quarter("C", Slur("start")) + Quarter("D") + Quarter("E", Slur("stop")) + Quarter("F")}, "CE"},
        // Without a number a slur is number 1, as the format has it.
        {"without number", {Quarter("C", Slur("start", nullptr)) + Quarter("D", Slur("stop", nullptr))}, "CD"},
        {"number 0", {Quarter("C", Slur("start", "0")) + Quarter("D", Slur("stop", "0"))}, ""},
        {"two starts, one stop", {Quarter("C", Slur("start")) + Quarter("D", Slur("start")) +
                                  Quarter("E", Slur("stop")) + Quarter("F")},
         "CE DE"},
        {"nested", {Quarter("C", Slur("start", "1")) + Quarter("D", Slur("start", "2")) +
                    Quarter("E", Slur("stop", "2")) + Quarter("F", Slur("stop", "1"))},
         "CF DE"},
        {"across a bar", {Quarter("C") + Quarter("D") + Quarter("E") + Quarter("F", Slur("start")),
                          Quarter("G", Slur("stop")) + Quarter("A") + Quarter("B") + Quarter("C")},
         "FG"},
        {"unterminated", {Quarter("C", Slur("start")) + Quarter("D") + Quarter("E") + Quarter("F")}, ""},
        {"stop without start", {Quarter("C") + Quarter("D", Slur("stop")) + Quarter("E") + Quarter("F")}, ""},
        {"start on a rest", {rest + Quarter("D") + Quarter("E", Slur("stop")) + Quarter("F")}, ""},
        {"start on a grace note", {grace + Quarter("D") + Quarter("E", Slur("stop")) + Quarter("F")}, ""},
        {"start and stop on one note", {Quarter("C", Slur("start") + Slur("stop")) + Quarter("D")}, ""},
    };
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport imported = Import(c.measures);
        // This has to be fatal, since the next lines dereference the score. It also ends the whole
        // test, so the cases after a failed import do not run; the message names the case.
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        // Slurs passes over half-bound entries, so this comparison alone would not notice them;
        // the loop after it does.
        EXPECT_EQ(Slurs(*imported.score), c.slurs) << c.what;
        // No slur is left half bound.
        for (const MVSlur* slur : imported.score->slurs)
            EXPECT_TRUE(slur->start && slur->end) << c.what;
    }
}

// A quarter of a voice and staff, with the given notations.
std::string VoiceQuarter(const char* step, int voice, int staff, const std::string& notations = "")
{
    // Voices above 4 are written in octave 3, which suits the bass clef of the lower stave; voice
    // 1 stays in octave 5 even where it crosses to stave 2. Voice and staff are always written,
    // also in documents with one stave.
    return MusicXMLNote(step, voice > 4 ? 3 : 5, "quarter", 840,
                        "<voice>" + std::to_string(voice) + "</voice><staff>" + std::to_string(staff) + "</staff>" +
                            (notations.empty() ? "" : "<notations>" + notations + "</notations>"));
}

// Ends are paired by time and voice: a stop written before its start (its
// start after a backup, earlier in time), the same number in two voices at
// once, a slur from one stave to the other, numbers inside each other.
TEST_F(MVMusicXMLConnectionsTest, SlursPairByTimeAndVoice)
{
    // Four quarters of 840 make 3360, so this goes back exactly to the start of the bar. It only
    // fits after a voice that has filled the bar.
    const std::string backup = "<backup><duration>3360</duration></backup>";
    // Import still puts the common attributes first, so the measure opens with two attributes
    // elements. This second one declares the two staves and gives each its clef.
    const std::string twoStaves =
        "<attributes><divisions>840</divisions><key><fifths>0</fifths></key>"
        "<time><beats>4</beats><beat-type>4</beat-type></time><staves>2</staves>"
        "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line></clef>"
        "</attributes>";
    const struct {
        const char* what;
        std::vector<std::string> measures;
        const char* slurs;
    } cases[] = {
        // Voice 1 stops on E the slur voice 2 starts on G at the bar's
        // start; F starts one that voice 1 stops in the next bar.
        {"stop before start across a backup",
         {VoiceQuarter("C", 1, 1) + VoiceQuarter("D", 1, 1) + VoiceQuarter("E", 1, 1, Slur("stop")) +
              VoiceQuarter("F", 1, 1, Slur("start")) + backup + VoiceQuarter("G", 2, 1, Slur("start")) +
              VoiceQuarter("A", 2, 1) + VoiceQuarter("B", 2, 1) + VoiceQuarter("C", 2, 1),
          VoiceQuarter("C", 1, 1, Slur("stop")) + VoiceQuarter("D", 1, 1) + VoiceQuarter("E", 1, 1) +
              VoiceQuarter("F", 1, 1)},
         "FC GE"},
        // Voice 2's stop on A closes only voice 2's start.
        {"two voices with the same number",
         {VoiceQuarter("C", 1, 1) + VoiceQuarter("D", 1, 1) + VoiceQuarter("E", 1, 1) +
              VoiceQuarter("F", 1, 1, Slur("start")) + backup + VoiceQuarter("G", 2, 1, Slur("start")) +
              VoiceQuarter("A", 2, 1, Slur("stop")) + VoiceQuarter("B", 2, 1) + VoiceQuarter("C", 2, 1),
          VoiceQuarter("D", 1, 1, Slur("stop")) + VoiceQuarter("E", 1, 1) + VoiceQuarter("F", 1, 1) +
              VoiceQuarter("G", 1, 1)},
         "FD GA"},
        {"across the staves, start first",
         {twoStaves + VoiceQuarter("C", 1, 1, Slur("start")) + VoiceQuarter("D", 1, 1) + VoiceQuarter("E", 1, 1) +
          VoiceQuarter("F", 1, 1) + backup + VoiceQuarter("G", 5, 2) + VoiceQuarter("A", 5, 2, Slur("stop")) +
          VoiceQuarter("B", 5, 2) + VoiceQuarter("C", 5, 2)},
         "CA"},
        // The upper stave is written first: its stop on D comes before the
        // lower stave's start on G, which lies a beat earlier.
        {"across the staves, stop first",
         {twoStaves + VoiceQuarter("C", 1, 1) + VoiceQuarter("D", 1, 1, Slur("stop")) + VoiceQuarter("E", 1, 1) +
          VoiceQuarter("F", 1, 1) + backup + VoiceQuarter("G", 5, 2, Slur("start")) + VoiceQuarter("A", 5, 2) +
          VoiceQuarter("B", 5, 2) + VoiceQuarter("C", 5, 2)},
         "GD"},
        // Voice 1 runs up from the lower stave into the upper one and back:
        // each slur closes where the voice's next stop of its number is.
        {"one voice crossing the staves",
         {twoStaves + VoiceQuarter("C", 1, 2, Slur("start")) + VoiceQuarter("D", 1, 2) + VoiceQuarter("E", 1, 1) +
              VoiceQuarter("F", 1, 1, Slur("stop")),
          VoiceQuarter("G", 1, 1, Slur("start")) + VoiceQuarter("A", 1, 1) + VoiceQuarter("B", 1, 2) +
              VoiceQuarter("C", 1, 2, Slur("stop"))},
         "CF GC"},
        {"nested numbers in one voice",
         {VoiceQuarter("C", 1, 1, Slur("start", "1")) + VoiceQuarter("D", 1, 1, Slur("start", "2")) +
          VoiceQuarter("E", 1, 1, Slur("stop", "2")) + VoiceQuarter("F", 1, 1, Slur("stop", "1"))},
         "CF DE"},
        {"nested numbers in two voices",
         {VoiceQuarter("C", 1, 1, Slur("start", "1")) + VoiceQuarter("D", 1, 1) + VoiceQuarter("E", 1, 1) +
          VoiceQuarter("F", 1, 1, Slur("stop", "1")) + backup + VoiceQuarter("G", 2, 1) +
          VoiceQuarter("A", 2, 1, Slur("start", "2")) + VoiceQuarter("B", 2, 1, Slur("stop", "2")) +
          VoiceQuarter("C", 2, 1)},
         "AB CF"},
        // One slur ends where the next of its number begins, the start
        // written first.
        {"start and stop on one note",
         {VoiceQuarter("C", 1, 1, Slur("start")) + VoiceQuarter("D", 1, 1, Slur("start") + Slur("stop")) +
          VoiceQuarter("E", 1, 1) + VoiceQuarter("F", 1, 1, Slur("stop"))},
         "CD DF"},
        // A stop whose start was lost (on a grace note) takes no start of a
        // voice that stops its own later.
        {"lost start takes no other voice's slur",
         {VoiceQuarter("C", 1, 1) + "<note><grace/><pitch><step>G</step><octave>5</octave></pitch><type>eighth</type>"
                                    "<voice>1</voice><notations>" + Slur("start") + "</notations></note>" +
          VoiceQuarter("D", 1, 1, Slur("stop")) + VoiceQuarter("E", 1, 1) + VoiceQuarter("F", 1, 1) + backup +
          VoiceQuarter("A", 2, 1, Slur("start")) + VoiceQuarter("B", 2, 1) + VoiceQuarter("C", 2, 1, Slur("stop")) +
          VoiceQuarter("D", 2, 1)},
         "AC"},
    };
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport imported = Import(c.measures);
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        EXPECT_EQ(Slurs(*imported.score), c.slurs) << c.what;
        for (const MVSlur* slur : imported.score->slurs) {
            // Both ends must be checked before GetCell is called on them. As in the first test, a
            // slur with a missing end would not show in the text compared above.
            ASSERT_TRUE(slur->start && slur->end) << c.what;
            // Never backwards in time.
            const MVCell* from = slur->start->GetCell();
            const MVCell* to = slur->end->GetCell();
            ASSERT_TRUE(from && to) << c.what;
            // Only bar indices are compared, so equality is allowed for slurs within one bar; "FC"
            // in the first case runs from bar 0 to bar 1. The order inside a bar is covered by the
            // expected letters, where the start comes first.
            EXPECT_LE(from->bar->index, to->bar->index) << c.what;
        }
    }
}

// Number 1 is used twice in a row, so the second slur also shows that the placement of the first
// does not carry over to the next slur of the same number.
TEST_F(MVMusicXMLConnectionsTest, SlurKeepsAnExplicitPlacement)
{
    const mvtest::MusicXMLImport imported =
        Import({Quarter("C", Slur("start", "1", " placement=\"below\"")) + Quarter("D", Slur("stop")) +
                Quarter("E", Slur("start", "1")) + Quarter("F", Slur("stop"))});
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    // Without this check an empty list would pass, because the loop below would have nothing to
    // look at.
    ASSERT_EQ(s.slurs.GetCount(), 2u);
    for (const MVSlur* slur : s.slurs) {
        // The slurs are told apart by their starting letter and not by position, so the test does
        // not depend on the order of the list. For the slur starting on E only the flag is
        // checked, since the file gives it no placement.
        if (Letter(slur->start) == 'C') {
            EXPECT_EQ(slur->placement, MVOrientationDown);
            EXPECT_TRUE(slur->bPlacementSet);
        } else {
            EXPECT_FALSE(slur->bPlacementSet);
        }
    }
}

// Both parts use slur number 1, so the stop on G would close the start on C if open slurs were
// carried from one part into the next. The expected result is no slur at all. Import handles a
// single part only, so the document is put together here, with attributes in each part and ids
// that match the part list.
TEST_F(MVMusicXMLConnectionsTest, SlurOpenAtThePartsEndReachesNoOtherPart)
{
    const std::string part1 =
        MusicXMLPart({kAttributes + Quarter("C", Slur("start")) + Quarter("D") + Quarter("E") + Quarter("F")}, "P1");
    const std::string part2 =
        MusicXMLPart({kAttributes + Quarter("G", Slur("stop")) + Quarter("A") + Quarter("B") + Quarter("C")}, "P2");
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(
        MusicXMLDocument(part1 + part2, "<score-part id=\"P1\"/><score-part id=\"P2\"/>"));
    ASSERT_EQ(imported.result, LProcessResultDone);
    EXPECT_EQ(Slurs(*imported.score), "");
}

// The written type stays an eighth while the duration is scaled by the ratio: 420 * 2 / 3 = 280,
// 420 * 3 / 7 = 180 and 420 * 4 / 15 = 112. The multiplication has to come first, as integer
// division of 2 by 3 would already give 0. A very large actual count also comes down to a duration
// of 0.
std::string Eighth(const char* step, const std::string& notations, int actual = 3, int normal = 2)
{
    return "<note><pitch><step>" + std::string(step) +
           "</step><octave>5</octave></pitch><duration>" +
           std::to_string(420 * normal / actual) +
           "</duration><type>eighth</type>"
           "<time-modification><actual-notes>" +
           std::to_string(actual) + "</actual-notes><normal-notes>" + std::to_string(normal) +
           "</normal-notes></time-modification>" + (notations.empty() ? "" : "<notations>" + notations + "</notations>") +
           "</note>";
}

// Tuplet ratios from the time modification, with or without "tuplet"
// elements (the suite's 23a-23f, 12a).
TEST_F(MVMusicXMLConnectionsTest, TupletsTakeTheirUnitAndRatio)
{
    const std::string start = "<tuplet type=\"start\"/>";
    const std::string stop = "<tuplet type=\"stop\"/>";
    const std::string withActual =
        "<tuplet type=\"start\"><tuplet-actual><tuplet-number>5</tuplet-number></tuplet-actual></tuplet>";
    // Five notes of 210 * 4 / 5 = 168 fill one quarter of 840. The first carries the start and the
    // last a tuplet element without a type.
    const std::string sixteenths = [] {
        std::string out;
        for (int i = 0; i < 5; ++i)
            out += "<note><pitch><step>C</step><octave>5</octave></pitch><duration>168</duration><type>16th</type>"
                   "<time-modification><actual-notes>5</actual-notes><normal-notes>4</normal-notes>"
                   "</time-modification>" +
                   std::string(i == 0 ? "<notations><tuplet type=\"start\"/></notations>"
                                      : i == 4 ? "<notations><tuplet/></notations>" : "") +
                   "</note>";
        return out;
    }();
    const struct {
        const char* what;
        std::string measure;
        int tuplets;
        uint32_t unit, actual, normal;
    } cases[] = {
        {"triplet of eighths", Eighth("C", start) + Eighth("D", "") + Eighth("E", stop), 1, 32, 3, 2},
        // A "tuplet" without type stops; the count comes from the note.
        {"quintuplet of sixteenths", sixteenths, 1, 16, 5, 4},
        // The shown number is display only: the time modification rules.
        {"shown number 5 on a triplet", Eighth("C", withActual, 3) + Eighth("D", "") + Eighth("E", stop), 1, 32, 3, 2},
        {"start and stop on one note", Eighth("C", start + stop), 0, 0, 0, 0},
        // Without a stop the tuplet ends once its notes fill it.
        {"unterminated", Eighth("C", start) + Eighth("D", "") + Eighth("E", ""), 1, 32, 3, 2},
        {"other number", Eighth("C", start) + Eighth("D", "") + Eighth("E", "<tuplet type=\"stop\" number=\"2\"/>"),
         1, 32, 3, 2},
        {"no tuplet element", Eighth("C", "") + Eighth("D", "") + Eighth("E", ""), 1, 32, 3, 2},
        {"4:2", Eighth("C", start, 4) + Eighth("D", "", 4) + Eighth("E", "", 4) + Eighth("F", stop, 4), 1, 32, 4, 2},
        {"4:1", Eighth("C", start, 4, 1) + Eighth("D", "", 4, 1) + Eighth("E", "", 4, 1) + Eighth("F", stop, 4, 1), 1,
         32, 4, 1},
        {"7:3", [&] {
             // One start, five plain notes and one stop make the seven notes that a 7:3 tuplet
             // needs.
             std::string out = Eighth("C", start, 7, 3);
             for (int i = 0; i < 5; ++i)
                 out += Eighth("D", "", 7, 3);
             return out + Eighth("E", stop, 7, 3);
         }(),
         1, 32, 7, 3},
        {"absurd count", Eighth("C", start, 100000) + Eighth("D", "") + Eighth("E", stop, 100000), 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport imported = Import({c.measure});
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        const MVScore& s = *imported.score;
        const MVVoice& voice = s.bars[0]->GetCell(0)->voices[0];
        // The count is checked without stopping the test, so a wrong count in one case still lets
        // the remaining cases run.
        EXPECT_EQ(static_cast<int>(voice.tuplets.GetCount()), c.tuplets) << c.what;
        const MVTuplet* tuplet = voice.tuplets.GetHead();
        // The null check is needed because a tuplet missing against expectation has only been
        // reported so far, and the checks below would dereference it.
        if (!tuplet || c.tuplets == 0)
            continue;
        EXPECT_EQ(tuplet->unitTime, c.unit) << c.what;
        EXPECT_EQ(tuplet->actual, c.actual) << c.what;
        EXPECT_EQ(tuplet->normal, c.normal) << c.what;
        EXPECT_EQ(tuplet->numberMode, MVTuplet::kNumberCount) << c.what;
        // The tuplet must begin with the first note of the voice, also in the cases where the file
        // has no start element.
        EXPECT_EQ(tuplet->first, voice.notes.GetHead()) << c.what;
        // The ratio must reach the playing time as well as the stored fields: a triplet eighth
        // lasts 32 * 2 / 3 = 21.33 units, a quintuplet sixteenth 16 * 4 / 5 = 12.8. The tolerance
        // takes up float rounding.
        EXPECT_NEAR(s.ComputeNoteDuration(voice.notes.GetHead()), c.unit * float(c.normal) / float(c.actual), 1e-3)
            << c.what;
    }
}

// What the file shows of a tuplet ("bracket", "show-number" on its start)
// is the tuplet's own choice, kept through the layout; without them the
// count shows and the layout decides the bracket.
TEST_F(MVMusicXMLConnectionsTest, TupletsShowWhatTheFileShows)
{
    const std::string stop = "<tuplet type=\"stop\"/>";
    // Builds the same 3:2 group from eighths, which can share a beam, or from quarters, which
    // cannot. A triplet quarter lasts 840 * 2 / 3 = 560. The attributes go on the start element
    // only and need their own leading space.
    auto triplet = [&](const std::string& attributes, bool beamed) {
        const std::string start = "<tuplet type=\"start\"" + attributes + "/>";
        if (beamed)
            return Eighth("C", start) + Eighth("D", "") + Eighth("E", stop);
        std::string out;
        for (int i = 0; i < 3; ++i)
            out += "<note><pitch><step>C</step><octave>5</octave></pitch><duration>560</duration><type>quarter</type>"
                   "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                   "</time-modification><notations>" +
                   (i == 0 ? start : i == 2 ? stop : "") + "</notations></note>";
        return out;
    };
    // With no bracket attribute the quarters get a square bracket and the beamed eighths none, and
    // the choice is not marked as fixed. An explicit "yes" or "no" reverses that result and is
    // marked. Unknown values such as "maybe" or "some" count as absent, so that row expects the
    // same as the row without attributes.
    const struct {
        const char* attributes;
        bool beamed;
        int32_t number, bracket;
        bool bracketFixed;
    } cases[] = {
        {"", false, MVTuplet::kNumberCount, MVTuplet::kBracketSquare, false},
        {"", true, MVTuplet::kNumberCount, MVTuplet::kBracketNone, false},
        {" bracket=\"no\"", false, MVTuplet::kNumberCount, MVTuplet::kBracketNone, true},
        {" bracket=\"yes\"", true, MVTuplet::kNumberCount, MVTuplet::kBracketSquare, true},
        {" bracket=\"no\" show-number=\"none\"", false, MVTuplet::kNumberNone, MVTuplet::kBracketNone, true},
        {" show-number=\"actual\"", false, MVTuplet::kNumberCount, MVTuplet::kBracketSquare, false},
        {" show-number=\"both\"", true, MVTuplet::kNumberRatio, MVTuplet::kBracketNone, false},
        {" bracket=\"maybe\" show-number=\"some\"", false, MVTuplet::kNumberCount, MVTuplet::kBracketSquare, false},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.attributes) + (c.beamed ? " beamed" : " quarters");
        const mvtest::MusicXMLImport imported = Import({triplet(c.attributes, c.beamed)});
        ASSERT_EQ(imported.result, LProcessResultDone) << what;
        MVScore& s = *imported.score;
        // The layout must run before the checks: it picks the bracket where the file is silent,
        // and it is the step that could overwrite an explicit choice.
        s.ComputeLayout();
        const MVTuplet* tuplet = s.bars[0]->GetCell(0)->voices[0].tuplets.GetHead();
        ASSERT_NE(tuplet, nullptr) << what;
        EXPECT_EQ(tuplet->numberMode, c.number) << what;
        EXPECT_EQ(tuplet->bracketMode, c.bracket) << what;
        // The flag tells a bracket set by the file from one the layout chose. The mode alone
        // cannot, since both may end up as the same value.
        EXPECT_EQ((tuplet->flags & MVTuplet::kBracketModeSet) != 0, c.bracketFixed) << what;
    }
}

// Nested tuplets as the suite's 23d writes them: the time modification
// of the inner notes is the product of both levels (15:4 = 5:2 in 3:2).
// The ratios come apart again, and a note after the tuplets stands where
// their time ends.
TEST_F(MVMusicXMLConnectionsTest, NestedTupletsAndTheTimeAfterThem)
{
    const std::string outerStart = "<tuplet type=\"start\" number=\"1\"/>";
    const std::string outerStop = "<tuplet type=\"stop\" number=\"1\"/>";
    const std::string innerStart = "<tuplet type=\"start\" number=\"2\"/>";
    const std::string innerStop = "<tuplet type=\"stop\" number=\"2\"/>";
    std::string measure = Eighth("C", outerStart) + Eighth("D", "");
    // Each inner note lasts 420 * 4 / 15 = 112, so the five last 560, the same as two triplet
    // eighths of 280.
    for (int i = 0; i < 5; ++i)
        measure += Eighth("E", i == 0 ? innerStart : i == 4 ? innerStop : "", 15, 4);
    measure += Eighth("F", "") + Eighth("G", outerStop) + Quarter("A") + Quarter("B");
    const mvtest::MusicXMLImport imported = Import({measure});
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    const MVVoice& voice = s.bars[0]->GetCell(0)->voices[0];
    // Both levels are listed in the voice, so one outer and one inner tuplet make two. An outer
    // group split after three units would add another.
    ASSERT_EQ(voice.tuplets.GetCount(), 2u);
    const MVNote* inner = voice.notes.GetHead();
    // Two steps from the head pass C and D and reach the first E, the first note of the inner
    // tuplet.
    for (int i = 0; i < 2; ++i)
        inner = static_cast<const MVNote*>(inner->next);
    ASSERT_TRUE(inner->tuplet && inner->tuplet->parent);
    // The inner tuplet must hold its own ratio relative to its parent. The file's 15:4 divided by
    // the outer 3:2 leaves 5:2.
    EXPECT_EQ(inner->tuplet->actual, 5u);
    EXPECT_EQ(inner->tuplet->normal, 2u);
    EXPECT_EQ(inner->tuplet->parent->actual, 3u);
    EXPECT_EQ(inner->tuplet->parent->normal, 2u);
    // 2 x 1/3 + 5 x 2/15 + 2 x 1/3 quarters, then two plain quarters.
    const std::string list = mvtest::NoteListText(s);
    // The text needs A5 (81) at quarter 2 and B5 (83) at quarter 3, on neighbouring lines. An
    // error in the time of either tuplet would move both onsets. The full list is printed on
    // failure.
    EXPECT_NE(list.find("0 0 2.0000 81 1.0000\n0 0 3.0000 83 1.0000\n"), std::string::npos) << list;
}

// An empty line leaves out the line-type attribute, so the importer's default applies, which the
// tests expect to be wavy. The number is always written; the case without one spells out its XML
// by hand.
std::string Glissando(const char* type, const char* number = "1", const char* line = "")
{
    return std::string("<glissando type=\"") + type + "\" number=\"" + number + "\"" +
           (line[0] ? std::string(" line-type=\"") + line + "\"" : "") + "/>";
}

// The text is the content of the element and matters for the import: a solid slide marked "gliss."
// is taken as a straight glissando, while one marked "sl." starts nothing.
std::string Slide(const char* type, const char* text, const char* line = "solid")
{
    return std::string("<slide type=\"") + type + "\" number=\"1\" line-type=\"" + line + "\">" + text + "</slide>";
}

// Every attached glissando as "CE wavy", sorted.
std::string Glissandi(const MVScore& s)
{
    // The ends are pitches here and not whole notes as with slurs, so two glissandi leaving the
    // same chord appear as separate entries. Each entry contains a space, so a comma separates
    // them.
    std::vector<std::string> out;
    for (const MVGlissando* g : s.glissandi)
        if (g->start && g->end)
            out.push_back(std::string{"CDEFGAB"[g->start->step % 7], "CDEFGAB"[g->end->step % 7]} +
                          (g->type == MVGlissandoStraight ? " straight" : " wavy"));
    std::sort(out.begin(), out.end());
    std::string text;
    for (const std::string& t : out)
        text += (text.empty() ? "" : ", ") + t;
    return text;
}

TEST_F(MVMusicXMLConnectionsTest, GlissandiAndSlidesPairByNumberAndLine)
{
    // The chord element puts E at the same time as C, and both pitches start number 1. The single
    // stop on G must close both, giving "CG wavy, EG wavy".
    const std::string chordWithStart =
        Quarter("C", Glissando("start")) +
        "<note><chord/><pitch><step>E</step><octave>5</octave></pitch><duration>840</duration><type>quarter</type>"
        "<notations>" +
        Glissando("start") + "</notations></note>";
    const struct {
        const char* what;
        std::string measure;
        const char* glissandi;
    } cases[] = {
        {"wavy", Quarter("C", Glissando("start")) + Quarter("G", Glissando("stop")), "CG wavy"},
        {"solid line", Quarter("C", Glissando("start", "1", "solid")) + Quarter("G", Glissando("stop", "1", "solid")),
         "CG straight"},
        {"no number", "<note><pitch><step>C</step><octave>5</octave></pitch><duration>840</duration><type>quarter</type>"
                      "<notations><glissando type=\"start\"/></notations></note>" +
                          Quarter("G", "<glissando type=\"stop\"/>"),
         "CG wavy"},
        {"slide gliss. solid", Quarter("C", Slide("start", "gliss.")) + Quarter("G", Slide("stop", "")),
         "CG straight"},
        // A slide of another text starts nothing, but its stop still
        // closes a wavy glissando of the number.
        {"slide of other text",
         Quarter("C", Glissando("start")) + Quarter("D", Slide("start", "sl.")) + Quarter("G", Slide("stop", "")),
         "CG wavy"},
        {"other number", Quarter("C", Glissando("start", "1")) + Quarter("G", Glissando("stop", "2")), ""},
        {"chord starts one from each pitch", chordWithStart + Quarter("G", Glissando("stop")), "CG wavy, EG wavy"},
        {"unterminated", Quarter("C", Glissando("start")) + Quarter("G"), ""},
    };
    // Each case is one measure, so both ends lie in the same bar. An unmatched start or stop is
    // only required to leave no glissando with both ends attached, because Glissandi passes over
    // the others.
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport imported = Import({c.measure});
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        EXPECT_EQ(Glissandi(*imported.score), c.glissandi) << c.what;
    }
}

} // namespace
