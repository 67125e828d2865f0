// Placing note records: provisional positions and bar widths, chords on
// one stave and across the staves of a part, grace notes, tablature
// strings and the spacer rests of "forward".

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVNoteList.h"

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
                                      "<stem>up</stem><notations><tied type=\"start\"/><articulations><staccato/>"
                                      "</articulations><ornaments><trill-mark/></ornaments><arpeggiate/></notations>") +
                         MusicXMLNote("G", 4, "half", 2, "<notations><tied type=\"stop\"/></notations>"),
                     MusicXMLNote("G", 4, "whole", 4)});
    const auto notes = Notes(*s, 0, 0, 0);
    ASSERT_EQ(notes.size(), 2u);
    const MVTie* tie = notes[0]->pitches[0]->Marks().tie;
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->to, notes[1]->pitches[0]);
    EXPECT_TRUE(notes[0]->bStemFixed);
    EXPECT_EQ(notes[0]->GetStemActualOrientation(), MVOrientationUp);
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
