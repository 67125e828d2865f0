// The passes after the parts are read: note spacing, the clearance rule
// that keeps marks off the notes, lyric lines, and the room a mark or a
// lyric line makes between staves and systems.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/model/MVNoteTime.h"
#include "app/model/MVPitch.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVLyricNodes.h"
#include "tests/support/MVLayoutAudit.h"
#include "tests/support/MVMusicXMLFixtures.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

std::string Attributes(int beats = 4, int divisions = 4, const char* more = "")
{
    return "<attributes><divisions>" + std::to_string(divisions) + "</divisions><key><fifths>0</fifths></key><time><beats>" +
           std::to_string(beats) + "</beats><beat-type>4</beat-type></time>" + more +
           "<clef><sign>G</sign><line>2</line></clef></attributes>";
}

std::string Note(const char* step, int octave, const char* type, int duration, const std::string& extra = "")
{
    return MusicXMLNote(step, octave, type, duration, extra);
}

std::string Lyric(int verse, const char* text, const char* syllabic = "single", const char* extend = nullptr)
{
    return "<lyric number=\"" + std::to_string(verse) + "\"><syllabic>" + syllabic + "</syllabic><text>" + text +
           "</text>" + (extend ? std::string("<extend type=\"") + extend + "\"/>" : "") + "</lyric>";
}

const MVCell& Cell(const MVScore& s, uint32_t bar, uint32_t stave = 0)
{
    return *s.bars[bar]->GetCell(stave);
}

std::vector<const MVNote*> Notes(const MVCell& cell, int voice = 0)
{
    std::vector<const MVNote*> out;
    for (const MVNote* n = cell.voices[voice].notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
        out.push_back(n);
    return out;
}

// The highest (above) or lowest (below) point the clearance rule allows
// over the notes of a cell between two bar positions, checked note by
// note: a mark at y is clear of every one.
void ExpectClear(const MVScore& s, const MVCell& cell, bool above, float y, float x1, float x2, const char* what)
{
    for (const MVVoice& voice : cell.voices)
        for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
            if (n->IsRest() || n->position < x1 || n->position > x2)
                continue;
            for (const MVPitch* p : n->pitches) {
                const float h = MVPitchStaveHeightFromPosition(p);
                if (above)
                    EXPECT_LE(y, h - 0.25f + 1e-4f) << what << " over the note at " << n->position;
                else
                    EXPECT_GE(y, h + 0.25f - 1e-4f) << what << " under the note at " << n->position;
            }
        }
}

class MVMusicXMLPassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.Made());
        home.UseOwnXdgFolders();
    }
    testsupport::ScratchHome home{"mvxmlpass-"};
};

TEST_F(MVMusicXMLPassesTest, NoteSpacingFollowsTheDurations)
{
    const std::string quarters =
        Note("C", 5, "quarter", 4) + Note("D", 5, "quarter", 4) + Note("E", 5, "quarter", 4) + Note("F", 5, "quarter", 4);
    const std::string mixed = Note("C", 5, "quarter", 4) + Note("D", 5, "quarter", 4) + Note("E", 5, "eighth", 2) +
                              Note("F", 5, "16th", 1) + Note("G", 5, "16th", 1);
    const std::string rest = "<note><rest/><duration>16</duration><type>whole</type></note>";
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(
        MusicXMLPart({Attributes() + quarters, rest, Attributes(3) + mixed})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;

    // Four quarters in 4/4: four even slots.
    const std::vector<const MVNote*> even = Notes(Cell(s, 0));
    ASSERT_EQ(even.size(), 4u);
    EXPECT_FLOAT_EQ(even[0]->position, 0.65f);
    const float step = even[1]->position - even[0]->position;
    EXPECT_GT(step, 0.65f);
    for (size_t i = 1; i + 1 < even.size(); ++i)
        EXPECT_NEAR(even[i + 1]->position - even[i]->position, step, 1e-4);

    // A lone whole rest stands at half the free width.
    const MVBar& restBar = *s.bars[1];
    EXPECT_NEAR(Notes(Cell(s, 1))[0]->position, 0.5f * (restBar.bodyWidth + restBar.extraWidth - 0.4f), 1e-3);

    // 3/4 with sixteenths: the room after each note beyond the fixed gap
    // grows with its length, counted in sixteenths.
    const std::vector<const MVNote*> notes = Notes(Cell(s, 2));
    ASSERT_EQ(notes.size(), 5u);
    const float perSixteenth = (notes[4]->position - notes[3]->position - 0.65f);
    ASSERT_GT(perSixteenth, 0.0f);
    EXPECT_NEAR(notes[1]->position - notes[0]->position - 0.65f, 4 * perSixteenth, 1e-3);
    EXPECT_NEAR(notes[3]->position - notes[2]->position - 0.65f, 2 * perSixteenth, 1e-3);
}

// Two staves of one part whose voice moves between them (the suite's
// 43d, written here): what is struck together shares a place, whatever
// the stave, and a later onset stands further right, so the chord at 1.5
// on the upper stave is not drawn after the lower stave's rest at 2.
TEST_F(MVMusicXMLPassesTest, NotesOnBothStavesStandAtTheirOnsets)
{
    auto note = [](const char* step, int octave, int staff, bool chord) {
        return std::string("<note>") + (chord ? "<chord/>" : "") + "<pitch><step>" + step + "</step><octave>" +
               std::to_string(octave) + "</octave></pitch><duration>1</duration><voice>2</voice><type>eighth</type>" +
               "<staff>" + std::to_string(staff) + "</staff></note>";
    };
    const std::string attributes = "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                                   "</time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                                   "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
    const std::string bar = attributes +
                            "<note><rest/><duration>8</duration><voice>1</voice><type>whole</type><staff>1</staff>"
                            "</note><backup><duration>8</duration></backup>" +
                            note("C", 3, 2, false) + note("E", 3, 2, true) + note("C", 4, 1, false) +
                            note("E", 4, 1, true) + note("C", 3, 2, false) + note("C", 4, 1, true) +
                            note("G", 3, 2, false) + note("C", 4, 1, true) + note("E", 4, 1, true) +
                            "<note><rest/><duration>4</duration><voice>2</voice><type>half</type><staff>2</staff>"
                            "</note>";
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({bar})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    ASSERT_EQ(s.staveCount, 2u);
    // Onset in eighths -> the places of the notes struck there.
    std::vector<std::vector<float>> at(8);
    for (unsigned stave = 0; stave < 2; ++stave)
        for (const MVVoice& voice : s.GetCell(0, stave)->voices) {
            const MVNote* head = voice.notes.GetHead();
            if (!head || (!head->next && head->IsRest() && head->noteType == MVNoteTypeWhole))
                continue;
            float time = 0;
            for (const MVNote* n = head; n; n = static_cast<const MVNote*>(n->next)) {
                const unsigned eighth = static_cast<unsigned>(std::lround(time / 32));
                if (eighth < at.size())
                    at[eighth].push_back(n->position);
                time += s.ComputeNoteDuration(n);
            }
        }
    float before = -1;
    for (unsigned e = 0; e < 5; ++e) {
        SCOPED_TRACE("eighth " + std::to_string(e));
        ASSERT_FALSE(at[e].empty());
        for (float x : at[e])
            EXPECT_NEAR(x, at[e][0], 1e-4) << "not at one place";
        EXPECT_GT(at[e][0], before);
        before = at[e][0];
    }
}

TEST_F(MVMusicXMLPassesTest, ClearanceRuleTakesTheStemSideOrTheHead)
{
    const std::string measure = Attributes() + Note("C", 6, "quarter", 4, "<stem>up</stem>") +
                                Note("C", 6, "quarter", 4, "<stem>down</stem>") + Note("C", 6, "quarter", 4) +
                                Note("G", 4, "quarter", 4, "<stem>down</stem>");
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    const std::vector<const MVNote*> n = Notes(Cell(s, 0));
    ASSERT_EQ(n.size(), 4u);
    // Heights from the top line, a stave being 1 high: C6 on the second
    // ledger line above is at -0.5 and G4 at 0.75. An unbeamed stem is 0.875
    // long, or reaches the middle line when that is further (1.0 down from
    // C6). The mark clears a stem end by 0.125 and a head by 0.25.
    for (size_t i = 0; i < n.size(); ++i)
        EXPECT_FLOAT_EQ(MVPitchStaveHeightFromPosition(n[i]->pitches[0]), i < 3 ? -0.5f : 0.75f) << "note " << i;
    EXPECT_EQ(n[2]->GetStemActualOrientation(), MVOrientationDown) << "the layout turns a high stem down";
    const struct {
        const char* what;
        const MVNote* note;
        int placement;
        float y;
        float expected;
    } cases[] = {
        {"above, stem up: past the stem", n[0], 0, 0.0f, -0.5f - 0.875f - 0.125f},
        {"above, stem down: over the head", n[1], 0, 0.0f, -0.5f - 0.25f},
        {"above, automatic stem: over the head", n[2], 0, 0.0f, -0.5f - 0.25f},
        {"below, automatic stem the layout turned down: past the stem", n[2], 1, 0.2f, -0.5f + 1.0f + 0.125f},
        {"below, stem down: past the stem", n[3], 1, 1.0f, 0.75f + 0.875f + 0.125f},
        {"below, stem up, far below the note: unchanged", n[0], 1, 1.0f, 1.0f},
        {"above, already higher: unchanged", n[1], 0, -5.0f, -5.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MVMusicXMLToScore::AdjustAttachmentPositionY(s, *c.note, c.placement, c.y), c.expected, 1e-4)
            << c.what << " (stem " << static_cast<int>(c.note->GetStemActualOrientation()) << ", length "
            << c.note->GetStemLength() << ")";
    // Over a range only the notes inside count.
    EXPECT_NEAR(MVMusicXMLToScore::AdjustAttachmentPositionY(s, Cell(s, 0), 0, 0.0f, n[1]->position, n[3]->position),
                -0.75f, 1e-4);
}

TEST_F(MVMusicXMLPassesTest, ImportedMarksClearTheNotes)
{
    const std::string below = "<direction placement=\"below\"><direction-type>";
    const std::string measure1 =
        Attributes() + "<direction><direction-type><dynamics><ff/></dynamics></direction-type></direction>" +
        Note("A", 6, "quarter", 4) + below + "<words>dim.</words></direction-type></direction>" +
        Note("C", 3, "quarter", 4) + below + "<wedge type=\"diminuendo\"/></direction-type></direction>" +
        Note("B", 3, "quarter", 4) + Note("A", 3, "quarter", 4) +
        "<direction><direction-type><wedge type=\"stop\"/></direction-type></direction>";
    const std::string measure2 = "<harmony><root><root-step>G</root-step></root><kind>major</kind></harmony>" +
                                 Note("E", 6, "half", 8) +
                                 "<direction><direction-type><octave-shift type=\"down\" size=\"8\"/></direction-type>"
                                 "</direction>" +
                                 Note("C", 7, "quarter", 4) + Note("D", 7, "quarter", 4) +
                                 "<direction><direction-type><octave-shift type=\"stop\" size=\"8\"/></direction-type>"
                                 "</direction>";
    const mvtest::MusicXMLImport imported =
        mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure1, measure2})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    const MVCell& first = Cell(s, 0);
    const MVCell& second = Cell(s, 1);
    ASSERT_NE(first.dynamics.GetHead(), nullptr);
    const MVDynamics& ff = *first.dynamics.GetHead();
    ExpectClear(s, first, true, ff.binding.y, ff.binding.note->GetBarPosition(), ff.binding.note->GetBarPosition(),
                "ff");
    ASSERT_NE(first.cellTexts.GetHead(), nullptr);
    const MVCellText& words = *first.cellTexts.GetHead();
    // Below, the text's baseline is its size under the clear line.
    ExpectClear(s, first, false, words.binding.y - words.font.size / s.staveHeight, words.binding.note->GetBarPosition(),
                words.binding.note->GetBarPosition(), "words");
    ASSERT_EQ(s.hairpins.GetCount(), 1u);
    const MVHairpin& hairpin = *s.hairpins[0];
    // The hairpin's middle line stands 0.35 under the clear line.
    ExpectClear(s, first, false, hairpin.GetStart()->binding.y - 0.35f, hairpin.GetStart()->binding.x,
                hairpin.GetEnd()->binding.x, "hairpin");
    ASSERT_NE(second.chords.GetHead(), nullptr);
    const MVChord& chord = *second.chords.GetHead();
    ExpectClear(s, second, true, chord.binding.y, chord.binding.x, chord.binding.x, "chord");
    ASSERT_EQ(s.octaveMarks.GetCount(), 1u);
    const MVOctaveMark& octave = *s.octaveMarks[0];
    ExpectClear(s, second, true, octave.GetStart()->binding.y, octave.GetStart()->binding.x, octave.GetEnd()->binding.x,
                "octave mark");
}

TEST_F(MVMusicXMLPassesTest, LyricVersesStackLineByLine)
{
    const std::string measure = Attributes() + Note("C", 5, "quarter", 4, Lyric(1, "Hal", "begin") + Lyric(2, "Sun")) +
                                Note("D", 5, "quarter", 4, Lyric(1, "le", "middle") + Lyric(2, "shine", "single", "start")) +
                                Note("E", 5, "quarter", 4, Lyric(1, "lu", "end")) +
                                Note("F", 5, "quarter", 4, Lyric(7, "lost") + Lyric(0, "none"));
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    const std::vector<const MVNote*> n = Notes(Cell(s, 0));
    ASSERT_EQ(n.size(), 4u);
    const auto lyric = [](const MVNote* note, unsigned char verse) -> const MVLyric* {
        for (const MVLyric* l = note->lyrics.GetHead(); l; l = l->next)
            if (l->verse == verse)
                return l;
        return nullptr;
    };
    const MVLyric* hal = lyric(n[0], 0);
    const MVLyric* sun = lyric(n[0], 1);
    ASSERT_TRUE(hal && sun);
    EXPECT_STREQ(hal->text.GetString(), "Hal");
    EXPECT_TRUE(hal->bHyphen);
    EXPECT_FALSE(sun->bHyphen);
    EXPECT_TRUE(lyric(n[1], 0)->bHyphen);
    EXPECT_FALSE(lyric(n[2], 0)->bHyphen);
    EXPECT_TRUE(lyric(n[1], 1)->bExtender);
    EXPECT_FALSE(lyric(n[0], 1)->bExtender);
    const float line = 2.8224f / s.staveHeight;
    EXPECT_NEAR(sun->binding.y - hal->binding.y, line, 1e-4) << "verse 2 one lyric line under verse 1";
    // One base for the whole line: every verse-1 syllable at one height,
    // under the stave and its notes.
    EXPECT_FLOAT_EQ(lyric(n[1], 0)->binding.y, hal->binding.y);
    EXPECT_FLOAT_EQ(lyric(n[2], 0)->binding.y, hal->binding.y);
    EXPECT_GE(hal->binding.y, 1.0f + line);
    // Centred under the note.
    EXPECT_LT(hal->binding.xOffset, 0.0f);
    EXPECT_FLOAT_EQ(hal->font.size, 2.8224f);
    // Verses outside the six the score keeps are not made.
    EXPECT_EQ(n[3]->lyrics.GetHead(), nullptr);
}

// Every hyphen between two syllables of a word is drawn whole, clear of
// both texts, however close the notes stand (the bar widens for it); a
// word broken at a system's end shows its hyphen there and none before
// the syllable that starts the next system.
TEST_F(MVMusicXMLPassesTest, HyphensKeptBetweenSyllablesAndNoneBeforeASystem)
{
    std::string crowded = Attributes();
    const char* words[][2] = {{"Veil", "chen"}, {"Ge", "lieb"}, {"Schmer", "zens"}, {"lieb", "te"}};
    for (const auto& w : words)
        crowded += Note("C", 5, "16th", 1, Lyric(1, w[0], "begin")) + Note("D", 5, "16th", 1, Lyric(1, w[1], "end"));
    crowded += Note("E", 5, "half", 8, Lyric(1, "Va", "begin"));
    const std::string next = "<print new-system=\"yes\"/>" + Note("F", 5, "whole", 16, Lyric(1, "ter", "end"));
    const mvtest::MusicXMLImport imported =
        mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({crowded, next})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    MVScore& s = *imported.score;
    ASSERT_EQ(s.bars[0]->system == s.bars[1]->system, false) << "the file's break";
    MVRootSceneNode root;
    s.UpdateScene(&root);
    std::vector<MVLyricNode*> nodes;
    std::vector<LSceneNode*> walk{&root};
    while (!walk.empty()) {
        LSceneNode* n = walk.back();
        walk.pop_back();
        for (LSceneNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) {
            walk.push_back(c);
            if (auto* lyric = dynamic_cast<MVLyricNode*>(MVSceneNode::From(c)))
                nodes.push_back(lyric);
        }
    }
    const float u = s.staveHeight;
    int hyphens = 0;
    for (MVLyricNode* node : nodes) {
        const float length = node->GetLineEnd().x - node->GetLineStart().x;
        if (node->GetTextBox().IsEmpty()) {
            EXPECT_LE(length, 0.0f) << "a line before the first syllable of a system";
            continue;
        }
        if (length <= 0)
            continue;
        ++hyphens;
        // Dashes of 0.125 from the line's start, one period apart.
        EXPECT_GE(length, 0.125f * u - 1e-3f) << "a whole dash";
        EXPECT_GT(node->GetLineStart().x, node->GetTextBox().right - 0.05f * u);
        // The syllable after it on the line: the nearest text to the right.
        float next = 1e30f;
        for (MVLyricNode* other : nodes)
            if (!other->GetTextBox().IsEmpty() && other->GetTextBox().left > node->GetTextBox().right - 0.01f &&
                std::fabs(other->GetTextBox().top - node->GetTextBox().top) < 0.01f * u)
                next = std::fmin(next, other->GetTextBox().left);
        if (next < 1e29f)
            EXPECT_LT(node->GetLineStart().x + 0.125f * u, next) << "the dash runs into the next syllable";
    }
    EXPECT_EQ(hyphens, 5) << "four words and \"Va\" at the system's end";
}

// A hairpin that starts at a note carrying a dynamic on its side is drawn
// after the dynamic, and one that ends before a dynamic stops short of it:
// it never runs through them (fp < f, as the demo scores write it). Its bar
// positions stay at the notes, so that the crescendo is timed from its
// first note to the note after its last; where the dynamic leaves no room
// beside it, it is drawn past the dynamic's ink instead.
TEST_F(MVMusicXMLPassesTest, HairpinsRunBetweenTheirDynamics)
{
    for (const char* placement : {"below", "above"}) {
        for (const bool roomy : {true, false}) {
            SCOPED_TRACE(std::string(placement) + (roomy ? ", room beside the dynamics" : ", no room"));
            const std::string side = std::string(" placement=\"") + placement + "\"";
            auto dynamic = [&](const char* mark) {
                return "<direction" + side + "><direction-type><dynamics default-y=\"-40\"><" + mark +
                       "/></dynamics></direction-type></direction>";
            };
            auto wedge = [&](const char* type) {
                return "<direction" + side + "><direction-type><wedge type=\"" + type +
                       "\" number=\"1\" default-y=\"-75\"/></direction-type></direction>";
            };
            const std::string measure =
                Attributes() + (roomy ? Note("C", 5, "half", 8) : "") + dynamic(roomy ? "fp" : "sfp") +
                wedge("crescendo") + Note("G", 4, roomy ? "eighth" : "16th", roomy ? 2 : 1) +
                (roomy ? Note("G", 4, "eighth", 2) : "") + wedge("stop") + dynamic("f") +
                Note("E", 5, roomy ? "quarter" : "half", roomy ? 4 : 8) +
                (roomy ? "" : Note("E", 5, "quarter", 4) + Note("E", 5, "eighth", 2) + Note("E", 5, "16th", 1));
            const mvtest::MusicXMLImport imported =
                mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure, Note("C", 5, "whole", 16)})));
            ASSERT_EQ(imported.result, LProcessResultDone);
            ASSERT_EQ(imported.score->hairpins.GetCount(), 1u);
            const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*imported.score);
            for (const mvtest::MVLayoutAuditFinding& f : report.findings)
                EXPECT_TRUE(f.kindA != "dynamic" || f.kindB != "hairpin") << f.Line();
            const MVHairpin* hairpin = imported.score->hairpins[0];
            const MVCell& cell = *imported.score->bars[0]->GetCell(0);
            std::vector<uint32_t> onsets{0};
            for (const MVNote* n = cell.voices[0].notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                onsets.push_back(onsets.back() + static_cast<uint32_t>(MVComputeNoteDuration(n)));
            ASSERT_GE(onsets.size(), 4u);
            EXPECT_EQ(MVGetTimePositionInCell(cell, hairpin->GetStart()->binding), onsets[roomy ? 1 : 0]);
            EXPECT_EQ(MVGetTimePositionInCell(cell, hairpin->GetEnd()->binding), onsets[roomy ? 3 : 1]);
        }
    }
}

// A dynamic set as its letters (sfpp) is cleared as a glyph is: at the
// hairpin's start note, and where the letters of a note before, in the bar
// or the bar before, reach over the hairpin's start. The hairpin stays
// beside them, on its note's time; on a bar's last note it runs on towards
// the bar line rather than leave the stave.
TEST_F(MVMusicXMLPassesTest, HairpinsClearLetterDynamics)
{
    const std::string sfpp =
        "<direction placement=\"below\"><direction-type><dynamics><sfpp/></dynamics></direction-type></direction>";
    auto wedge = [](const char* type) {
        return std::string("<direction placement=\"below\"><direction-type><wedge type=\"") + type +
               "\" number=\"1\"/></direction-type></direction>";
    };
    // Bars that fill the system, so that it is not spread wide.
    const std::string whole = Note("C", 5, "whole", 16);
    struct Case {
        const char* name;
        std::vector<std::string> measures;
        uint32_t bar;
        int startNote;
    };
    const Case cases[] = {
        {"at the start note",
         {Attributes() + sfpp + wedge("crescendo") + Note("G", 4, "half", 8) + Note("A", 4, "half", 8) +
              wedge("stop"),
          Note("C", 5, "whole", 16)},
         0,
         0},
        {"from the sixteenth before",
         {Attributes() + sfpp + Note("G", 4, "16th", 1) + wedge("crescendo") + Note("A", 4, "16th", 1) +
              Note("B", 4, "16th", 1) + wedge("stop") + Note("C", 5, "16th", 1) + Note("C", 5, "quarter", 4) +
              Note("C", 5, "half", 8),
          Note("C", 5, "whole", 16)},
         0,
         1},
        {"on the bar's last note",
         {Attributes() + Note("G", 4, "16th", 1) + Note("G", 4, "16th", 1) + Note("G", 4, "16th", 1) + sfpp +
              Note("G", 4, "16th", 1) + wedge("crescendo") +
              "<note><pitch><step>A</step><octave>4</octave></pitch><duration>12</duration><voice>1</voice>"
              "<type>half</type><dot/></note>" +
              wedge("stop"),
          whole, whole, whole, whole, whole, whole, whole, whole, whole, whole, whole, whole},
         0,
         4},
        {"from the bar before",
         {Attributes() + "<note><rest/><duration>12</duration><voice>1</voice><type>half</type><dot/></note>" +
              Note("G", 4, "eighth", 2) + Note("G", 4, "16th", 1) + sfpp + Note("G", 4, "16th", 1),
          wedge("crescendo") + Note("G", 4, "whole", 16) + wedge("stop"), whole, whole, whole, whole, whole, whole, whole, whole, whole, whole, whole, whole},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(c.measures)));
        ASSERT_EQ(imported.result, LProcessResultDone);
        ASSERT_EQ(imported.score->hairpins.GetCount(), 1u);
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*imported.score);
        for (const mvtest::MVLayoutAuditFinding& f : report.findings)
            EXPECT_TRUE(f.kindB != "hairpin") << f.Line();
        const MVHairpin* hairpin = imported.score->hairpins[0];
        const MVCell& cell = Cell(*imported.score, c.bar);
        const std::vector<const MVNote*> notes = Notes(cell);
        ASSERT_GT(notes.size(), static_cast<size_t>(c.startNote));
        uint32_t onset = 0;
        for (int i = 0; i < c.startNote; ++i)
            onset += static_cast<uint32_t>(MVComputeNoteDuration(notes[i]));
        EXPECT_EQ(MVGetTimePositionInCell(cell, hairpin->GetStart()->binding), onset);
        // Beside the letters, not moved under them.
        const MVCellText* text = nullptr;
        for (uint32_t b = 0; b <= c.bar && !text; ++b)
            text = Cell(*imported.score, b).cellTexts.GetHead();
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text->text.GetString(), "sfpp");
        const float height = MVMeasureStringFloat(text->text, text->font, true, true).height / imported.score->staveHeight;
        EXPECT_LT(hairpin->GetStart()->binding.y, text->binding.y + height);
        EXPECT_GT(hairpin->GetEnd()->binding.x + hairpin->GetEnd()->binding.xOffset,
                  hairpin->GetStart()->binding.x + hairpin->GetStart()->binding.xOffset + 0.3f);
    }
}

// A rest of the lower voice under the upper voice's chord moves down clear
// of its heads, one of the upper voice over a low chord moves up; a rest
// already clear, or alone in its bar, stays at the middle line.
TEST_F(MVMusicXMLPassesTest, RestsMoveClearOfTheOtherVoice)
{
    auto voice = [](int v, const std::string& notes) {
        std::string out = notes;
        size_t at = 0;
        const std::string tag = "<voice>" + std::to_string(v) + "</voice>";
        while ((at = out.find("</duration>", at)) != std::string::npos) {
            at += 11;
            out.insert(at, tag);
            at += tag.size();
        }
        return out;
    };
    const std::string rest = "<note><rest/><duration>4</duration><type>quarter</type></note>";
    auto chord = [](const char* a, int oa, const char* b, int ob) {
        return Note(a, oa, "quarter", 4) + "<note><chord/><pitch><step>" + b + "</step><octave>" +
               std::to_string(ob) + "</octave></pitch><duration>4</duration><type>quarter</type></note>";
    };
    const struct {
        const char* what;
        std::string upper, lower;
        int restVoice;
        int direction; // -1 down, +1 up, 0 stays
    } cases[] = {
        {"lower rest under a chord", chord("B", 4, "D", 5) + Note("C", 5, "half", 8) + Note("C", 5, "quarter", 4),
         rest + Note("G", 4, "half", 8) + Note("G", 4, "quarter", 4), 1, -1},
        {"upper rest over a chord", rest + Note("C", 5, "half", 8) + Note("C", 5, "quarter", 4),
         chord("G", 4, "B", 4) + Note("G", 4, "half", 8) + Note("G", 4, "quarter", 4), 0, 1},
        {"clear already", chord("A", 5, "C", 6) + Note("C", 5, "half", 8) + Note("C", 5, "quarter", 4),
         rest + Note("G", 4, "half", 8) + Note("G", 4, "quarter", 4), 1, 0},
    };
    for (const auto& c : cases) {
        const std::string measure =
            Attributes() + voice(1, c.upper) + "<backup><duration>16</duration></backup>" + voice(2, c.lower);
        const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        const MVNote* r = Cell(*imported.score, 0).voices[c.restVoice].notes.GetHead();
        ASSERT_TRUE(r && r->IsRest()) << c.what;
        const int32_t position = r->pitches[0]->staffPosition;
        if (c.direction < 0)
            EXPECT_LT(position, 4) << c.what;
        else if (c.direction > 0)
            EXPECT_GT(position, 4) << c.what;
        else
            EXPECT_EQ(position, 4) << c.what;
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*imported.score);
        for (const mvtest::MVLayoutAuditFinding& f : report.findings)
            EXPECT_NE(f.kindA, "rest") << c.what << ": " << f.Line();
    }
}

// Syllables joined by an elision keep the hyphen of the last; a held
// syllable's line reaches over the notes that carry only its extender, up
// to the one that ends it; lines of one number and other names (the
// suite's 06g) and numbers written as names each take their own verse.
TEST_F(MVMusicXMLPassesTest, LyricSyllablesExtendersAndLines)
{
    const auto lyric = [](const char* attributes, const std::string& body) {
        return std::string("<lyric ") + attributes + ">" + body + "</lyric>";
    };
    const std::string measure =
        Attributes() +
        Note("C", 5, "quarter", 4,
             lyric("number=\"1\"", "<syllabic>end</syllabic><text>der</text><elision/><syllabic>begin</syllabic>"
                                    "<text>sch\xc3\xb6</text>") +
                 lyric("number=\"1\" name=\"Chorus\"", "<syllabic>single</syllabic><text>Ah</text><extend/>") +
                 lyric("number=\"part1verse3\"", "<syllabic>single</syllabic><text>three</text>")) +
        Note("D", 5, "quarter", 4,
             lyric("number=\"1\"", "<syllabic>end</syllabic><text>nen</text>") +
                 lyric("number=\"1\" name=\"Chorus\"", "<extend type=\"continue\"/>")) +
        Note("E", 5, "quarter", 4, lyric("number=\"1\" name=\"Chorus\"", "<extend type=\"stop\"/>")) +
        Note("F", 5, "quarter", 4, lyric("number=\"1\" name=\"Chorus\"", "<syllabic>single</syllabic><text>la</text>"));
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    const std::vector<const MVNote*> n = Notes(Cell(s, 0));
    ASSERT_EQ(n.size(), 4u);
    const auto verse = [](const MVNote* note, unsigned char v) -> const MVLyric* {
        for (const MVLyric* l = note->lyrics.GetHead(); l; l = l->next)
            if (l->verse == v)
                return l;
        return nullptr;
    };
    const MVLyric* elided = verse(n[0], 0);
    ASSERT_TRUE(elided);
    EXPECT_STREQ(elided->text.GetString(), "der sch\xc3\xb6");
    EXPECT_TRUE(elided->bHyphen) << "the hyphen after the last syllable of the elision";
    ASSERT_FALSE(elided->segments.IsEmpty());
    EXPECT_EQ(elided->segments[elided->segments.GetCount() - 1].binding.note, n[1]) << "the hyphen reaches nen";
    // The chorus of number 1 on a line of its own, the same on every note.
    const MVLyric* held = verse(n[0], 1);
    ASSERT_TRUE(held);
    EXPECT_STREQ(held->text.GetString(), "Ah");
    ASSERT_TRUE(verse(n[3], 1));
    EXPECT_STREQ(verse(n[3], 1)->text.GetString(), "la");
    EXPECT_EQ(verse(n[3], 0), nullptr);
    ASSERT_TRUE(verse(n[1], 1) && verse(n[2], 1));
    EXPECT_TRUE(verse(n[2], 1)->bExtender) << "the extender's end carries the line";
    ASSERT_FALSE(held->segments.IsEmpty());
    EXPECT_NEAR(held->segments[held->segments.GetCount() - 1].binding.x, n[2]->position + 0.325f, 1e-4)
        << "the line ends past E, where the file ends it";
    // "part1verse3" is verse 3.
    ASSERT_TRUE(verse(n[0], 2));
    EXPECT_STREQ(verse(n[0], 2)->text.GetString(), "three");
}

// 31a-Directions: lyrics of a line go under the pedal signs and octave
// lines below the stave, not through them.
TEST_F(MVMusicXMLPassesTest, LyricsGoUnderMarksBelowTheStave)
{
    const auto direction = [](const char* type) {
        return std::string("<direction placement=\"below\"><direction-type>") + type + "</direction-type></direction>";
    };
    const std::string measures[] = {
        Attributes() + direction("<pedal type=\"start\"/>") + Note("C", 5, "quarter", 4, Lyric(1, "ped")) +
            Note("D", 5, "quarter", 4, Lyric(1, "al")) + direction("<pedal type=\"stop\"/>") +
            Note("E", 5, "quarter", 4, Lyric(1, "mark")) + Note("F", 5, "quarter", 4),
        direction("<octave-shift type=\"up\" size=\"8\"/>") + Note("C", 5, "quarter", 4, Lyric(1, "oct")) +
            Note("D", 5, "quarter", 4) + Note("E", 5, "quarter", 4) + Note("F", 5, "quarter", 4) +
            direction("<octave-shift type=\"stop\" size=\"8\"/>"),
    };
    const mvtest::MusicXMLImport imported =
        mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measures[0], measures[1]})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    ASSERT_EQ(s.pedalLines.GetCount(), 1u);
    ASSERT_EQ(s.octaveMarks.GetCount(), 1u);
    const float pedal = s.pedalLines[0]->GetStart()->binding.y;
    const float octave = s.octaveMarks[0]->GetStart()->binding.y;
    ASSERT_GT(pedal, 1.0f);
    ASSERT_GE(octave, 1.0f);
    const float line = 2.8224f / s.staveHeight;
    const MVLyric* first = Notes(Cell(s, 0))[0]->lyrics.GetHead();
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->binding.y, pedal + line - 1e-4f) << "a whole lyric line under the pedal sign";
    EXPECT_GE(first->binding.y, octave + line - 1e-4f) << "and under the 8vb line of the same system";
}

// A slur under low notes hangs where the lyric line would be: the line
// goes under it.
TEST_F(MVMusicXMLPassesTest, LyricsGoUnderTheSlursBelowTheStave)
{
    const auto slur = [](const char* type) {
        return std::string("<notations><slur type=\"") + type + "\" number=\"1\" placement=\"below\"/></notations>";
    };
    const std::string measures[] = {
        Attributes() + Note("E", 4, "quarter", 4, slur("start") + Lyric(1, "la")) +
            Note("F", 4, "quarter", 4, Lyric(1, "la")) + Note("G", 4, "quarter", 4, Lyric(1, "la")) +
            Note("A", 4, "quarter", 4, slur("stop") + Lyric(1, "la")),
        Note("C", 4, "quarter", 4, slur("start") + Lyric(1, "la")) + Note("D", 4, "quarter", 4, Lyric(1, "la")) +
            Note("E", 4, "quarter", 4, Lyric(1, "la")) + Note("F", 4, "quarter", 4, slur("stop") + Lyric(1, "la")),
    };
    const mvtest::MusicXMLImport imported =
        mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measures[0], measures[1]})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    ASSERT_EQ(imported.score->slurs.GetCount(), 2u);
    const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*imported.score);
    for (const mvtest::MVLayoutAuditFinding& f : report.findings)
        ADD_FAILURE() << f.Key();
}

// The top of the first stave of a system and the bottom of its last, in
// page millimetres.
float StaveTop(const MVScore& s, const MVSystem& system, uint32_t stave)
{
    return Cell(s, system.firstBar, stave).pageY;
}

TEST_F(MVMusicXMLPassesTest, LowLyricsMoveTheNextSystemDown)
{
    // Low notes with six verses in every bar, high notes in every bar: the
    // lyrics of one system reach into the notes of the next.
    std::vector<std::string> measures;
    std::string verses;
    for (int v = 1; v <= 6; ++v)
        verses += Lyric(v, "la");
    for (int i = 0; i < 24; ++i)
        measures.push_back((i == 0 ? Attributes() : std::string()) + Note("C", 3, "half", 8, verses) +
                           Note("C", 7, "half", 8, "<stem>up</stem>"));
    std::vector<std::string> plainMeasures;
    for (int i = 0; i < 24; ++i)
        plainMeasures.push_back((i == 0 ? Attributes() : std::string()) + Note("C", 3, "half", 8) +
                                Note("C", 7, "half", 8, "<stem>up</stem>"));
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(measures)));
    const mvtest::MusicXMLImport plain = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(plainMeasures)));
    ASSERT_EQ(imported.result, LProcessResultDone);
    ASSERT_EQ(plain.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    ASSERT_GE(s.systemCount, 2u);
    const MVSystem& one = *s.systems[0];
    const MVSystem& two = *s.systems[1];
    ASSERT_EQ(one.page, two.page);
    EXPECT_GT(two.extraSpacingMM[0], 0.0f);
    EXPECT_FLOAT_EQ(plain.score->systems[1]->extraSpacingMM[0], 0.0f);
    // The lowest lyric of the first system now clears the highest point
    // of the second.
    float lowest = 0;
    for (uint32_t b = one.firstBar; b < one.firstBar + one.barCount; ++b)
        for (const MVNote* n : Notes(Cell(s, b)))
            for (const MVLyric* l = n->lyrics.GetHead(); l; l = l->next)
                lowest = std::fmax(lowest, l->binding.y);
    float highest = 0;
    for (uint32_t b = two.firstBar; b < two.firstBar + two.barCount; ++b)
        highest = std::fmin(highest, MVMusicXMLToScore::AdjustAttachmentPositionY(s, Cell(s, b), 0, 0.0f, -1e9f, 1e9f));
    EXPECT_LE(lowest * s.staveHeight + StaveTop(s, one, 0), highest * s.staveHeight + StaveTop(s, two, 0) + 1e-3f);
    EXPECT_GT(StaveTop(s, two, 0) - StaveTop(s, one, 0),
              StaveTop(*plain.score, *plain.score->systems[1], 0) - StaveTop(*plain.score, *plain.score->systems[0], 0));
}

TEST_F(MVMusicXMLPassesTest, HairpinUnderTheUpperStaveMakesRoomAboveTheLower)
{
    const std::string attributes = "<attributes><divisions>4</divisions><staves>2</staves><time><beats>4</beats>"
                                   "<beat-type>4</beat-type></time><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                                   "<clef number=\"2\"><sign>G</sign><line>2</line></clef></attributes>";
    const std::string upper = "<staff>1</staff>";
    const std::string lower = "<staff>2</staff>";
    const std::string measure =
        attributes + "<direction placement=\"below\"><direction-type><wedge type=\"crescendo\"/></direction-type></direction>" +
        Note("C", 4, "half", 8, "<stem>down</stem>" + upper) + Note("D", 4, "half", 8, "<stem>down</stem>" + upper) +
        "<direction><direction-type><wedge type=\"stop\"/></direction-type></direction>" +
        "<backup><duration>16</duration></backup>" + Note("C", 7, "whole", 16, "<stem>up</stem>" + lower);
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    ASSERT_EQ(s.hairpins.GetCount(), 1u);
    ASSERT_GE(s.systemCount, 1u);
    const MVSystem& system = *s.systems[0];
    ASSERT_GE(system.perStaveCount, 2u);
    EXPECT_GT(system.extraSpacingMM[1], 0.0f);
    // After the room was made, the hairpin's lower edge no longer reaches
    // the lower stave's highest note: the head of the stemless whole C7,
    // over the fifth ledger line above (-1.375), with its 0.25 of room.
    const MVHairpin& hairpin = *s.hairpins[0];
    const std::vector<const MVNote*> low = Notes(Cell(s, 0, 1));
    ASSERT_EQ(low.size(), 1u);
    ASSERT_FLOAT_EQ(MVPitchStaveHeightFromPosition(low[0]->pitches[0]), -1.375f);
    const float edge = (hairpin.GetStart()->binding.y + 0.5f * 0.35f) * s.staveHeight + Cell(s, 0, 0).pageY;
    const float top = (-1.375f - 0.25f) * s.staveHeight + Cell(s, 0, 1).pageY;
    EXPECT_LE(edge, top + 1e-3f);
}

// A triplet's bracket, or a slur rising over high notes of the lower stave
// of a piano part, under low notes of the upper stave whose stems go down:
// the staves move apart until the stems clear them.
TEST_F(MVMusicXMLPassesTest, MarksOverTheLowerStaveMakeRoomUnderTheUpper)
{
    const std::string attributes = "<attributes><divisions>6</divisions><staves>2</staves><time><beats>2</beats>"
                                   "<beat-type>4</beat-type></time><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                                   "<clef number=\"2\"><sign>G</sign><line>2</line></clef></attributes>";
    auto upper = [](const char* step, int octave) {
        return Note(step, octave, "quarter", 6, "<voice>1</voice><stem>down</stem><staff>1</staff>");
    };
    auto triplet = [](const char* step, const char* type) {
        return Note(step, 6, "eighth", 2,
                    std::string("<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                                "</time-modification><voice>5</voice><stem>up</stem><staff>2</staff>") +
                        (*type ? std::string("<notations><tuplet type=\"") + type + "\" bracket=\"yes\"/></notations>"
                               : std::string()));
    };
    auto slurred = [](const char* step, const char* slur) {
        return Note(step, 6, "eighth", 3,
                    "<voice>5</voice><staff>2</staff>" +
                        (*slur ? std::string("<notations><slur type=\"") + slur + "\"/></notations>" : std::string()));
    };
    const std::string backup = "<backup><duration>12</duration></backup>";
    const struct {
        const char* what;
        std::string measure;
    } cases[] = {
        {"a triplet", upper("C", 4) + upper("D", 4) + backup + triplet("C", "start") + triplet("D", "") +
                          triplet("E", "stop") + Note("C", 6, "quarter", 6, "<voice>5</voice><stem>up</stem><staff>2</staff>")},
        {"a slur", upper("A", 3) + upper("A", 3) + backup + slurred("C", "start") + slurred("E", "") +
                       slurred("F", "") + slurred("D", "stop")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const mvtest::MusicXMLImport imported =
            mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({attributes + c.measure})));
        ASSERT_EQ(imported.result, LProcessResultDone);
        MVScore& s = *imported.score;
        ASSERT_GE(s.systemCount, 1u);
        ASSERT_GE(s.systems[0]->perStaveCount, 2u);
        EXPECT_GT(s.systems[0]->extraSpacingMM[1], 0.0f);
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(s);
        EXPECT_EQ(report.Count(mvtest::MVLayoutAuditFinding::kOverlap), 0u) << report.Text();
    }
}

TEST_F(MVMusicXMLPassesTest, OneFileGivesItsSlursLyricsAndDynamics)
{
    const std::string measure1 =
        Attributes() + "<direction placement=\"below\"><direction-type><dynamics><p/></dynamics></direction-type></direction>" +
        Note("C", 5, "quarter", 4, "<notations><slur type=\"start\" number=\"1\"/></notations>" + Lyric(1, "Ky", "begin")) +
        Note("D", 5, "quarter", 4, Lyric(1, "ri", "middle")) +
        Note("E", 5, "quarter", 4, "<notations><slur type=\"stop\" number=\"1\"/></notations>" + Lyric(1, "e", "end")) +
        Note("F", 5, "quarter", 4, "<notations><dynamics><sfz/></dynamics></notations>" + Lyric(1, "e")) ;
    const std::string measure2 =
        "<direction><direction-type><dynamics><f/></dynamics></direction-type></direction>" +
        Note("G", 5, "half", 8, "<notations><slur type=\"start\" number=\"2\"/></notations>" + Lyric(1, "lei", "begin") +
                                    Lyric(2, "Chri")) +
        Note("A", 5, "half", 8, "<notations><slur type=\"stop\" number=\"2\"/></notations>" + Lyric(1, "son", "end") +
                                    Lyric(2, "ste"));
    const mvtest::MusicXMLImport imported =
        mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure1, measure2})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    std::string table;
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (const MVNote* n : Notes(Cell(s, b))) {
            table += std::to_string(b) + ":";
            table += "CDEFGAB"[n->pitches[0]->step % 7];
            for (const MVSlur* slur : n->Marks().slurs)
                table += slur->start == n ? " (" : " )";
            for (const MVLyric* l = n->lyrics.GetHead(); l; l = l->next)
                table += std::string(" ") + std::to_string(l->verse + 1) + "=" + l->text.GetString() +
                         (l->bHyphen ? "-" : "");
            for (const MVDynamics* d = Cell(s, b).dynamics.GetHead(); d; d = static_cast<const MVDynamics*>(d->next))
                if (d->binding.note == n)
                    table += std::string(" ") + MVGetDynamicName(d->type) + (d->binding.y > 1.0f ? "_" : "^");
            table += "\n";
        }
    EXPECT_EQ(table, "0:C ( 1=Ky- Piano_\n"
                     "0:D 1=ri-\n"
                     "0:E ) 1=e\n"
                     "0:F 1=e Sforzando_\n"
                     "1:G ( 1=lei- 2=Chri Forte^\n"
                     "1:A ) 1=son 2=ste\n");
}

} // namespace

namespace {

std::string Words(const char* text, const char* placement, const char* attributes = "")
{
    return std::string("<direction placement=\"") + placement + "\"><direction-type><words" + attributes + ">" +
           text + "</words></direction-type></direction>";
}

std::string Dynamic(const char* type, const char* placement)
{
    return std::string("<direction placement=\"") + placement + "\"><direction-type><dynamics><" + type +
           "/></dynamics></direction-type></direction>";
}

std::string SlurNote(const char* step, int octave, const char* type, int duration, const char* slur)
{
    return Note(step, octave, type, duration,
                std::string("<voice>1</voice><notations><slur type=\"") + slur + "\" number=\"1\"/></notations>");
}

} // namespace

// Marks the clearance rule places from their own note alone: a direction
// text that runs over the high notes after it (in its bar or, past the bar
// line, in the next, under its slur there too), dynamics under a slur,
// words below a note that carries a lyric, chord symbols of a lower stave
// under the stave above. The pass after them moves each out on its own side
// until the audit finds no ink of it on the notes, stems, slurs, lyrics or
// other marks.
TEST(MVMusicXMLPasses, MarksMoveOutUntilTheyMeetNoInk)
{
    const std::string whole = Note("E", 4, "whole", 16);
    const struct {
        const char* what;
        std::vector<std::string> measures;
    } cases[] = {
        {"words above over the high notes after",
         {Words("Violino e Viola", "above") + Note("C", 4, "eighth", 2) + Note("C", 7, "eighth", 2) +
          Note("A", 6, "eighth", 2) + Note("C", 7, "eighth", 2) + Note("G", 6, "eighth", 2) +
          Note("C", 7, "eighth", 2) + Note("A", 6, "quarter", 4)}},
        {"dynamics above under a slur",
         {SlurNote("E", 5, "quarter", 4, "start") + Dynamic("f", "above") + Note("C", 4, "quarter", 4) +
          Dynamic("ff", "above") + Note("D", 4, "quarter", 4) + SlurNote("E", 5, "quarter", 4, "stop")}},
        {"words below on a lyric",
         {Note("C", 5, "quarter", 4, Lyric(1, "Lie")) + Words("ritard.", "below") +
          Note("D", 5, "quarter", 4, Lyric(1, "be")) + Note("E", 5, "half", 8, Lyric(1, "dich"))}},
        // A text longer than its bar, over the notes or the slur of the
        // next one.
        {"words above over the high notes of the bar after",
         {Words("Andante con moto", "above", " font-size=\"14\"") + Note("E", 4, "whole", 16),
          Note("C", 6, "quarter", 4) + Note("F", 6, "quarter", 4) + Note("A", 6, "half", 8), whole, whole, whole,
          whole, whole, whole, whole, whole}},
        {"words above over the slur of the bar after",
         {Words("Andante con moto", "above", " font-size=\"14\"") + Note("E", 4, "whole", 16),
          SlurNote("A", 4, "quarter", 4, "start") + Note("C", 6, "quarter", 4) + Note("F", 6, "quarter", 4) +
              Note("A", 6, "quarter", 4),
          Note("A", 6, "quarter", 4) + Note("F", 6, "quarter", 4) + Note("C", 6, "quarter", 4) +
              SlurNote("A", 4, "quarter", 4, "stop"),
          whole, whole, whole, whole, whole, whole, whole, whole}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> measures = c.measures;
        measures[0] = Attributes() + measures[0];
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(measures)));
        ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*imported.score);
        EXPECT_EQ(report.Count(mvtest::MVLayoutAuditFinding::kOverlap), 0u) << report.Text();
    }

    // 71d: chord symbols with charts over the lower stave of a piano part,
    // under the upper stave's low notes: the staves move apart.
    const std::string staves =
        "<attributes><divisions>4</divisions><time><beats>4</beats><beat-type>4</beat-type></time><staves>2</staves>"
        "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line>"
        "</clef></attributes>";
    auto quarter = [](const char* step, int octave, int staff) {
        return Note(step, octave, "quarter", 4,
                    std::string("<voice>") + (staff == 1 ? "1" : "5") + "</voice><stem>down</stem><staff>" +
                        std::to_string(staff) + "</staff>");
    };
    auto harmony = [](const char* root) {
        return std::string("<harmony><root><root-step>") + root +
               "</root-step></root><kind>major</kind><frame><frame-strings>6</frame-strings><frame-frets>4"
               "</frame-frets><frame-note><string>5</string><fret>3</fret></frame-note></frame><staff>2</staff>"
               "</harmony>";
    };
    std::string measure = staves;
    for (const char* step : {"C", "D", "E", "F"})
        measure += quarter(step, 4, 1);
    measure += "<backup><duration>16</duration></backup>";
    for (const char* step : {"C", "F", "G", "C"})
        measure += harmony(step) + quarter(step, 3, 2);
    mvtest::MusicXMLImport piano = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
    ASSERT_EQ(piano.result, LProcessResultDone) << piano.errorText;
    const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*piano.score);
    EXPECT_EQ(report.Count(mvtest::MVLayoutAuditFinding::kOverlap), 0u) << report.Text();
}

// A metronome mark over a system whose previous system's lyrics hang low
// (three verses under low notes), or its hairpins under lower notes: the
// mark clears the notes of its own bar, and the system moves down until
// the ink above clears the mark. Without them no room is made.
TEST_F(MVMusicXMLPassesTest, TempoMarkUnderLowInkMovesItsSystemDown)
{
    const std::string metronome = "<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter"
                                  "</beat-unit><per-minute>60</per-minute></metronome></direction-type></direction>";
    auto wedge = [](const char* type) {
        return std::string("<direction placement=\"below\"><direction-type><wedge type=\"") + type +
               "\" number=\"1\"/></direction-type></direction>";
    };
    for (const char* low : {"lyrics", "hairpins", ""}) {
        SCOPED_TRACE(*low ? low : "plain");
        std::vector<std::string> measures;
        for (int i = 0; i < 16; ++i) {
            std::string notes;
            for (int k = 0; k < 4; ++k) {
                if (std::strcmp(low, "lyrics") == 0)
                    notes += Note("A", 3, "quarter", 4, Lyric(1, "la") + Lyric(2, "lo") + Lyric(3, "lu"));
                else
                    notes += Note(*low ? "D" : "A", 3, "quarter", 4);
            }
            if (std::strcmp(low, "hairpins") == 0)
                notes = wedge("crescendo") + notes + wedge("stop");
            measures.push_back((i == 0 ? Attributes() : std::string()) + metronome + notes);
        }
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(measures)));
        ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
        MVScore& s = *imported.score;
        ASSERT_GE(s.systemCount, 2u);
        ASSERT_EQ(s.systems[0]->page, s.systems[1]->page);
        if (*low)
            EXPECT_GT(s.systems[1]->extraSpacingMM[0], 0.0f);
        else
            EXPECT_FLOAT_EQ(s.systems[1]->extraSpacingMM[0], 0.0f);
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(s);
        EXPECT_EQ(report.Count(mvtest::MVLayoutAuditFinding::kOverlap), 0u) << report.Text();
    }
}
