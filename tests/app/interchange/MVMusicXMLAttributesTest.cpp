// Measure attributes, barlines, endings, print breaks and tempi.

#include <gtest/gtest.h>

#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVNoteList.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

// The first element of a text.
struct Parsed {
    // Parses the text when the object is built, so a test can write Parsed(text).Root() in one
    // expression. The temporary lives until that expression ends, which is long enough for the
    // reader function called with it. A parse error is not reported: the error buffer is local and
    // its content is dropped.
    explicit Parsed(const std::string& text)
    {
        char error[260] = {};
        LXMLLoaderTemplate<char> loader(text.c_str(), error, nullptr);
        document.LoadData(loader);
    }
    // Dereferences the head of the child list without a check, so the text handed in must hold at
    // least one element. The reference is valid for as long as this object lives.
    const LXMLElement& Root() const { return *document.children.GetHead(); }
    LXMLDocument document;
};

// Builds a one-part score from bodies of measures and hands the score over to the caller. The
// check is an EXPECT because the fatal ASSERT form returns without a value and so cannot be used
// in a function that returns one. After a failed import the test therefore runs on with whatever
// score came back. Warnings are dropped here: a test that needs them calls ImportMusicXMLText
// itself.
std::unique_ptr<MVScore> ImportMeasures(const std::vector<std::string>& measures)
{
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(measures)));
    EXPECT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    return std::move(imported.score);
}

// With one division to the quarter, a duration of 4 is a whole note and fills a 4/4 bar. C5 lies
// inside the treble stave and needs no ledger line there, which the clef tests below count on.
const std::string kWhole = MusicXMLNote("C", 5, "whole", 4);
// Belongs in the first measure. It stays in force for the later ones, which is why most of them
// are a bare kWhole.
const std::string kDivisions = "<attributes><divisions>1</divisions></attributes>";

TEST(MVMusicXMLAttributes, FifthsGiveKeys)
{
    // Sharps keep their count, so 1 to 7 stay 1 to 7, and flats follow them as 7 plus the number
    // of flats: -3 gives 7 + 3 = 10. Beyond seven of either the value is held at the end of its
    // side, so 8 gives 7 and -9 gives 14. The last two rows show that extreme values are held the
    // same way.
    const int table[][2] = {{0, 0},   {1, 1}, {7, 7},   {-1, 8},   {-3, 10},
                            {-7, 14}, {8, 7}, {-9, 14}, {1000, 7}, {-2147483647, 14}};
    for (const auto& row : table)
        EXPECT_EQ(MVMusicXMLKeyFromFifths(row[0]), row[1]) << row[0];
    // The minor mode does not shift the key: -3 gives 10 here just as in the table above.
    auto s = ImportMeasures({"<attributes><divisions>1</divisions><key><fifths>-3</fifths><mode>minor</mode></key>"
                             "</attributes>" +
                                 kWhole,
                             kWhole});
    EXPECT_EQ(s->bars[0]->GetCell(0)->key, 10);
    EXPECT_EQ(s->bars[1]->GetCell(0)->key, 10) << "a new bar takes the key of the bar before";
}

TEST(MVMusicXMLAttributes, EveryClefRow)
{
    // The line matters for the C sign alone, where 4 gives tenor and 1, 3 or no line give alto. G
    // and F give treble and bass on whatever line the rows name. An octave change of -1 selects
    // the 8vb clef, while +1 leaves plain treble. The sign "none" and a clef without a sign give
    // the same result, 9.
    const struct {
        const char* clef;
        int type;
    } table[] = {
        {"<clef><sign>G</sign><line>2</line></clef>", MVClefTreble},
        {"<clef><sign>G</sign><line>1</line></clef>", MVClefTreble},
        {"<clef><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change></clef>", MVClefTreble8vb},
        {"<clef><sign>G</sign><clef-octave-change>1</clef-octave-change></clef>", MVClefTreble},
        {"<clef><sign>F</sign><line>4</line></clef>", MVClefBass},
        {"<clef><sign>F</sign><line>3</line></clef>", MVClefBass},
        {"<clef><sign>C</sign><line>3</line></clef>", MVClefAlto},
        {"<clef><sign>C</sign><line>1</line></clef>", MVClefAlto},
        {"<clef><sign>C</sign></clef>", MVClefAlto},
        {"<clef><sign>C</sign><line>4</line></clef>", MVClefTenor},
        {"<clef><sign>percussion</sign></clef>", MVClefPercussion},
        {"<clef><sign>TAB</sign></clef>", MVClefTablature},
        {"<clef><sign>none</sign></clef>", 9},
        {"<clef/>", 9},
    };
    for (const auto& row : table)
        EXPECT_EQ(MVMusicXMLGetClefType(Parsed(row.clef).Root()), row.type) << row.clef;
}

TEST(MVMusicXMLAttributes, ClefsSelectStavesAndStaveTypes)
{
    // A clef numbered past the part's staves ends the walk: the clef after
    // it is not read.
    auto s = ImportMeasures({"<attributes><divisions>1</divisions><staves>2</staves><clef number=\"2\"><sign>F</sign>"
                             "</clef><clef number=\"3\"><sign>C</sign></clef><clef number=\"1\"><sign>C</sign></clef>"
                             "</attributes>" +
                                 kWhole,
                             "<attributes><clef number=\"1\"><sign>TAB</sign></clef><clef number=\"2\"><sign>"
                             "percussion</sign></clef></attributes>" +
                                 kWhole});
    ASSERT_EQ(s->staveCount, 2u);
    // Treble is what the stave has without a clef of its own. Alto here would mean that the walk
    // went on past clef 3 and read the last clef, which names stave 1 with a C sign.
    EXPECT_EQ(s->bars[0]->GetCell(0)->clef, MVClefTreble);
    EXPECT_EQ(s->bars[0]->GetCell(1)->clef, MVClefBass);
    // The stave type belongs to the stave and not to a bar, so the clefs of the second measure
    // decide it although the first one had others.
    EXPECT_EQ(s->staves[0]->staffType, MVStaffTypeTablature);
    EXPECT_EQ(s->staves[1]->staffType, MVStaffTypePercussion);
}

TEST(MVMusicXMLAttributes, StavesAreCapped)
{
    // A count outside 1 to 32 is not moved to the nearest limit but dropped, which leaves one
    // stave: 33 gives 1, not 32. The same holds for zero, negative numbers and text that is no
    // number.
    const struct {
        const char* staves;
        uint32_t count;
    } table[] = {{"2", 2}, {"32", 32}, {"33", 1}, {"1000000000", 1}, {"0", 1}, {"-4", 1}, {"two", 1}};
    for (const auto& row : table) {
        auto s = ImportMeasures({std::string("<attributes><divisions>1</divisions><staves>") + row.staves +
                                 "</staves></attributes>" + kWhole});
        EXPECT_EQ(s->staveCount, row.count) << row.staves;
    }
}

TEST(MVMusicXMLAttributes, TimeSignatures)
{
    // The symbol wins over the numbers beside it: "common" with 3/4 written gives 4/4, and "cut"
    // with 4/4 written gives 2/2. Without a symbol the numbers are taken, and of a sum such as 3+2
    // the first term alone is kept, so 3+2 over 8 becomes 3/8.
    const struct {
        const char* time;
        int form;
        uint32_t beats;
        uint32_t unit;
    } table[] = {
        {"<time symbol=\"common\"><beats>3</beats><beat-type>4</beat-type></time>", MVTimeCommon, 4, 4},
        {"<time symbol=\"cut\"><beats>4</beats><beat-type>4</beat-type></time>", MVTimeCut, 2, 2},
        {"<time><beats>6</beats><beat-type>8</beat-type></time>", MVTimeNumbers, 6, 8},
        {"<time><beats>3+2</beats><beat-type>8</beat-type></time>", MVTimeNumbers, 3, 8},
    };
    for (const auto& row : table) {
        auto s =
            ImportMeasures({std::string("<attributes><divisions>1</divisions>") + row.time + "</attributes>" + kWhole});
        const MVTimeSignature& t = s->bars[0]->timeSignature;
        EXPECT_EQ(t.form, row.form) << row.time;
        EXPECT_EQ(t.beats, row.beats) << row.time;
        EXPECT_EQ(t.beatUnit, row.unit) << row.time;
    }
}

// A bar holds 1 to 99 beats of a whole to a 64th note: beyond that the
// nearest it holds is kept, and the warning names the bar and both
// signatures.
TEST(MVMusicXMLAttributes, TimeSignaturesBeyondABarAreKeptAsTheNearestWithAWarning)
{
    // Beats and unit are limited separately. Beats are held to 1 to 99, so 0 and -3 give 1 and
    // 1000 gives 99. A unit goes to a power of two from 1 to 64, and one halfway between two of
    // them goes to the larger: 3 lies between 2 and 4 and gives 4, 6 lies between 4 and 8 and
    // gives 8. Hence 5/6 is kept as 5/8.
    const struct {
        int beats, unit;
        uint32_t keptBeats, keptUnit;
    } table[] = {{1000, 1, 99, 1}, {1, 1000, 1, 64}, {0, 0, 1, 1}, {4, 0, 4, 1}, {0, 3, 1, 4}, {5, 6, 5, 8}, {-3, 4, 1, 4}};
    for (const auto& row : table) {
        const std::string time = "<attributes><time><beats>" + std::to_string(row.beats) + "</beats><beat-type>" +
                                 std::to_string(row.unit) + "</beat-type></time></attributes>";
        // The signature stands in the second measure so that the bar number in the warning is put
        // to the test: it counts from 1, while the bars array counts from 0.
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(
            MusicXMLDocument(MusicXMLPart({kDivisions + kWhole, time + kWhole})));
        ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
        const MVTimeSignature& t = imported.score->bars[1]->timeSignature;
        EXPECT_EQ(t.beats, row.keptBeats) << row.beats << "/" << row.unit;
        EXPECT_EQ(t.beatUnit, row.keptUnit) << row.beats << "/" << row.unit;
        const std::string told = "The time signature " + std::to_string(row.beats) + "/" + std::to_string(row.unit) +
                                 " of bar 2 is beyond what a bar holds (1 to 99 beats of a whole to a 64th note) and "
                                 "was kept as " +
                                 std::to_string(row.keptBeats) + "/" + std::to_string(row.keptUnit) + ".";
        // The whole text is compared, so a second warning or a changed word fails the test too.
        // The message quotes the file's own numbers first, for instance 0/3, and then the kept
        // ones, 1/4.
        EXPECT_EQ(imported.warningText, told);
    }
    // What a bar holds passes without a word.
    mvtest::MusicXMLImport plain = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(
        {"<attributes><divisions>1</divisions><time><beats>99</beats><beat-type>64</beat-type></time></attributes>" +
         kWhole})));
    EXPECT_EQ(plain.warningText, "");
}

TEST(MVMusicXMLAttributes, TablatureTuning)
{
    std::string tuning = "<staff-details><staff-lines>6</staff-lines>";
    const char* steps[] = {"E", "A", "D", "G", "B", "E"};
    const int octaves[] = {2, 2, 3, 3, 3, 4};
    for (int line = 1; line <= 6; ++line)
        tuning += "<staff-tuning line=\"" + std::to_string(line) + "\"><tuning-step>" + steps[line - 1] +
            "</tuning-step><tuning-octave>" + std::to_string(octaves[line - 1]) + "</tuning-octave></staff-tuning>";
    tuning += "<staff-tuning line=\"9\"><tuning-step>C</tuning-step><tuning-octave>4</tuning-octave></staff-tuning>";
    tuning += "<staff-tuning line=\"2\"><tuning-step>H</tuning-step><tuning-octave>4</tuning-octave></staff-tuning>";
    tuning += "</staff-details>";
    auto s = ImportMeasures(
        {"<attributes><divisions>1</divisions><clef><sign>TAB</sign></clef>" + tuning + "</attributes>" + kWhole});
    const MVStave& stave = *s->staves[0];
    ASSERT_TRUE(stave.tuning);
    ASSERT_EQ(stave.tuning->stringCount, 6);
    EXPECT_EQ(stave.lineCount, 6u);
    // The top line (the model's last string) is E4, the bottom line E2.
    EXPECT_EQ(stave.tuning->GetStringPitch(5), 64);
    EXPECT_EQ(stave.tuning->GetStringPitch(0), 40);
    EXPECT_EQ(stave.tuning->GetStringPitch(1), 45);
}

// A capo raises the open strings: the model has none, and the frets of the
// file count from it.
TEST(MVMusicXMLAttributes, CapoRaisesTheOpenStrings)
{
    std::string tuned = "<staff-details><staff-lines>6</staff-lines>";
    const char* steps[] = {"E", "A", "D", "G", "B", "E"};
    const int octaves[] = {2, 2, 3, 3, 3, 4};
    for (int line = 1; line <= 6; ++line)
        tuned += "<staff-tuning line=\"" + std::to_string(line) + "\"><tuning-step>" + steps[line - 1] +
            "</tuning-step><tuning-octave>" + std::to_string(octaves[line - 1]) + "</tuning-octave></staff-tuning>";
    // Staff details without any staff-tuning: the strings set in the first bar have to stay in
    // force, and just the capo may change their pitch.
    auto details = [](const std::string& inner) {
        return "<attributes><staff-details><staff-lines>6</staff-lines>" + inner + "</staff-details></attributes>";
    };
    // The stave has one tuning: each row imports the first bars only and
    // reads the tuning they leave.
    const std::vector<std::string> bars = {"<attributes><divisions>1</divisions><clef><sign>TAB</sign></clef>" + tuned +
                                               "<capo>2</capo></staff-details></attributes>" + kWhole,
                                           details("<capo>2</capo>") + kWhole, details("") + kWhole,
                                           details("<capo>0</capo>") + kWhole, details("<capo>99</capo>") + kWhole};
    // Open strings are 40 and 64, so capo 2 gives 42 and 66. The second bar repeats the capo and
    // must not add it again, which would give 44. The third has no capo element and keeps the one
    // in force. The fourth takes it off with 0, and the 99 of the fifth raises nothing, so both
    // read 40 and 64.
    const struct {
        size_t bars;
        int lowest, highest;
    } steps2[] = {{1, 42, 66}, {2, 42, 66}, {3, 42, 66}, {4, 40, 64}, {5, 40, 64}};
    for (const auto& step : steps2) {
        auto t = ImportMeasures(std::vector<std::string>(bars.begin(), bars.begin() + static_cast<long>(step.bars)));
        ASSERT_TRUE(t->staves[0]->tuning);
        EXPECT_EQ(t->staves[0]->tuning->GetStringPitch(0), step.lowest) << step.bars << " bars";
        EXPECT_EQ(t->staves[0]->tuning->GetStringPitch(5), step.highest) << step.bars << " bars";
    }
}

TEST(MVMusicXMLAttributes, RepeatedTablatureAttributesKeepTheirLines)
{
    // There is no staff-tuning here, yet the stave gets a tuning, with one string for each of its
    // four lines. Files may repeat the same attributes in measure after measure, so reading the
    // TAB clef and the details again must leave type, line count and strings as they were.
    const std::string attributes = "<attributes><divisions>1</divisions><clef><sign>TAB</sign></clef><staff-details>"
                                   "<staff-lines>4</staff-lines></staff-details></attributes>";
    auto s = ImportMeasures({attributes + kWhole, attributes + kWhole, attributes + kWhole});
    EXPECT_EQ(s->staves[0]->staffType, MVStaffTypeTablature);
    EXPECT_EQ(s->staves[0]->lineCount, 4u);
    EXPECT_EQ(s->staves[0]->tuning->stringCount, 4);
}

TEST(MVMusicXMLAttributes, BarlineTypes)
{
    // The repeat direction is looked at before the style: forward gives 3 and backward 4, with any
    // style or none. The style decides when there is no repeat, where light-light gives 1,
    // light-heavy 2 and the other styles listed 0. A heavy-light style is thus plain without its
    // repeat, and an unknown direction counts as no repeat.
    const struct {
        const char* barline;
        int type;
    } table[] = {
        {"<barline/>", 0},
        {"<barline><bar-style>regular</bar-style></barline>", 0},
        {"<barline><bar-style>light-light</bar-style></barline>", 1},
        {"<barline><bar-style>light-heavy</bar-style></barline>", 2},
        {"<barline><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/></barline>", 3},
        {"<barline><bar-style>heavy-light</bar-style></barline>", 0},
        {"<barline><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/></barline>", 4},
        // A repeat is heard whatever its style, also without one.
        {"<barline><bar-style>light-heavy</bar-style><repeat direction=\"forward\"/></barline>", 3},
        {"<barline><repeat direction=\"backward\"/></barline>", 4},
        {"<barline><repeat direction=\"forward\"/></barline>", 3},
        {"<barline><bar-style>regular</bar-style><repeat direction=\"backward\"/></barline>", 4},
        {"<barline><repeat direction=\"sideways\"/></barline>", 0},
        {"<barline><bar-style>dashed</bar-style></barline>", 0},
    };
    for (const auto& row : table)
        EXPECT_EQ(MVMusicXMLGetBarlineType(Parsed(row.barline).Root()), row.type) << row.barline;
}

TEST(MVMusicXMLAttributes, ForwardRepeatOnTheLeftEndsTheBarBefore)
{
    const std::string left =
        "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/></barline>";
    const std::string back =
        "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/></barline>";
    // A bar stores the line at its end, so a forward repeat at the left edge of a bar is written
    // to the bar before it. Measure 4 has already set its own end to backward, 4, when measure 5
    // brings the forward repeat, and the two join to 5 instead of one replacing the other.
    auto s = ImportMeasures({left + kDivisions + kWhole, kWhole, left + kWhole, kWhole + back, left + kWhole});
    EXPECT_EQ(s->bars[0]->endBarLine, 0) << "the first bar has no bar before";
    EXPECT_EQ(s->bars[1]->endBarLine, 3) << "a left forward repeat of bar 3 after a plain bar";
    EXPECT_EQ(s->bars[3]->endBarLine, 5) << "after a backward repeat: both ways";
}

// 45b, 45c and 45l: forward repeats with or without a style, and "times"
// on a backward repeat as the bar's play count (2 without, bounded).
TEST(MVMusicXMLAttributes, RepeatsWithoutStyleAndTheirPlayCounts)
{
    // A null pointer leaves the "times" attribute out altogether, which is a different case from a
    // value that cannot be read.
    auto back = [](const char* times) {
        return std::string("<barline location=\"right\"><repeat direction=\"backward\"") +
               (times ? std::string(" times=\"") + times + "\"" : "") + "/></barline>";
    };
    const std::string forward = "<barline location=\"left\"><repeat direction=\"forward\"/></barline>";
    auto s = ImportMeasures({kDivisions + kWhole + back("5"), forward + kWhole, kWhole + back("3"), kWhole + back(nullptr),
                             kWhole + back("1"), kWhole + back("0"), kWhole + back("2000000000"), kWhole + back("x")});
    const int lines[] = {5, 0, 4, 4, 4, 4, 4, 4};
    // A count of 1 is kept. Zero and text fall back to 2, the count of a repeat without "times",
    // and 2000000000 is held at 99.
    const int counts[] = {5, 2, 3, 2, 1, 2, 99, 2};
    for (uint32_t b = 0; b < 8; ++b) {
        EXPECT_EQ(s->bars[b]->endBarLine, lines[b]) << "bar " << b + 1;
        EXPECT_EQ(s->bars[b]->repeatPlayCount, counts[b]) << "bar " << b + 1;
    }
}

TEST(MVMusicXMLAttributes, EndingsMarkTheirBars)
{
    // The barline gets no location, so its place before or after the note is what sets it at the
    // start or the end of the measure.
    auto ending = [](const char* number, const char* type) {
        return std::string("<barline><ending number=\"") + number + "\" type=\"" + type + "\"/></barline>";
    };
    // Measures 4 and 5 share one ending, and measure 6 holds a whole one that is left open. In
    // measure 7 the stop has another number than the start, so the two do not pair up. That ending
    // and the start in the last measure get no bracket, which is why two are expected below.
    auto s =
        ImportMeasures({kDivisions + kWhole, kWhole, kWhole, ending("1, 2", "start") + kWhole,
                        kWhole + ending("1, 2", "stop"), ending("3", "start") + kWhole + ending("3", "discontinue"),
                        ending("4", "start") + kWhole + ending("5", "stop"), ending("", "start") + kWhole});
    const unsigned set = MVParseVoltaRangeText("1, 2");
    // Each pass has its own bit from the lowest up, so passes 1 and 2 give 3, and the top bit is
    // set besides. Compare with a parsed set, not with a bare pass number.
    EXPECT_EQ(set, 0x80000003u);
    EXPECT_EQ(s->bars[2]->voltaNumber, 0u);
    EXPECT_EQ(s->bars[3]->voltaNumber, set);
    EXPECT_EQ(s->bars[4]->voltaNumber, set);
    EXPECT_EQ(s->bars[5]->voltaNumber, MVParseVoltaRangeText("3"));
    EXPECT_NE(s->bars[5]->voltaType & 8u, 0u) << "discontinue leaves the bracket open";
    EXPECT_EQ(s->bars[4]->voltaType & 8u, 0u);
    EXPECT_EQ(s->bars[6]->voltaNumber, 0u) << "a stop without its start";
    // The layout draws brackets: one per ending, over its bars.
    std::vector<const MVVoltaBracket*> brackets;
    for (const MVVoltaBracket* b = s->voltaBrackets.GetHead(); b; b = b->next)
        brackets.push_back(b);
    ASSERT_EQ(brackets.size(), 2u);
    // The order of the bracket list is not relied on: the bracket that starts at measure 4 is
    // looked up and the other one is taken as the third ending. If neither starts there, the
    // checks of the start bars fail.
    const MVVoltaBracket* first = brackets[0]->startBar == s->bars[3] ? brackets[0] : brackets[1];
    const MVVoltaBracket* third = first == brackets[0] ? brackets[1] : brackets[0];
    EXPECT_EQ(first->startBar, s->bars[3]);
    EXPECT_EQ(first->endBar, s->bars[4]);
    EXPECT_EQ(first->passes, set);
    EXPECT_FALSE(first->bOpen);
    EXPECT_EQ(third->startBar, s->bars[5]);
    EXPECT_EQ(third->endBar, s->bars[5]);
    EXPECT_TRUE(third->bOpen);
    // The bar gives back the very object in the score's list, not an equal copy.
    EXPECT_EQ(s->bars[3]->GetVoltaBracket(), first);
}

// 45f-RepeatWithAlternatives: every part repeats the endings; the score
// gets one bracket for each.
TEST(MVMusicXMLAttributes, EndingsOfEveryPartMakeOneBracket)
{
    // The id has to match a score-part of the list below, since that is how MusicXML ties a part
    // to its entry. Two parts with two endings each make four endings in the file, but the score
    // must hold two brackets.
    auto measures = [](const char* id) {
        return MusicXMLPart({kDivisions + kWhole,
                             "<barline location=\"left\"><ending number=\"1\" type=\"start\"/></barline>" + kWhole +
                                 "<barline><bar-style>light-heavy</bar-style><ending number=\"1\" type=\"stop\"/>"
                                 "<repeat direction=\"backward\"/></barline>",
                             "<barline location=\"left\"><ending number=\"2\" type=\"start\"/></barline>" + kWhole +
                                 "<barline><ending number=\"2\" type=\"discontinue\"/></barline>"},
                            id);
    };
    const std::string list = "<score-part id=\"P1\"><part-name>A</part-name></score-part>"
                             "<score-part id=\"P2\"><part-name>B</part-name></score-part>";
    mvtest::MusicXMLImport imported =
        mvtest::ImportMusicXMLText(MusicXMLDocument(measures("P1") + measures("P2"), list));
    ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    int count = 0;
    for (const MVVoltaBracket* b = imported.score->voltaBrackets.GetHead(); b; b = b->next)
        ++count;
    EXPECT_EQ(count, 2);
}

// 46c-Midmeasure-Clef: a cell holds one clef, so a change after notes of
// the bar either starts with the next bar or, when the bar's notes need
// fewer ledger lines under it, with the bar itself.
TEST(MVMusicXMLAttributes, ClefChangeAfterNotesStartsWithTheNextBar)
{
    const std::string half = MusicXMLNote("C", 5, "half", 2);
    auto clef = [](const char* sign, int line) {
        return std::string("<attributes><clef><sign>") + sign + "</sign><line>" + std::to_string(line) +
               "</line></clef></attributes>";
    };
    // The comparison takes in all notes of the bar. In measure 1 both C5s need no ledger line in
    // treble and one each in alto, so alto waits for measure 2. In measure 5 they need four each
    // in bass and none in treble, so the whole bar turns to treble. In measure 7 tenor would cost
    // two each, so treble stays.
    auto s = ImportMeasures({kDivisions + clef("G", 2) + half + clef("C", 3) + half, half + half,
                             clef("F", 4) + half + half, half + clef("F", 4) + half, half + clef("G", 2) + half,
                             half + half, half + clef("C", 4) + half});
    EXPECT_EQ(s->bars[0]->GetCell(0)->clef, MVClefTreble) << "C5 needs no ledger line in treble, one in alto";
    EXPECT_EQ(s->bars[1]->GetCell(0)->clef, MVClefAlto);
    EXPECT_EQ(s->bars[2]->GetCell(0)->clef, MVClefBass) << "a clef before the bar's notes is the bar's";
    EXPECT_EQ(s->bars[3]->GetCell(0)->clef, MVClefBass) << "the same clef again changes nothing";
    EXPECT_EQ(s->bars[4]->GetCell(0)->clef, MVClefTreble) << "C5 needs four ledger lines in bass";
    EXPECT_EQ(s->bars[5]->GetCell(0)->clef, MVClefTreble);
    // The tenor clef of the last measure has no next bar to start with, and no bar is added to
    // show it.
    ASSERT_EQ(s->barCount, 7u);
    EXPECT_EQ(s->bars[6]->GetCell(0)->clef, MVClefTreble) << "tenor would give the last bar's C5s two ledger lines";
}

// A song's bar 2: the piano's upper stave turns to bass for its low notes
// after one high note; the bar is drawn in bass, never with the low notes
// on ledger lines far under a treble stave. Where both need as many, the
// change waits for the next bar.
TEST(MVMusicXMLAttributes, MidBarClefChoosesTheClefWithFewerLedgerLines)
{
    auto clef = [](const char* sign, int line) {
        return std::string("<attributes><clef><sign>") + sign + "</sign><line>" + std::to_string(line) +
               "</line></clef></attributes>";
    };
    const std::string quarterG4 = MusicXMLNote("G", 4, "quarter", 1);
    const std::string low = MusicXMLNote("C", 3, "quarter", 1) + MusicXMLNote("E", 3, "quarter", 1) +
                            MusicXMLNote("G", 2, "quarter", 1);
    const std::string rest = "<note><rest/><duration>2</duration><voice>1</voice><type>half</type></note>";
    // In measure 2 treble costs 4 for C3, 3 for E3 and 6 for G2, 13 in all, while bass costs 3 for
    // G4 and nothing for the others, so bass takes the whole bar. In measure 4 the rests cost
    // nothing under either clef. A tie does not move the change forward, so treble starts with
    // measure 5.
    auto s = ImportMeasures({kDivisions + clef("G", 2) + MusicXMLNote("C", 5, "whole", 4),
                             quarterG4 + clef("F", 4) + low, MusicXMLNote("C", 3, "whole", 4),
                             rest + clef("G", 2) + rest, MusicXMLNote("C", 5, "whole", 4)});
    ASSERT_EQ(s->barCount, 5u);
    EXPECT_EQ(s->bars[0]->GetCell(0)->clef, MVClefTreble);
    EXPECT_EQ(s->bars[1]->GetCell(0)->clef, MVClefBass)
        << "C3, E3 and G2 need 13 ledger lines in treble, G4 three in bass";
    EXPECT_EQ(s->bars[2]->GetCell(0)->clef, MVClefBass);
    EXPECT_EQ(s->bars[3]->GetCell(0)->clef, MVClefBass) << "rests need no ledger line: the change waits";
    EXPECT_EQ(s->bars[4]->GetCell(0)->clef, MVClefTreble);
    // The notes stay the pitches the file gives, only their place changes.
    const MVNote* c3 = s->bars[1]->GetCell(0)->voices[0].notes.GetHead();
    ASSERT_NE(c3, nullptr);
    ASSERT_NE(c3->next, nullptr);
    // Steps count the white keys, seven to an octave, with C3 at 4 * 7 = 28. The note was read
    // after the clef change, so this shows that redrawing the bar in bass did not move its pitch.
    EXPECT_EQ(static_cast<const MVNote*>(c3->next)->pitches[0]->step, 28u) << "C3";
}

// The same rule in a piano part: the lower stave's change after a backup,
// a change and its return within one bar (the bar takes the clef of the
// bar's notes with the fewer ledger lines among those it shows), and a
// change written after the bar's last note.
TEST(MVMusicXMLAttributes, MidBarClefsOfALowerStave)
{
    auto clef = [](const char* sign, int line) {
        return std::string("<attributes><clef number=\"2\"><sign>") + sign + "</sign><line>" +
               std::to_string(line) + "</line></clef></attributes>";
    };
    // Voice 5 on staff 2 is a usual way to write a piano's left hand. The clefs above carry number
    // 2 to reach the same stave.
    auto lower = [](const char* step, int octave, const char* type, int duration) {
        return MusicXMLNote(step, octave, type, duration, "<voice>5</voice><staff>2</staff>");
    };
    const std::string start = "<attributes><divisions>1</divisions><staves>2</staves><clef number=\"1\"><sign>G"
                              "</sign><line>2</line></clef></attributes>" + clef("G", 2);
    // The backup of 4 goes back over the whole note, so the notes of the lower stave start at the
    // beginning of the bar again. Without it they would follow after the upper stave's note.
    const std::string upper = MusicXMLNote("C", 5, "whole", 4, "<voice>1</voice><staff>1</staff>") +
                              "<backup><duration>4</duration></backup>";
    const std::string low = lower("C", 3, "quarter", 1) + lower("E", 3, "quarter", 1) + lower("G", 2, "quarter", 1);
    // The second case changes to bass and back. Treble needs 4 for C3 and 7 for E2, 11 in all,
    // bass needs 3 for each G4 and 1 for E2, 7 in all, so the bar is in bass, and the next one
    // takes the last clef written, treble. In the third case the clef follows a C5 that needs four
    // lines in bass and none in treble, so measure 1 stays in treble and measure 2 starts in bass.
    const struct {
        const char* what;
        std::vector<std::string> measures;
        MVClefType second, third;
    } cases[] = {
        {"after a backup", {start + upper + lower("C", 5, "whole", 4), upper + lower("G", 4, "quarter", 1) +
                            clef("F", 4) + low, upper + lower("C", 3, "whole", 4)},
         MVClefBass, MVClefBass},
        {"there and back", {start + upper + lower("C", 5, "whole", 4), upper + lower("G", 4, "quarter", 1) +
                            clef("F", 4) + lower("C", 3, "quarter", 1) + lower("E", 2, "quarter", 1) + clef("G", 2) +
                            lower("G", 4, "quarter", 1), upper + lower("C", 5, "whole", 4)},
         MVClefBass, MVClefTreble},
        {"after the last note", {start + upper + lower("C", 5, "whole", 4) + clef("F", 4),
                                 upper + lower("C", 3, "half", 2) + lower("E", 2, "half", 2),
                                 upper + lower("C", 3, "whole", 4)},
         MVClefBass, MVClefBass},
    };
    for (const auto& c : cases) {
        auto s = ImportMeasures(c.measures);
        ASSERT_TRUE(s && s->barCount == 3u) << c.what;
        EXPECT_EQ(s->bars[0]->GetCell(1)->clef, MVClefTreble) << c.what;
        EXPECT_EQ(s->bars[1]->GetCell(1)->clef, c.second) << c.what;
        EXPECT_EQ(s->bars[2]->GetCell(1)->clef, c.third) << c.what;
        // The upper stave must keep its clef: a change of the lower one is weighed and applied for
        // that stave alone.
        EXPECT_EQ(s->bars[1]->GetCell(0)->clef, MVClefTreble) << c.what;
    }
}

// 43c-MultiStaff-DifferentKeysAfterBackup: a key with a number belongs to its
// stave only.
TEST(MVMusicXMLAttributes, NumberedKeysSetTheirStaveOnly)
{
    // The key of stave 2 comes after a backup, when the notes of stave 1 have been read, and still
    // has to apply to the first bar. In the third measure the key without a number gives one flat,
    // 8, to both staves, and the key for stave 5 after it must not alter either, although stave 2
    // has no notes there.
    auto s = ImportMeasures({"<attributes><divisions>1</divisions><staves>2</staves><key number=\"1\"><fifths>0"
                             "</fifths></key><clef number=\"1\"><sign>G</sign><line>2</line></clef></attributes>" +
                                 kWhole + "<backup><duration>4</duration></backup><attributes><key number=\"2\">"
                                          "<fifths>2</fifths></key><clef number=\"2\"><sign>F</sign><line>4</line>"
                                          "</clef></attributes>" +
                                 MusicXMLNote("C", 3, "whole", 4, "<staff>2</staff>"),
                             kWhole + "<backup><duration>4</duration></backup>" +
                                 MusicXMLNote("C", 3, "whole", 4, "<staff>2</staff>"),
                             "<attributes><key><fifths>-1</fifths></key><key number=\"5\"><fifths>3</fifths></key>"
                             "</attributes>" +
                                 kWhole});
    ASSERT_EQ(s->staveCount, 2u);
    EXPECT_EQ(s->bars[0]->GetCell(0)->key, 0);
    EXPECT_EQ(s->bars[0]->GetCell(1)->key, 2);
    EXPECT_EQ(s->bars[1]->GetCell(0)->key, 0);
    EXPECT_EQ(s->bars[1]->GetCell(1)->key, 2) << "the stave keeps its key in the next bar";
    EXPECT_EQ(s->bars[2]->GetCell(0)->key, 8) << "a key without a number is every stave's";
    EXPECT_EQ(s->bars[2]->GetCell(1)->key, 8) << "a number past the staves is ignored";
}

// 72a-72c TransposingInstruments: "transpose" gives the staves the
// instrument's transposition, in the form playback sounds: the key's tonic
// up, then the octaves up or down (a Bb clarinet: an octave down, a Bb up).
TEST(MVMusicXMLAttributes, TransposeSetsTheStaveTransposition)
{
    // The key carries the pitch class and the octaves the rest: -2 semitones is a B flat up, 10,
    // less one octave, 12, and two flats are key 9. The tenor's -14 is 10 less 24, so two octaves.
    // An interval of no semitones counts as up. In the last row the diatonic 3 spells six
    // semitones as F sharp, key 6, where G flat would be 13. Without a diatonic value the
    // chromatic one is enough.
    const struct {
        const char* what;
        int diatonic, chromatic, octaveChange;
        int octaves;
        bool up;
        int key;
    } table[] = {
        {"clarinet in Bb", -1, -2, 0, 1, false, 9},
        {"horn in F", -4, -7, 0, 1, false, 8},
        {"alto sax in Eb", -5, -9, 0, 1, false, 10},
        {"tenor sax in Bb", -1, -2, -1, 2, false, 9},
        {"guitar", 0, 0, -1, 1, false, 0},
        {"piccolo", 0, 0, 1, 1, true, 0},
        {"trumpet in D", 1, 2, 0, 0, true, 2},
        {"clarinet in A", -2, -3, 0, 1, false, 3},
        {"untransposed", 0, 0, 0, 0, true, 0},
        {"no diatonic, Eb below", 0, -9, 0, 1, false, 10},
        {"3 octaves and an augmented fourth up (72b)", 3, 6, 3, 3, true, 6},
    };
    for (const auto& row : table) {
        // The results start out as values that no row expects, with the direction reversed, so a
        // result the function leaves unset fails the row.
        int octaves = -1, key = -1;
        bool up = !row.up;
        ASSERT_TRUE(MVMusicXMLTranspositionFromInterval(row.diatonic, row.chromatic, row.octaveChange, octaves, up,
                                                        key))
            << row.what;
        EXPECT_EQ(octaves, row.octaves) << row.what;
        EXPECT_EQ(up, row.up) << row.what;
        EXPECT_EQ(key, row.key) << row.what;
    }
    int octaves = 0, key = 0;
    bool up = true;
    // Intervals far out of range are refused with false, so a caller has to look at the return
    // value before it uses the results.
    EXPECT_FALSE(MVMusicXMLTranspositionFromInterval(0, 2000000000, 0, octaves, up, key));
    EXPECT_FALSE(MVMusicXMLTranspositionFromInterval(0, 0, -99, octaves, up, key));

    // The first transposition has no number and goes to both staves. The second replaces that of
    // stave 2: -7 with one octave more down is -19, an F up, 5, less two octaves, 24. Stave 1
    // keeps what it had.
    auto s = ImportMeasures({"<attributes><divisions>1</divisions><staves>2</staves><transpose><diatonic>-1"
                             "</diatonic><chromatic>-2</chromatic></transpose></attributes>" +
                                 kWhole,
                             "<attributes><transpose number=\"2\"><diatonic>-4</diatonic><chromatic>-7</chromatic>"
                             "<octave-change>-1</octave-change></transpose></attributes>" +
                                 kWhole});
    ASSERT_EQ(s->staveCount, 2u);
    EXPECT_EQ(s->staves[0]->transposeKey, 9);
    EXPECT_FALSE(s->staves[0]->bTransposeUp);
    EXPECT_EQ(s->staves[0]->transposeOctaves, 1);
    EXPECT_EQ(s->staves[1]->transposeKey, 8) << "a numbered transposition changes its stave";
    EXPECT_EQ(s->staves[1]->transposeOctaves, 2);
}

// The note list gives what playback sounds: a clarinet in Bb's written D5
// sounds C5; a C6 of the file under an 8va line is drawn as C5 and sounds
// C6 (04c, 33d, 72a).
TEST(MVMusicXMLAttributes, TransposedAndOctaveMarkedNotesSound)
{
    const std::string staff2 = "<staff>2</staff>";
    const auto shift = [&](const char* type) {
        // In MusicXML the type tells which way the written notes are moved from their sound, so an
        // 8va line, drawn an octave lower than it sounds, is "down". The staff element ties the
        // line to stave 2.
        return std::string("<direction><direction-type><octave-shift type=\"") + type +
               "\" size=\"8\"/></direction-type>" + staff2 + "</direction>";
    };
    auto s = ImportMeasures({"<attributes><divisions>1</divisions><staves>2</staves><transpose number=\"1\">"
                             "<diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>" +
                             MusicXMLNote("D", 5, "whole", 4, "<staff>1</staff>") +
                             "<backup><duration>4</duration></backup>" + shift("down") +
                             MusicXMLNote("C", 6, "whole", 4, staff2) + shift("stop")});
    ASSERT_EQ(s->staveCount, 2u);
    const MVNote* drawn = s->bars[0]->GetCell(1)->voices[0].notes.GetHead();
    ASSERT_NE(drawn, nullptr);
    // C5 is 6 * 7 = 42 in steps, an octave below the C6 in the file.
    EXPECT_EQ(drawn->pitches[0]->step, 35u + 7u) << "drawn as C5 under the line";
    // The fourth figure of a line is the sounding pitch. D5 is 74, and two semitones down give 72.
    // The second stave has no transposition and sounds its C6, 84, although it is drawn an octave
    // lower. The fifth figure is the length in quarters.
    EXPECT_EQ(mvtest::NoteListText(*s), "0 0 0.0000 72 4.0000\n0 1 0.0000 84 4.0000\n");
}

TEST(MVMusicXMLAttributes, TempoAndBreaks)
{
    // Tempi from 5 to 280 are taken, both ends included, and 96.5 gives 96. Numbers outside, such
    // as 4 and 300, give -1, which is no tempo, while a word gives 120.
    const struct {
        const char* tempo;
        int value;
    } table[] = {{"96.5", 96}, {"5", 5}, {"280", 280}, {"300", -1}, {"4", -1}, {"", -1}, {"fast", 120}};
    for (const auto& row : table)
        EXPECT_EQ(MVMusicXMLGetBPM(Parsed(std::string("<sound tempo=\"") + row.tempo + "\"/>").Root()), row.value)
            << row.tempo;
    // The tempo of the first bar becomes the score's as well. The 300 in the second measure is
    // refused, so that bar gets no tempo mark.
    auto s = ImportMeasures({kDivisions + "<sound tempo=\"96.5\"/>" + kWhole,
                             "<print new-system=\"no\" new-page=\"yes\"/><sound tempo=\"300\"/>" + kWhole,
                             "<print new-page=\"yes\"/>" + kWhole, "<print new-system=\"yes\"/>" + kWhole});
    EXPECT_EQ(s->bars[0]->tempo, 96u);
    EXPECT_EQ(s->tempo, 96u);
    EXPECT_TRUE(s->bars[0]->bTempoMark);
    EXPECT_FALSE(s->bars[1]->bTempoMark);
    // A new-system of "no" also holds back the page break asked for beside it. A page break alone
    // gives 3 and a system break alone gives 1.
    EXPECT_EQ(s->bars[1]->layoutBreak, 0);
    EXPECT_EQ(s->bars[2]->layoutBreak, 3);
    EXPECT_EQ(s->bars[3]->layoutBreak, 1);
}

} // namespace

// Measures the file leaves out of the count (a pickup, the second half of
// a bar split at a repeat) print no number of their own: the next bar goes
// on from the one before, as the file numbers them.
TEST(MVMusicXMLAttributes, ImplicitMeasuresAreNotCounted)
{
    // The first measure is one quarter long in all three cases, so a short bar alone does not make
    // a pickup: the first case still numbers it 1.
    const std::string quarter = "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                                "</time></attributes>" + MusicXMLNote("C", 5, "quarter", 1);
    // The listed indexes count from 0. An implicit bar takes the number of the bar before it, or 0
    // at the start, and the others go on by one: with bars 0 and 3 implicit the result is 0, 1, 2,
    // 2, 3. The numbers written in the file remain 1 to 5, so the expected ones come from counting
    // and not from those attributes.
    const struct {
        const char* name;
        std::vector<int> implicit;
        std::vector<int> numbers;
    } cases[] = {{"no pickup", {}, {1, 2, 3, 4, 5}},
                 {"a pickup", {0}, {0, 1, 2, 3, 4}},
                 {"a pickup and a split bar", {0, 3}, {0, 1, 2, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string part = MusicXMLPart({quarter, kWhole, kWhole, kWhole, kWhole});
        for (int b : c.implicit) {
            // This has to match the way MusicXMLPart writes a measure tag. If it is not found,
            // find gives npos and replace throws. The closing quote is part of the text so that 1
            // cannot match 10.
            const std::string at = "<measure number=\"" + std::to_string(b + 1) + "\"";
            part.replace(part.find(at), at.size(), at + " implicit=\"yes\"");
        }
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(part));
        ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
        const MVScore& s = *imported.score;
        // Has to stop the test when it fails, since the loop below uses one index for both the
        // bars and the expected numbers.
        ASSERT_EQ(s.barCount, c.numbers.size());
        for (uint32_t b = 0; b < s.barCount; ++b)
            EXPECT_EQ(s.bars[b]->measureNumber, c.numbers[b]) << "bar " << b;
    }
}
