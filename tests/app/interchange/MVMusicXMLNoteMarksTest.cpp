// Marks of one notehead read from a note element: fingerings and plucking
// letters reach their pitch and are drawn; a tremolo without a type is a
// single-note tremolo.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/scene/MVSceneNode.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/RecordingPainter.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

// At one division per quarter a whole note has duration 4 and fills the bar, so a test needs a
// single note to get a complete measure.
const char kAttributes[] = "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                           "<clef><sign>G</sign><line>2</line></clef></attributes>";

// Fingerings, plucking letters and similar signs are read from inside these two elements. The
// marks go in unescaped, so the argument must be well-formed XML.
std::string Technical(const std::string& marks)
{
    return "<notations><technical>" + marks + "</technical></notations>";
}

class MVMusicXMLNoteMarksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the scratch home could not be made, the fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(home.Made());
        home.UseOwnXdgFolders();
    }
    testsupport::ScratchHome home{"mvxmlmarks-"};
};

// 32a-Notations (fingering, pluck): each head keeps its own sign.
TEST_F(MVMusicXMLNoteMarksTest, FingeringsAndPluckingReachTheirPitch)
{
    // Fingers 1 to 4 keep their number, the thumb is 5, and the plucking letters a and c are 9 and
    // 10. A written finger 5 therefore must not be passed through as a number, or it would read as
    // the thumb; it gives 0, as do "12", an unknown letter and an empty element. Spaces around the
    // digit are ignored, and of two fingerings the first counts.
    const struct {
        const char* what;
        std::string marks;
        // 0 stands for no sign on the head.
        int fingering;
    } cases[] = {
        {"finger 3", "<fingering>3</fingering>", 3},
        {"thumb", "<fingering>T</fingering>", 5},
        {"spaces", "<fingering> 2 </fingering>", 2},
        {"finger 5 the model has not", "<fingering>5</fingering>", 0},
        {"substitution", "<fingering>12</fingering>", 0},
        {"first of two", "<fingering>1</fingering><fingering>4</fingering>", 1},
        {"pluck a", "<pluck>a</pluck>", 9},
        {"pluck c", "<pluck>c</pluck>", 10},
        {"unknown letter", "<pluck>x</pluck>", 0},
        {"empty", "<fingering/>", 0},
    };
    for (const auto& c : cases) {
        // The mark goes onto the one note of the measure, so the first note of voice 0 below is
        // the note that carries it.
        const std::string measure = kAttributes + MusicXMLNote("E", 4, "whole", 4, Technical(c.marks));
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        const MVNote* note = imported.score->bars[0]->GetCell(0)->voices[0].notes.GetHead();
        ASSERT_NE(note, nullptr) << c.what;
        EXPECT_EQ(note->pitches[0]->fingering, c.fingering) << c.what;
    }
}

TEST_F(MVMusicXMLNoteMarksTest, ChordHeadsAndTheSceneShowTheirFingers)
{
    // The chord element makes G4 a second head of the E4 before it instead of a note after it, so
    // this text must directly follow that note in the measure.
    const std::string chord = "<note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>4</duration>"
                              "<type>whole</type>" +
                              Technical("<fingering>3</fingering>") + "</note>";
    const std::string measure = kAttributes + MusicXMLNote("E", 4, "whole", 4, Technical("<fingering>1</fingering>")) +
                                chord;
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    MVScore& s = *imported.score;
    const MVNote* note = s.bars[0]->GetCell(0)->voices[0].notes.GetHead();
    ASSERT_NE(note, nullptr);
    // Two heads in one note show that the chord was joined; the fingers are then read from the
    // heads one by one.
    ASSERT_EQ(note->pitches.GetCount(), 2u);
    std::vector<int> fingers;
    for (const MVPitch* p : note->pitches)
        fingers.push_back(p->fingering);
    // Sorted so that the comparison does not depend on the order in which the note keeps its
    // heads.
    std::sort(fingers.begin(), fingers.end());
    EXPECT_EQ(fingers, (std::vector<int>{1, 3}));

    // The model is checked above; from here on the same score is taken through the scene to the
    // painter, to show that both digits are also drawn.
    s.CommitChange();
    MVRootSceneNode root;
    s.UpdateScene(&root);
    root.UpdateHierarchyBounds();
    testsupport::RecordingPainter painter;
    root.Draw(painter, LMatrix<float>(), LBoundingBox2T<float>{-1e6f, -1e6f, 1e6f, 1e6f});
    const std::vector<std::string> texts = painter.With("DrawText");
    auto drawn = [&](const char* text) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& record) {
            // The search includes the quotes, so "1" matches a text that is just this digit and
            // not a digit within a number of the record.
            return record.find(std::string("\"") + text + "\"") != std::string::npos;
        });
    };
    EXPECT_TRUE(drawn("1"));
    EXPECT_TRUE(drawn("3"));
}

// 32a-Notations: a tremolo without a type attribute has one note.
TEST_F(MVMusicXMLNoteMarksTest, TremoloWithoutATypeIsSingle)
{
    // The number in the element is the count of strokes: 2 gives 16ths and 3 gives 32nds. A count
    // of 9 is held at the 64th, and an empty element gives no tremolo. A missing type is read as
    // single, but an unknown one is not: "sideways" with 2 strokes yields none.
    const struct {
        const char* what;
        const char* tremolo;
        int type;
    } cases[] = {
        {"no type", "<tremolo>3</tremolo>", MVTremolo32nd},
        {"single", "<tremolo type=\"single\">2</tremolo>", MVTremolo16th},
        {"no type, many strokes", "<tremolo>9</tremolo>", MVTremolo64th},
        {"no type, no strokes", "<tremolo/>", MVTremoloNone},
        {"unknown type", "<tremolo type=\"sideways\">2</tremolo>", MVTremoloNone},
    };
    for (const auto& c : cases) {
        const std::string measure = kAttributes + MusicXMLNote("E", 5, "whole", 4,
                                                               std::string("<notations><ornaments>") + c.tremolo +
                                                                   "</ornaments></notations>");
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        const MVNote* note = imported.score->bars[0]->GetCell(0)->voices[0].notes.GetHead();
        ASSERT_NE(note, nullptr) << c.what;
        const MVTremolo* tremolo = note->Marks().tremolo;
        // The note may have no tremolo object at all. That counts as 0 here, so the rows that
        // expect none do not need an object to look into.
        EXPECT_EQ(tremolo ? static_cast<int>(tremolo->type) : 0, c.type) << c.what;
    }
}

// 32a-Notations (trill, turn and mordent with accidental-mark): the sign of
// an ornament reaches the page as a text over its note.
TEST_F(MVMusicXMLNoteMarksTest, OrnamentAccidentalsAreShown)
{
    // The third row has its accidental mark directly under notations, without an ornament, and it
    // must be shown as well. Without a placement the sign goes above.
    const struct {
        const char* what;
        const char* notations;
        // Null means that no text may be made, as for a sign the importer does not know.
        const char* text;
        bool below;
    } cases[] = {
        {"trill sharp", "<ornaments><trill-mark/><accidental-mark>sharp</accidental-mark></ornaments>", "\u266f",
         false},
        {"turn flat below",
         "<ornaments><turn/><accidental-mark placement=\"below\">flat</accidental-mark></ornaments>", "\u266d", true},
        {"editorial natural", "<accidental-mark>natural</accidental-mark>", "\u266e", false},
        {"unknown sign", "<ornaments><mordent/><accidental-mark>slash-quarter-sharp</accidental-mark></ornaments>",
         nullptr, false},
    };
    for (const auto& c : cases) {
        const std::string measure =
            kAttributes + MusicXMLNote("E", 5, "whole", 4, std::string("<notations>") + c.notations + "</notations>");
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        MVScore& s = *imported.score;
        const MVCell& cell = *s.bars[0]->GetCell(0);
        // The sign is stored as a text of the cell, not as a property of the note, so it is looked
        // for in the cell's list.
        const MVCellText* text = cell.cellTexts.GetHead();
        if (!c.text) {
            EXPECT_EQ(text, nullptr) << c.what;
            // Nothing was made, so there is nothing to bind or draw, and the lines below would
            // read a null pointer.
            continue;
        }
        ASSERT_NE(text, nullptr) << c.what;
        EXPECT_STREQ(text->text.GetString(), c.text) << c.what;
        // The text must hang on the ornamented note itself, not merely lie in the same cell.
        EXPECT_EQ(text->binding.note, cell.voices[0].notes.GetHead()) << c.what;
        // The vertical position grows downwards: below 0 is over the stave and above 1 is under
        // it. A sign lying within the stave fails in either case.
        if (c.below)
            EXPECT_GT(text->binding.y, 1.0f) << c.what;
        else
            EXPECT_LT(text->binding.y, 0.0f) << c.what;

        s.CommitChange();
        // A new root for each row, so a sign drawn for an earlier row cannot satisfy this one.
        MVRootSceneNode root;
        s.UpdateScene(&root);
        root.UpdateHierarchyBounds();
        testsupport::RecordingPainter painter;
        root.Draw(painter, LMatrix<float>(), LBoundingBox2T<float>{-1e6f, -1e6f, 1e6f, 1e6f});
        const std::vector<std::string> texts = painter.With("DrawText");
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& record) {
            return record.find(std::string("\"") + c.text + "\"") != std::string::npos;
        })) << c.what;
    }
}

} // namespace
