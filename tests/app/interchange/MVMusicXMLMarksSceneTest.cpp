// Marks an imported document carries reach the scene and are drawn: volta
// brackets, metronome marks, rehearsal marks, segno, pedal signs without a
// line and a 15mb line under the stave.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/model/MVRangeMark.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/RecordingPainter.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

// The type is the complete inner element, inserted as it is. A null placement leaves the attribute
// out, so the side of the stave is then the importer's choice.
std::string Direction(const std::string& type, const char* placement = nullptr)
{
    return std::string("<direction") + (placement ? std::string(" placement=\"") + placement + "\"" : "") +
           "><direction-type>" + type + "</direction-type></direction>";
}

// Four quarters of duration 1 fill a 4/4 bar at one division per quarter, so a direction put
// before or after them stands at the start or the end of the bar.
std::string Quarters()
{
    std::string out;
    for (const char* step : {"C", "D", "E", "F"})
        out += MusicXMLNote(step, 5, "quarter", 1);
    return out;
}

// A mark can exist in the model and still have no node in the scene. This looks for the mark's
// node under the given root.
bool InScene(const MVNodeLink& link, const MVSceneNode& root)
{
    return link.Find(&root) != nullptr;
}

class MVMusicXMLMarksSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test body be skipped, so nothing runs without the
        // scratch home.
        ASSERT_TRUE(home.Made());
        home.UseOwnXdgFolders();
    }
    testsupport::ScratchHome home{"mvxmlscene-"};
};

// 45f-RepeatWithAlternatives, 31a-Directions, 31c-MetronomeMarks, 33a-Spanners.
TEST_F(MVMusicXMLMarksSceneTest, ReadMarksAreDrawn)
{
    const std::string attributes =
        "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
        "<clef><sign>G</sign><line>2</line></clef></attributes>";
    // One group of marks to a bar, which the indices below rely on: tempo and rehearsal mark in
    // bar 0, first ending and segno in bar 1, second ending and pedal in bar 2, the 15mb line in
    // bar 3. Only the first measure carries attributes.
    const std::string measures[] = {
        attributes + Direction("<metronome><beat-unit>quarter</beat-unit><per-minute>60</per-minute></metronome>") +
            Direction("<rehearsal>A</rehearsal>") + Quarters(),
        "<barline location=\"left\"><ending number=\"1\" type=\"start\"/></barline>" + Direction("<segno/>") +
            Quarters() +
            "<barline><bar-style>light-heavy</bar-style><ending number=\"1\" type=\"stop\"/>"
            "<repeat direction=\"backward\"/></barline>",
        "<barline location=\"left\"><ending number=\"2\" type=\"start\"/></barline>" +
            Direction("<pedal type=\"start\"/>", "below") + Quarters() + Direction("<pedal type=\"stop\"/>", "below") +
            "<barline><ending number=\"2\" type=\"discontinue\"/></barline>",
        Direction("<octave-shift type=\"up\" size=\"15\"/>") + Quarters() +
            Direction("<octave-shift type=\"stop\" size=\"15\"/>"),
    };
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(
        MusicXMLDocument(MusicXMLPart(std::vector<std::string>(std::begin(measures), std::end(measures)))));
    ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    MVScore& s = *imported.score;
    // The order matters: the scene is filled from the committed score, and the bounds are brought
    // up to date before anything is drawn against a box.
    s.CommitChange();
    MVRootSceneNode root;
    s.UpdateScene(&root);
    root.UpdateHierarchyBounds();

    int brackets = 0;
    for (const MVVoltaBracket* b = s.voltaBrackets.GetHead(); b; b = b->next) {
        ++brackets;
        // Fatal, because the next line takes the first link.
        ASSERT_FALSE(b->links.IsEmpty());
        EXPECT_TRUE(InScene(*b->links[0], root)) << "bracket from bar " << b->startBar->index;
    }
    EXPECT_EQ(brackets, 2);
    EXPECT_TRUE(InScene(s.bars[0]->links[MVBar::kLinkTempoMark], root));
    // The segno is kept under the bar's repeat mark link, not under one of its own.
    EXPECT_TRUE(InScene(s.bars[1]->links[MVBar::kLinkRepeatMark], root));
    ASSERT_EQ(s.pedalLines.GetCount(), 1u);
    EXPECT_EQ(s.pedalLines[0]->type, MVPedalLineNoLine);
    ASSERT_FALSE(s.pedalLines[0]->links.IsEmpty());
    EXPECT_TRUE(InScene(*s.pedalLines[0]->links[0], root));
    ASSERT_EQ(s.octaveMarks.GetCount(), 1u);
    ASSERT_FALSE(s.octaveMarks[0]->links.IsEmpty());
    EXPECT_TRUE(InScene(*s.octaveMarks[0]->links[0], root));
    EXPECT_GE(s.octaveMarks[0]->GetStart()->binding.y, 1.0f) << "the 15mb line stands under the stave";

    testsupport::RecordingPainter painter;
    // The box reaches a million units to each side, so no mark is missed for lying outside the
    // drawn area.
    root.Draw(painter, LMatrix<float>(), LBoundingBox2T<float>{-1e6f, -1e6f, 1e6f, 1e6f});
    const std::vector<std::string> texts = painter.With("DrawText");
    auto drawn = [&](const std::string& text) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& record) {
            // The quotes make the match cover the whole text: a bare "A" or "1." could also be
            // found inside another word or a coordinate in the record.
            return record.find("\"" + text + "\"") != std::string::npos;
        });
    };
    EXPECT_TRUE(drawn(" = 60")) << "the metronome mark";
    EXPECT_TRUE(drawn("A")) << "the rehearsal mark";
    EXPECT_TRUE(drawn("1.")) << "the first ending";
    EXPECT_TRUE(drawn("2.")) << "the second ending";
}

} // namespace
