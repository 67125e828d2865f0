// Placing note records: provisional positions and bar widths, chords on
// one stave and across the staves of a part, grace notes, tablature
// strings and the spacer rests of "forward".

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVNoteList.h"
#include "app/model/MVTuplet.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

const std::string kDivisions = "<attributes><divisions>1</divisions></attributes>";
const std::string kTwoStaves = "<attributes><divisions>1</divisions><staves>2</staves></attributes>";

std::unique_ptr<MVScore> Import(const std::vector<std::string>& measures)
{
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(measures)));
    EXPECT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    return std::move(imported.score);
}

std::vector<const MVNote*> Notes(const MVScore& s, uint32_t bar, uint32_t stave, uint32_t voice)
{
    std::vector<const MVNote*> out;
    for (const MVNote* n = s.bars[bar]->GetCell(stave)->voices[voice].notes.GetHead(); n;
         n = static_cast<const MVNote*>(n->next))
        out.push_back(n);
    return out;
}

// One bar of a part with the given staves, and the importer's placing
// called on it directly: the provisional positions before the spacing pass.
struct Placing {
    explicit Placing(unsigned staves = 1)
    {
        mvtest::LoadGlyphs();
        part = MVScore::CreatePart();
        score.AttachPart(part, kMVIndexNone);
        for (unsigned i = 0; i < staves; ++i)
            score.AttachStave(MVScore::CreateStave(MVStaffTypeStandard, 0), part, kMVIndexNone, nullptr, nullptr);
        bar = score.CreateBar(0.325f);
        score.AttachBars(&bar, 1, kMVIndexNone);
    }
    void Add(const std::string& text)
    {
        char error[260] = {};
        LXMLDocument document;
        LXMLLoaderTemplate<char> loader(text.c_str(), error, nullptr);
        document.LoadData(loader);
        const LXMLElement& element = *document.children.GetHead();
        if (!std::strcmp(element.name, "forward")) {
            importer.AddForward(score, *part, *bar, element);
            return;
        }
        if (!std::strcmp(element.name, "backup")) {
            importer.AddBackup(*part, *bar, element);
            return;
        }
        MVMusicXMLNote note;
        if (importer.LoadNote(element, note))
            importer.AddNote(score, *part, *bar, note);
    }

    MVScore score;
    MVPart* part = nullptr;
    MVBar* bar = nullptr;
    MVMusicXMLToScore importer{"", score};
};

TEST(MVMusicXMLNotePlacement, NotesFollowEachOtherByTheirValues)
{
    Placing placing;
    placing.Add(MusicXMLNote("C", 5, "quarter", 1));
    placing.Add(MusicXMLNote("D", 5, "quarter", 1));
    placing.Add("<note><rest/><duration>2</duration><type>half</type></note>");
    const MVScore* s = &placing.score;
    const auto notes = Notes(*s, 0, 0, 0);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NEAR(notes[0]->position, 0.65f, 1e-4);
    EXPECT_NEAR(notes[1]->position, 0.65f + 5.2f / 6 + 0.325f, 1e-3);
    EXPECT_TRUE(notes[2]->IsRest());
    EXPECT_GT(notes[2]->position, notes[1]->position);
    EXPECT_GE(s->bars[0]->bodyWidth, notes[2]->position + 0.65f - 1e-4);
}

TEST(MVMusicXMLNotePlacement, GraceNotesWaitForTheirNote)
{
    const std::string grace = "<note><grace slash=\"yes\"/><pitch><step>D</step><octave>5</octave></pitch><type>16th"
                              "</type></note><note><grace/><pitch><step>E</step><alter>-1</alter><octave>5</octave>"
                              "</pitch><type>eighth</type><accidental>flat</accidental></note>";
    Placing plain, placed;
    for (Placing* p : {&plain, &placed})
        p->Add(MusicXMLNote("C", 5, "quarter", 1));
    plain.Add(MusicXMLNote("C", 5, "quarter", 1));
    placed.Add("<note><grace slash=\"yes\"/><pitch><step>D</step><octave>5</octave></pitch><type>16th</type></note>");
    placed.Add("<note><grace/><pitch><step>D</step><octave>5</octave></pitch><type>eighth</type></note>");
    placed.Add(MusicXMLNote("C", 5, "quarter", 1));
    EXPECT_NEAR(Notes(placed.score, 0, 0, 0)[1]->position - Notes(plain.score, 0, 0, 0)[1]->position, 0.65f, 1e-4);

    auto graced =
        Import({kDivisions + MusicXMLNote("C", 5, "quarter", 1) + grace + MusicXMLNote("E", 5, "quarter", 1)});
    const auto b = Notes(*graced, 0, 0, 0);
    ASSERT_EQ(b.size(), 2u);
    LSizedArray<const MVGraceNote*> chain;
    MVGetGraceNotes(b[1], chain);
    ASSERT_EQ(chain.GetSize(), 2u);
    EXPECT_EQ(chain[0]->graceType, MVGraceAcciaccatura) << "in reading order, left to right";
    EXPECT_EQ(chain[0]->pitches[0]->step, 1u + 35 + 7);
    EXPECT_EQ(chain[1]->graceType, MVGraceAppoggiatura);
    EXPECT_EQ(chain[1]->noteType, MVNoteTypeEighth);
    // The grace note's flat ends with the bar: the E after it sounds E
    // natural because the file's alteration says so.
    EXPECT_EQ(MVComputePitchSemitone(chain[1]->pitches[0], 0), 75u);
    EXPECT_EQ(MVComputePitchSemitone(b[1]->pitches[0], 0), 76u);
}

TEST(MVMusicXMLNotePlacement, Chords)
{
    auto s = Import({kDivisions + MusicXMLNote("C", 5, "quarter", 1) +
                     MusicXMLNote("F", 5, "quarter", 1, "<chord/><accidental>sharp</accidental>", 1) +
                     "<note><rest/><duration>1</duration><type>quarter</type></note>" +
                     MusicXMLNote("A", 5, "quarter", 1, "<chord/>") + MusicXMLNote("D", 5, "quarter", 1) +
                     MusicXMLNote("G", 5, "quarter", 1, "<chord/>")});
    const auto notes = Notes(*s, 0, 0, 0);
    ASSERT_EQ(notes.size(), 3u) << "the chord note after the rest is dropped";
    ASSERT_EQ(notes[0]->pitches.GetCount(), 2u);
    Placing placing;
    placing.Add(MusicXMLNote("C", 5, "quarter", 1));
    placing.Add(MusicXMLNote("F", 5, "quarter", 1, "<chord/><accidental>sharp</accidental>", 1));
    EXPECT_NEAR(Notes(placing.score, 0, 0, 0)[0]->position, 0.65f + 0.325f, 1e-4) << "moved right for the sharp";
    EXPECT_EQ(notes[1]->pitches.GetCount(), 1u);
    ASSERT_EQ(notes[2]->pitches.GetCount(), 2u);
    EXPECT_EQ(mvtest::NoteListText(*s),
              "0 0 0.0000 72 1.0000\n0 0 0.0000 78 1.0000\n"
              "0 0 2.0000 74 1.0000\n0 0 2.0000 79 1.0000\n");
}

TEST(MVMusicXMLNotePlacement, ChordsAcrossTheStavesOfAPart)
{
    auto s = Import({kTwoStaves + MusicXMLNote("C", 5, "half", 2, "<staff>1</staff>") +
                         MusicXMLNote("C", 3, "half", 2, "<chord/><staff>2</staff>") +
                         MusicXMLNote("E", 3, "half", 2, "<chord/><staff>2</staff>") +
                         MusicXMLNote("D", 5, "half", 2, "<staff>1</staff>"),
                     // A forward on a staff the part does not have inserts nothing
                     // there; the reading still moves on, so a rest comes first.
                     "<forward><duration>1</duration><staff>3</staff></forward>" +
                         MusicXMLNote("G", 4, "whole", 4, "<staff>1</staff>")});
    ASSERT_EQ(s->staveCount, 2u);
    const auto upper = Notes(*s, 0, 0, 0);
    const auto lower = Notes(*s, 0, 1, 0);
    ASSERT_EQ(upper.size(), 2u);
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_FLOAT_EQ(lower[0]->position, upper[0]->position);
    EXPECT_EQ(lower[0]->pitches.GetCount(), 2u) << "the second chord note joins the first";
    ASSERT_EQ(Notes(*s, 1, 0, 0).size(), 2u);
    EXPECT_TRUE(Notes(*s, 1, 0, 0)[0]->IsRest());
    EXPECT_EQ(Notes(*s, 1, 1, 0).size(), 0u);
}

TEST(MVMusicXMLNotePlacement, ForwardKeepsTimeAndRoom)
{
    Placing spaced, plain;
    spaced.Add("<forward><duration>1</duration><voice>2</voice></forward>");
    for (Placing* p : {&spaced, &plain})
        p->Add(MusicXMLNote("E", 4, "quarter", 1, "<voice>2</voice>"));
    ASSERT_EQ(Notes(spaced.score, 0, 0, 1).size(), 2u);
    EXPECT_NEAR(Notes(spaced.score, 0, 0, 1)[1]->position - Notes(plain.score, 0, 0, 1)[0]->position, 5.2f / 6 + 0.325f,
                1e-3)
        << "one quarter's spacing";
    EXPECT_TRUE(Notes(spaced.score, 0, 0, 1)[0]->IsRest()) << "a rest up to the note's time";
    EXPECT_FALSE(Notes(plain.score, 0, 0, 1)[0]->IsRest());

    // A forward before a note gives the note its time with a rest; one
    // after the voice's last note adds nothing while another voice fills
    // the bar.
    auto imported = Import({kDivisions + MusicXMLNote("C", 5, "quarter", 1) + MusicXMLNote("D", 5, "quarter", 1) +
                            MusicXMLNote("E", 5, "half", 2) + "<backup><duration>4</duration></backup>" +
                            "<forward><duration>1</duration><voice>2</voice></forward>" +
                            MusicXMLNote("E", 4, "quarter", 1, "<voice>2</voice>") +
                            "<forward><duration>2</duration><voice>2</voice></forward>"});
    const auto upper = Notes(*imported, 0, 0, 0);
    const auto lower = Notes(*imported, 0, 0, 1);
    ASSERT_EQ(lower.size(), 2u) << "a rest before the note, none after it";
    EXPECT_TRUE(lower[0]->IsRest());
    EXPECT_EQ(lower[0]->noteType, MVNoteTypeQuarter);
    EXPECT_FALSE(lower[1]->IsRest());
    EXPECT_GT(lower[1]->position, upper[0]->position + 0.65f);
}

TEST(MVMusicXMLNotePlacement, TiesStemsAndMarks)
{
    auto s = Import({kDivisions +
                         MusicXMLNote("G", 4, "half", 2,
                                      "<stem>down</stem><notations><tied type=\"start\"/><articulations><staccato/>"
                                      "</articulations><ornaments><trill-mark/></ornaments><arpeggiate/></notations>") +
                         MusicXMLNote("G", 4, "half", 2, "<notations><tied type=\"stop\"/></notations>"),
                     MusicXMLNote("G", 4, "whole", 4)});
    const auto notes = Notes(*s, 0, 0, 0);
    ASSERT_EQ(notes.size(), 2u);
    const MVTie* tie = notes[0]->pitches[0]->Marks().tie;
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->to, notes[1]->pitches[0]);
    // G4 would stem up by itself: down is the file's.
    EXPECT_TRUE(notes[0]->bStemFixed);
    EXPECT_EQ(notes[0]->GetStemActualOrientation(), MVOrientationDown);
    EXPECT_EQ(notes[1]->GetStemActualOrientation(), MVOrientationUp);
    EXPECT_NE(notes[0]->GetArticulationMark(MVAccentStaccato), nullptr);
    EXPECT_EQ(notes[0]->ornament, MVOrnamentTrill);
    ASSERT_NE(notes[0]->Marks().arpeggio, nullptr);
    EXPECT_EQ(notes[0]->Marks().arpeggio->type, MVArpeggioNoArrow);
    EXPECT_EQ(mvtest::NoteListText(*s), "0 0 0.0000 67 4.0000\n0 0 4.0000 67 4.0000\n");
}

TEST(MVMusicXMLNotePlacement, TablatureStringsAndFrets)
{
    auto tab = [](int fret) {
        return Import({"<attributes><divisions>1</divisions><clef><sign>TAB</sign></clef><staff-details>"
                       "<staff-lines>6</staff-lines></staff-details></attributes>" +
                       MusicXMLNote("G", 4, "whole", 4,
                                    "<notations><technical><string>1</string><fret>" + std::to_string(fret) +
                                        "</fret></technical></notations>")});
    };
    auto agreeing = tab(3);
    const MVPitch* kept = Notes(*agreeing, 0, 0, 0)[0]->pitches[0];
    EXPECT_EQ(kept->tabPosition, 10) << "string 1 is the top line";
    EXPECT_EQ(MVComputePitchSemitone(kept, 0), 67u);
    auto respelled = tab(5);
    EXPECT_EQ(MVComputePitchSemitone(Notes(*respelled, 0, 0, 0)[0]->pitches[0], 0), 69u) << "fret 5 on E4 is A4";
}

// A pitched note with voice and staff, at divisions 2 per quarter.
std::string Voiced(const char* step, int octave, const char* type, int duration, int voice, int staff,
                   const std::string& extra = "")
{
    return MusicXMLNote(step, octave, type, duration,
                        "<voice>" + std::to_string(voice) + "</voice><staff>" + std::to_string(staff) + "</staff>" +
                            extra);
}

std::string Backup(int duration)
{
    return "<backup><duration>" + std::to_string(duration) + "</duration></backup>";
}

// Every note at the time the file gives it: the reading position of
// backup and forward, a voice that changes staff (the suite's 43d, 03b,
// 46e), as the note list shows it.
TEST(MVMusicXMLNotePlacement, NotesStandAtTheirTimeInTheBar)
{
    const std::string two = "<attributes><divisions>2</divisions><staves>2</staves>"
                            "<time><beats>4</beats><beat-type>4</beat-type></time>"
                            "<clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                            "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
    const std::string one = "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                            "</attributes>";
    const struct {
        const char* what;
        std::string measure;
        std::string list;
    } cases[] = {
        // Voice 2 moves between the staves: each note keeps its onset in
        // the voice's time on whichever stave it stands.
        {"staff change inside a voice",
         two + Voiced("A", 3, "eighth", 1, 2, 2) + Voiced("E", 4, "eighth", 1, 2, 1) + Voiced("A", 3, "eighth", 1, 2, 2) +
             Voiced("C", 5, "eighth", 1, 2, 1) + Voiced("C", 3, "half", 4, 2, 2),
         "0 0 0.5000 64 0.5000\n0 0 1.5000 72 0.5000\n0 1 0.0000 57 0.5000\n0 1 1.0000 57 0.5000\n"
         "0 1 2.0000 48 2.0000\n"},
        // Beside a whole-bar voice 1 on the upper stave (crossing hands).
        {"staff change beside another voice",
         two + Voiced("G", 4, "whole", 8, 1, 1) + Backup(8) + Voiced("C", 3, "quarter", 2, 5, 2) +
             Voiced("C", 4, "quarter", 2, 5, 1) + Voiced("D", 3, "half", 4, 5, 2),
         "0 0 0.0000 67 4.0000\n0 0 1.0000 60 1.0000\n0 1 0.0000 48 1.0000\n0 1 2.0000 50 2.0000\n"},
        // A second voice after a backup to mid-bar starts there.
        {"backup to mid-bar",
         one + Voiced("C", 5, "quarter", 2, 1, 1) + Voiced("D", 5, "quarter", 2, 1, 1) +
             Voiced("E", 5, "half", 4, 1, 1) + Backup(4) + Voiced("G", 4, "half", 4, 2, 1),
         "0 0 0.0000 72 1.0000\n0 0 1.0000 74 1.0000\n0 0 2.0000 67 2.0000\n0 0 2.0000 76 2.0000\n"},
        {"forward inside a voice",
         one + Voiced("C", 5, "quarter", 2, 1, 1) + "<forward><duration>2</duration></forward>" +
             Voiced("D", 5, "half", 4, 1, 1),
         "0 0 0.0000 72 1.0000\n0 0 2.0000 74 2.0000\n"},
        // Voices 1 and 5 fold onto the same voice: the second goes to a
        // free one instead of after the first's notes.
        {"voices that fold together",
         one + Voiced("C", 5, "whole", 8, 1, 1) + Backup(8) + Voiced("E", 4, "whole", 8, 5, 1),
         "0 0 0.0000 64 4.0000\n0 0 0.0000 72 4.0000\n"},
    };
    for (const auto& c : cases) {
        auto s = Import({c.measure, MusicXMLNote("B", 4, "whole", 8, "<staff>1</staff>")});
        std::string list = mvtest::NoteListText(*s);
        // The second bar's note shows the first bar kept its meter.
        EXPECT_NE(list.find("0 0 4.0000 71 4.0000\n"), std::string::npos) << c.what << "\n" << list;
        list.erase(list.find("0 0 4.0000 71 4.0000\n"), 21);
        EXPECT_EQ(list, c.list) << c.what;
        for (uint32_t stave = 0; stave < s->staveCount; ++stave)
            for (const MVVoice& voice : s->bars[0]->GetCell(stave)->voices)
                EXPECT_LE(s->GetTotalNoteTime(&voice), 256.0f + 0.5f) << c.what << ": no voice holds more than the bar";
    }
}

// The voice's elements in order: n a note, r a rest the file writes, i a
// rest kept only for its time, with the value (w h q 8) after it.
std::string VoiceShape(const MVScore& s, uint32_t bar, uint32_t stave, uint32_t voice)
{
    std::string out;
    for (const MVNote* n : Notes(s, bar, stave, voice)) {
        out += out.empty() ? "" : " ";
        out += !n->IsRest() ? 'n' : n->IsInvisibleRest() ? 'i' : 'r';
        const char* values[] = {"w", "h", "q", "8", "16", "32", "64"};
        out += n->noteType >= MVNoteTypeWhole && n->noteType <= MVNoteTypeSixtyFourth ? values[n->noteType] : "?";
    }
    return out;
}

// A "forward" with notes after it in its voice leaves a rest that keeps the
// time but is not printed; one after the voice's last note leaves nothing
// while another voice fills the bar, and keeps the bar's length hidden when
// none does. The file's own rests stay printed unless it says otherwise.
TEST(MVMusicXMLNotePlacement, ForwardGapsBecomeInvisibleRests)
{
    const std::string one = "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                            "</time></attributes>";
    const auto forward = [](int duration, int voice) {
        return "<forward><duration>" + std::to_string(duration) + "</duration><voice>" + std::to_string(voice) +
               "</voice><staff>1</staff></forward>";
    };
    const auto rest = [](int duration, const char* type, int voice, const char* attributes = "") {
        return std::string("<note") + attributes + "><rest/><duration>" + std::to_string(duration) +
               "</duration><voice>" + std::to_string(voice) + "</voice><type>" + type + "</type><staff>1</staff></note>";
    };
    const struct {
        const char* what;
        std::string measure;
        std::string voice1;
        std::string voice2;
        std::string list;
    } cases[] = {
        {"forward then notes",
         one + Voiced("C", 5, "quarter", 2, 1, 1) + forward(2, 1) + Voiced("D", 5, "half", 4, 1, 1), "nq iq nh", "",
         "0 0 0.0000 72 1.0000\n0 0 2.0000 74 2.0000\n"},
        {"forward at the end beside a full voice",
         one + Voiced("C", 5, "whole", 8, 1, 1) + Backup(8) + Voiced("E", 4, "quarter", 2, 2, 1) + forward(6, 2),
         "nw", "nq", "0 0 0.0000 64 1.0000\n0 0 0.0000 72 4.0000\n"},
        {"forward at the end of the only voice",
         one + Voiced("C", 5, "half", 4, 1, 1) + forward(4, 1), "nh ih", "", "0 0 0.0000 72 2.0000\n"},
        {"forwards across a backup in two voices",
         one + Voiced("C", 5, "whole", 8, 1, 1) + Backup(8) + forward(2, 2) + Voiced("E", 4, "quarter", 2, 2, 1) +
             forward(1, 2) + Voiced("F", 4, "eighth", 1, 2, 1) + Voiced("G", 4, "quarter", 2, 2, 1),
         "nw", "iq nq i8 n8 nq",
         "0 0 0.0000 72 4.0000\n0 0 1.0000 64 1.0000\n0 0 2.5000 65 0.5000\n0 0 3.0000 67 1.0000\n"},
        {"the file's own rests, one of them not printed",
         one + rest(2, "quarter", 1) + Voiced("C", 5, "quarter", 2, 1, 1) + rest(4, "half", 1, " print-object=\"no\""),
         "rq nq ih", "", "0 0 1.0000 72 1.0000\n"},
    };
    for (const auto& c : cases) {
        auto s = Import({c.measure, MusicXMLNote("B", 4, "whole", 8, "<staff>1</staff>")});
        EXPECT_EQ(VoiceShape(*s, 0, 0, 0), c.voice1) << c.what;
        EXPECT_EQ(VoiceShape(*s, 0, 0, 1), c.voice2) << c.what;
        std::string list = mvtest::NoteListText(*s);
        const std::string next = "0 0 4.0000 71 4.0000\n";
        ASSERT_NE(list.find(next), std::string::npos) << c.what << ": the bar keeps its meter\n" << list;
        list.erase(list.find(next), next.size());
        EXPECT_EQ(list, c.list) << c.what;
    }
}

// The rests that bring a voice to its note's time stand clear of the
// other voice's heads; five voices on one stave at once leave the fifth
// without a place, counted, and no voice holds more than its bar.
TEST(MVMusicXMLNotePlacement, VoicesBeyondTheFourOfAStave)
{
    Placing placing;
    placing.Add("<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration><type>whole</type>"
                "<voice>1</voice></note>");
    placing.Add("<backup><duration>4</duration></backup>");
    placing.Add("<note><pitch><step>E</step><octave>4</octave></pitch><duration>2</duration><type>half</type>"
                "<voice>2</voice></note>");
    // A forward then a note of voice 3: a half rest first, off the middle.
    placing.Add("<backup><duration>2</duration></backup>");
    placing.Add("<forward><duration>2</duration></forward>");
    placing.Add("<note><pitch><step>G</step><octave>4</octave></pitch><duration>2</duration><type>half</type>"
                "<voice>3</voice></note>");
    const auto third = Notes(placing.score, 0, 0, 2);
    ASSERT_EQ(third.size(), 2u);
    ASSERT_TRUE(third[0]->IsRest());
    EXPECT_EQ(third[0]->noteType, MVNoteTypeHalf);
    EXPECT_NE(third[0]->pitches[0]->staffPosition, 4u) << "moved off the middle line";
    for (int voice = 4; voice <= 6; ++voice) {
        placing.Add("<backup><duration>4</duration></backup>");
        placing.Add("<note><pitch><step>D</step><octave>4</octave></pitch><duration>4</duration><type>whole</type>"
                    "<voice>" + std::to_string(voice) + "</voice></note>");
    }
    EXPECT_EQ(placing.importer.unplacedNotes, 2u) << "voice 4 takes the last free voice; 5 and 6 find none free";
    for (const MVVoice& voice : placing.bar->GetCell(0)->voices)
        EXPECT_LE(placing.score.GetTotalNoteTime(&voice), 256.0f + 0.5f);

    // With a second stave the fifth voice goes to a voice of that one.
    Placing two(2);
    for (int voice = 1; voice <= 5; ++voice) {
        if (voice > 1)
            two.Add("<backup><duration>4</duration></backup>");
        two.Add("<note><pitch><step>D</step><octave>4</octave></pitch><duration>4</duration><type>whole</type>"
                "<voice>" + std::to_string(voice) + "</voice><staff>1</staff></note>");
    }
    EXPECT_EQ(two.importer.unplacedNotes, 0u);
    EXPECT_EQ(Notes(two.score, 0, 1, 0).size(), 1u) << "on the lower stave";
}

// Notes the import leaves out are told, not dropped silently: notes on a
// staff past the part's staves (24e) and notes that found no free voice.
TEST(MVMusicXMLNotePlacement, LeftOutNotesAreTold)
{
    const auto note = [](int voice, int staff, const std::string& extra = "") {
        return "<note>" + extra + "<pitch><step>D</step><octave>4</octave></pitch><duration>4</duration>"
               "<type>whole</type><voice>" + std::to_string(voice) + "</voice><staff>" + std::to_string(staff) +
               "</staff></note>";
    };
    const std::string back = "<backup><duration>4</duration></backup>";
    const std::string grace = "<note><grace/><pitch><step>E</step><octave>4</octave></pitch><type>eighth</type>"
                              "<voice>1</voice><staff>3</staff></note>";
    std::string fiveVoices;
    for (int voice = 1; voice <= 5; ++voice)
        fiveVoices += (voice > 1 ? back : "") + note(voice, 1);
    const struct {
        const char* what;
        std::vector<std::string> measures;
        const char* warning;
    } cases[] = {
        {"every note placed", {kTwoStaves + note(1, 1) + back + note(2, 2)}, ""},
        {"a note, its chord and a grace on staff 3 of two",
         {kTwoStaves + note(1, 1) + back + grace + note(2, 3) + note(2, 3, "<chord/>")},
         "Some notes were left out: 3 notes stand on a staff that the part does not declare. The first is in bar 1 of "
         "part \"P1\": a note on staff 3, which the part does not declare."},
        {"five voices at once on a single stave, the fifth with a chord",
         {kDivisions + fiveVoices + note(5, 1, "<chord/>")},
         "Some notes were left out: 2 notes or rests found no place (a staff holds four voices at a time). The first is "
         "in bar 1 of part \"P1\": a fifth voice sounding at once on its staff."},
        {"a step Q and an octave 12 among placed notes",
         {kDivisions + MusicXMLNote("C", 4, "quarter", 1) + MusicXMLNote("Q", 4, "quarter", 1) +
          MusicXMLNote("E", 4, "quarter", 1) + MusicXMLNote("F", 12, "quarter", 1)},
         "Some notes were left out: 2 notes have a pitch that names no note. The first is in bar 1 of part \"P1\": "
         "a note with the step \"Q\"."},
        {"a note with neither a pitch nor a rest, and a chord note likewise",
         {kDivisions + MusicXMLNote("C", 4, "quarter", 1) +
          "<note><duration>1</duration><type>quarter</type></note><note><chord/><duration>1</duration>"
          "<type>quarter</type></note>" + MusicXMLNote("E", 4, "half", 2)},
         "Some notes were left out: 2 notes have a pitch that names no note. The first is in bar 1 of part \"P1\": "
         "a note with neither a pitch nor a rest."},
        {"all three, the last a note without duration or type and a note longer than any bar",
         {kDivisions + fiveVoices, kDivisions + note(1, 2),
          kDivisions + "<note><pitch><step>C</step><octave>4</octave></pitch></note><note><pitch><step>C</step>"
                       "<octave>4</octave></pitch><duration>2000000000</duration><type>whole</type></note>"},
         "Some notes were left out: 1 note stands on a staff that the part does not declare; 1 note or rest found "
         "no place (a staff holds four voices at a time); 2 notes or rests have no usable length. The first is in bar 1 "
         "of part \"P1\": a fifth voice sounding at once on its staff."},
    };
    for (const auto& c : cases) {
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(c.measures)));
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what << ": " << imported.errorText;
        EXPECT_EQ(imported.warningText, c.warning) << c.what;
    }
    // The left-out notes keep their time: the notes after them stand where
    // the file puts them.
    auto s = Import({kDivisions + MusicXMLNote("C", 4, "quarter", 1) + MusicXMLNote("Q", 4, "quarter", 1) +
                     MusicXMLNote("E", 4, "half", 2),
                     kDivisions + MusicXMLNote("G", 4, "quarter", 1, "<staff>2</staff>") +
                         MusicXMLNote("A", 4, "half", 3, "<dot/>")});
    EXPECT_EQ(mvtest::NoteListText(*s), "0 0 0.0000 60 1.0000\n0 0 2.0000 64 2.0000\n0 0 5.0000 69 3.0000\n");
}

// A document holds one root element: an element or text beside it is left
// out with a warning, and the score is read; comments and instructions
// after it are part of a well-formed document.
TEST(MVMusicXMLNotePlacement, WhatStandsBesideTheRootIsToldAndLeftOut)
{
    const std::string doc = MusicXMLDocument(MusicXMLPart({kDivisions + MusicXMLNote("C", 4, "whole", 4)}));
    const struct {
        const char* what;
        std::string after;
        const char* warning;
    } cases[] = {
        {"a comment and an instruction", "<!-- end --><?app x?>\n", ""},
        {"an element", "<extra/>\n",
         "The document is not well-formed: <extra> stands beside its root element <score-partwise> and was left out."},
        {"a second score", "<score-partwise/>",
         "The document is not well-formed: <score-partwise> stands beside its root element <score-partwise> and was "
         "left out."},
        {"text", "trailing words",
         "The document is not well-formed: text stands beside its root element <score-partwise> and was left out."},
    };
    for (const auto& c : cases) {
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(doc + c.after);
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what << ": " << imported.errorText;
        EXPECT_EQ(imported.warningText, c.warning) << c.what;
        ASSERT_EQ(imported.score->barCount, 1u) << c.what;
    }
}

// Values the model has no one value for, and durations that disagree with
// the written type (the suite's 03a, 11d, 02b, 33e, 03d).
// Time from the durations where the written values do not give it: notes
// without a type in a tuplet's time, a voice that enters inside another's
// triplet, a tuplet after a lone 128th, nested tuplets whose inner notes give their ratio alone or the
// product of both. Every note at its time, the bar full, the next bar on
// its line.
TEST(MVMusicXMLNotePlacement, TimesComeFromTheDurations)
{
    const std::string d3 = "<attributes><divisions>3</divisions></attributes>";
    const std::string d9 = "<attributes><divisions>9</divisions></attributes>";
    const auto untyped = [](const char* step) {
        return std::string("<note><pitch><step>") + step + "</step><octave>4</octave></pitch><duration>1</duration>" +
            "</note>";
    };
    const auto ratio = [](int actual, int normal, const std::string& notations = "") {
        return "<time-modification><actual-notes>" + std::to_string(actual) + "</actual-notes><normal-notes>" +
            std::to_string(normal) + "</normal-notes></time-modification>" +
            (notations.empty() ? "" : "<notations>" + notations + "</notations>");
    };
    const auto nested = [&](int innerActual, int innerNormal) {
        return d9 + MusicXMLNote("C", 4, "quarter", 6, ratio(3, 2, "<tuplet type=\"start\" number=\"1\"/>")) +
            MusicXMLNote("D", 4, "eighth", 2, ratio(innerActual, innerNormal, "<tuplet type=\"start\" number=\"2\"/>")) +
            MusicXMLNote("E", 4, "eighth", 2, ratio(innerActual, innerNormal)) +
            MusicXMLNote("F", 4, "eighth", 2, ratio(innerActual, innerNormal, "<tuplet type=\"stop\" number=\"2\"/>")) +
            MusicXMLNote("G", 4, "quarter", 6, ratio(3, 2, "<tuplet type=\"stop\" number=\"1\"/>")) +
            MusicXMLNote("A", 4, "half", 18);
    };
    const std::string nestedList = "0 0 0.0000 60 0.6667\n0 0 0.6667 62 0.2222\n0 0 0.8889 64 0.2222\n"
                                   "0 0 1.1111 65 0.2222\n0 0 1.3333 67 0.6667\n0 0 2.0000 69 2.0000\n"
                                   "0 0 4.0000 72 1.0000\n";
    const struct {
        const char* what;
        std::string measure;
        int divisions;
        std::string list;
    } cases[] = {
        {"notes without a type, a third of a beat each",
         d3 + untyped("C") + untyped("D") + untyped("E") + untyped("F") + untyped("G") + untyped("A") +
             MusicXMLNote("B", 4, "half", 6),
         3,
         "0 0 0.0000 60 0.3333\n0 0 0.3333 62 0.3333\n0 0 0.6667 64 0.3333\n0 0 1.0000 65 0.3333\n"
         "0 0 1.3333 67 0.3333\n0 0 1.6667 69 0.3333\n0 0 2.0000 71 2.0000\n0 0 4.0000 72 1.0000\n"},
        {"a voice entering inside another's triplet",
         d3 + Voiced("G", 4, "eighth", 1, 1, 1, ratio(3, 2)) + Voiced("A", 4, "eighth", 1, 1, 1, ratio(3, 2)) +
             Voiced("B", 4, "eighth", 1, 1, 1, ratio(3, 2)) + Voiced("G", 4, "half", 9, 1, 1, "<dot/>") + Backup(12) +
             "<forward><duration>1</duration><voice>2</voice><staff>1</staff></forward>" +
             Voiced("C", 4, "eighth", 1, 2, 1, ratio(3, 2)) + Voiced("D", 4, "eighth", 1, 2, 1, ratio(3, 2)) +
             Voiced("E", 4, "half", 9, 2, 1, "<dot/>"),
         3,
         "0 0 0.0000 67 0.3333\n0 0 0.3333 60 0.3333\n0 0 0.3333 69 0.3333\n0 0 0.6667 62 0.3333\n"
         "0 0 0.6667 71 0.3333\n0 0 1.0000 64 3.0000\n0 0 1.0000 67 3.0000\n0 0 4.0000 72 1.0000\n"},
        // The lone 128th is a 64th that sounds half its time, a hidden
        // rest after it: the triplet after it starts on time.
        {"a triplet after a lone 128th in an under-full bar",
         "<attributes><divisions>96</divisions></attributes>" + MusicXMLNote("C", 4, "128th", 3) +
             MusicXMLNote("D", 4, "eighth", 32, ratio(3, 2)) + MusicXMLNote("E", 4, "eighth", 32, ratio(3, 2)) +
             MusicXMLNote("F", 4, "eighth", 32, ratio(3, 2)),
         96,
         "0 0 0.0000 60 0.0156\n0 0 0.0313 62 0.3333\n0 0 0.3646 64 0.3333\n0 0 0.6979 65 0.3333\n"
         "0 0 1.0313 72 1.0000\n"},
        {"nested tuplets, the inner notes with the product of both ratios", nested(9, 4), 9, nestedList},
        {"nested tuplets, the inner notes with their own ratio alone", nested(3, 2), 9, nestedList},
    };
    for (const auto& c : cases) {
        auto s = Import({c.measure, MusicXMLNote("C", 5, "quarter", c.divisions)});
        EXPECT_EQ(mvtest::NoteListText(*s), c.list) << c.what;
        ASSERT_GE(s->barCount, 2u);
        for (uint32_t v = 0; v < 4; ++v) {
            double time = 0;
            for (const MVNote* n : Notes(*s, 0, 0, v))
                time += MVComputeNoteDurationExact(n);
            EXPECT_LE(time, 4 * 64 * kMVFineTimePerUnit + 1.0) << c.what << ", voice " << v;
        }
    }
}

TEST(MVMusicXMLNotePlacement, ValuesFollowTheDuration)
{
    const auto time = [](int beats, int type) {
        return "<attributes><time><beats>" + std::to_string(beats) + "</beats><beat-type>" + std::to_string(type) +
            "</beat-type></time></attributes>";
    };
    const std::string d = "<attributes><divisions>4</divisions></attributes>";
    const struct {
        const char* what;
        std::vector<std::string> measures;
        std::string list;
    } cases[] = {
        {"breve", {d + time(8, 4) + MusicXMLNote("C", 5, "breve", 32), MusicXMLNote("D", 5, "quarter", 4)},
         "0 0 0.0000 72 8.0000\n0 0 8.0000 74 1.0000\n"},
        {"long as two tied breves",
         {d + time(16, 4) + MusicXMLNote("C", 5, "long", 64), MusicXMLNote("D", 5, "quarter", 4)},
         "0 0 0.0000 72 16.0000\n0 0 16.0000 74 1.0000\n"},
        // The written eighth stays; its whole-note duration moves the
        // reading on, and the voice rests up to the bar's end.
        {"type shorter than the duration",
         {d + MusicXMLNote("C", 5, "eighth", 16), MusicXMLNote("D", 5, "quarter", 4)},
         "0 0 0.0000 72 0.5000\n0 0 4.0000 74 1.0000\n"},
        {"whole-bar rests of any meter",
         {d + time(5, 16) + "<note><rest/><duration>5</duration></note>",
          time(31, 8) + "<note><rest measure=\"yes\"/><duration>62</duration></note>",
          time(4, 4) + MusicXMLNote("D", 5, "quarter", 4)},
         "0 0 16.7500 74 1.0000\n"},
        // A measure rest lasts its duration: a pickup of half a beat
        // stays that short (and a measure rest as long as its bar fills it).
        {"measure rest of a pickup",
         {"<attributes><divisions>2</divisions></attributes>" + time(3, 4) +
              "<note><rest measure=\"yes\"/><duration>1</duration></note>",
          MusicXMLNote("D", 5, "quarter", 2) + "<note><rest measure=\"yes\"/><duration>4</duration></note>",
          "<note><rest measure=\"yes\"/><duration>6</duration></note>", MusicXMLNote("E", 5, "quarter", 2)},
         "0 0 0.5000 74 1.0000\n0 0 6.5000 76 1.0000\n"},
    };
    for (const auto& c : cases) {
        auto s = Import(c.measures);
        EXPECT_EQ(mvtest::NoteListText(*s), c.list) << c.what;
    }
    // Two 128ths: 64ths in a tuplet that halves them, the next note on
    // its beat (divisions 32: a 128th is 1).
    auto s = Import({"<attributes><divisions>32</divisions></attributes>" + MusicXMLNote("C", 5, "128th", 1) +
                     MusicXMLNote("D", 5, "128th", 1) + MusicXMLNote("E", 5, "32nd", 4) +
                     MusicXMLNote("F", 5, "16th", 8) + MusicXMLNote("G", 5, "eighth", 16) +
                     MusicXMLNote("A", 5, "quarter", 32) + MusicXMLNote("B", 5, "half", 64)});
    EXPECT_EQ(mvtest::NoteListText(*s).substr(0, 63), "0 0 0.0000 72 0.0313\n0 0 0.0313 74 0.0313\n0 0 0.0625 76 0.1250\n");
    const auto notes = Notes(*s, 0, 0, 0);
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[0]->noteType, MVNoteTypeSixtyFourth);
    ASSERT_TRUE(notes[0]->tuplet);
    EXPECT_EQ(notes[0]->tuplet->actual, 2u);
    EXPECT_EQ(notes[0]->tuplet->normal, 1u);
    // A long is two breves tied.
    auto longs = Import({d + time(16, 4) + MusicXMLNote("C", 5, "long", 64)});
    const auto tied = Notes(*longs, 0, 0, 0);
    ASSERT_EQ(tied.size(), 2u);
    EXPECT_EQ(tied[0]->noteType, MVNoteTypeDoubleWhole);
    EXPECT_EQ(tied[1]->noteType, MVNoteTypeDoubleWhole);
    EXPECT_TRUE(tied[0]->pitches[0]->Marks().tie);
}

TEST(MVMusicXMLNotePlacement, SpacingFollowsTheDurations)
{
    auto even = Import({kDivisions + MusicXMLNote("C", 5, "quarter", 1) + MusicXMLNote("D", 5, "quarter", 1) +
                        MusicXMLNote("E", 5, "quarter", 1) + MusicXMLNote("F", 5, "quarter", 1)});
    const auto four = Notes(*even, 0, 0, 0);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_NEAR(four[0]->position, 0.65f, 1e-4);
    EXPECT_NEAR(four[2]->position - four[1]->position, four[1]->position - four[0]->position, 1e-4);
    EXPECT_NEAR(four[3]->position - four[2]->position, four[1]->position - four[0]->position, 1e-4);

    auto rest = Import({kDivisions + "<note><rest/><duration>4</duration><type>whole</type></note>"});
    const MVBar* bar = rest->bars[0];
    EXPECT_NEAR(Notes(*rest, 0, 0, 0)[0]->position, 0.5f * (bar->bodyWidth + bar->extraWidth - 0.4f), 0.05f)
        << "a whole-bar rest sits in the middle";

    // In 3/4 with a sixteenth the unit is the sixteenth: the half note
    // takes eight units, the sixteenths one each.
    auto fine = Import({"<attributes><divisions>4</divisions><time><beats>3</beats><beat-type>4</beat-type></time>"
                        "</attributes>" +
                        MusicXMLNote("C", 5, "half", 8) + MusicXMLNote("D", 5, "16th", 1) +
                        MusicXMLNote("E", 5, "16th", 1) + MusicXMLNote("F", 5, "eighth", 2)});
    const auto n = Notes(*fine, 0, 0, 0);
    ASSERT_EQ(n.size(), 4u);
    const float unit = (n[2]->position - n[1]->position) - 0.65f;
    EXPECT_NEAR((n[1]->position - n[0]->position) - 0.65f, 8 * unit, 1e-3);
}

} // namespace
