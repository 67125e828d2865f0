// Where imported directions are drawn on the page: inside the margins, over
// the stave the file places them on and clear of the lyrics of the stave
// above, and tempo words over the system's top stave.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/model/MVRangeMark.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/MVLayoutAudit.h"
#include "tests/support/MVMusicXMLFixtures.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

const char kAttributes[] =
    "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
    "<clef><sign>G</sign><line>2</line></clef></attributes>";

const char kPianoAttributes[] =
    "<attributes><divisions>1</divisions><staves>2</staves><time><beats>4</beats><beat-type>4</beat-type></time>"
    "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line></clef>"
    "</attributes>";

std::string Words(const char* text, const char* placement, const std::string& extra = "")
{
    return std::string("<direction placement=\"") + placement + "\"><direction-type><words>" + text +
           "</words></direction-type>" + extra + "</direction>";
}

// A piano bar: a whole note on each stave, with what goes before the upper.
std::string PianoBar(const std::string& before = "")
{
    return before +
           "<note><pitch><step>E</step><octave>4</octave></pitch><duration>4</duration><type>whole</type>"
           "<staff>1</staff></note><backup><duration>4</duration></backup>"
           "<note><pitch><step>C</step><octave>3</octave></pitch><duration>4</duration><type>whole</type>"
           "<staff>2</staff></note>";
}

const char kSongParts[] = "<score-part id=\"P1\"><part-name>Voice</part-name></score-part>"
                          "<score-part id=\"P2\"><part-name>Piano</part-name></score-part>";

const MVCellText* FindText(const MVScore& s, const char* text)
{
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
            for (const MVCellText* t = s.bars[b]->cells[c]->cellTexts.GetHead(); t;
                 t = static_cast<const MVCellText*>(t->next))
                if (!std::strcmp(t->text.GetString(), text))
                    return t;
    return nullptr;
}

// The drawn box of a text on the page, millimetres.
LBoundingBox2T<float> DrawnBox(const MVCellText& text, const MVSceneNode& root)
{
    const MVNodeLink::Item* item = text.link.Find(&root);
    MVSceneNode* node = item ? item->GetNode() : nullptr;
    if (!node)
        return {};
    const LBoundingBox2T<float> b = node->GetBoundingRect();
    return {node->GetPositionX() + b.left, node->GetPositionY() + b.top, node->GetPositionX() + b.right,
            node->GetPositionY() + b.bottom};
}

bool Has(const mvtest::MVLayoutAuditReport& report, const std::string& text)
{
    for (const mvtest::MVLayoutAuditFinding& f : report.findings)
        if (f.Line().find(text) != std::string::npos)
            return true;
    return false;
}

class MVMusicXMLDirectionLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.Made());
        home.UseOwnXdgFolders();
    }
    testsupport::ScratchHome home{"mvxmldirlayout-"};
};

// A long text at a system's last note moves in to the right margin, one at
// its first note stays at the left one; both stay bound to their notes.
TEST_F(MVMusicXMLDirectionLayoutTest, TextsStayInsideThePageMargins)
{
    std::string measure = kAttributes;
    for (int i = 0; i < 3; ++i)
        measure += MusicXMLNote("C", 5, "quarter", 1);
    measure += Words("Ausdrucksvoll, sehr langsam", "above") + MusicXMLNote("C", 5, "quarter", 1);
    mvtest::MusicXMLImport imported =
        mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure, measure, measure})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    MVScore& s = *imported.score;
    for (uint32_t b = 1; b < s.barCount; ++b)
        s.bars[b]->layoutBreak = 0;
    s.ComputeLayout();
    ASSERT_EQ(s.systemCount, 1u) << "the three bars across the page";
    const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(s);
    EXPECT_FALSE(Has(report, "past the margin")) << report.Text();

    MVRootSceneNode root;
    s.UpdateScene(&root);
    const MVCell& last = *s.bars[2]->GetCell(0);
    const MVCellText* text = last.cellTexts.GetHead();
    ASSERT_NE(text, nullptr);
    const MVNote* fourth = last.voices[0].notes.GetHead();
    for (int i = 0; fourth && i < 3; ++i)
        fourth = static_cast<const MVNote*>(fourth->next);
    EXPECT_EQ(text->binding.note, fourth) << "the text keeps its note";
    const float origin = s.ComputePagePosition(0).x;
    const LBoundingBox2T<float> box = DrawnBox(*text, root);
    EXPECT_LE(box.right, origin + s.pageWidth - s.systemRightOffset + 1e-3f);
    EXPECT_GT(box.right, origin + s.pageWidth - s.systemRightOffset - 1.0f) << "against the margin, not further in";
    // The first bar's text runs into the next bar, not past the margin:
    // where its note puts it.
    const MVCellText* first = s.bars[0]->GetCell(0)->cellTexts.GetHead();
    ASSERT_NE(first, nullptr);
    const LBoundingBox2T<float> at = DrawnBox(*first, root);
    const MVCell& cell = *s.bars[0]->GetCell(0);
    const float noteX = origin + cell.pageX +
                        (s.bars[0]->clefWidth + s.bars[0]->keyWidth + s.bars[0]->timeWidth + s.bars[0]->repeatMargin +
                         first->GetBarPosition()) *
                            s.staveHeight;
    EXPECT_NEAR(at.left, noteX, 1e-3f);
}

// A text the file sets over the piano stays over the piano, and the piano
// moves down so that it stands clear of the voice's lyrics and dynamics.
TEST_F(MVMusicXMLDirectionLayoutTest, TextsOverAStaveClearTheStaveAbove)
{
    const std::string voice =
        std::string(kAttributes) +
        MusicXMLNote("E", 4, "whole", 4,
                     "<lyric><syllabic>single</syllabic><text>Glockenklang</text></lyric>") +
        "<direction placement=\"below\"><direction-type><dynamics><f/></dynamics></direction-type></direction>";
    const std::string piano = kPianoAttributes + PianoBar(Words("ritard.", "above", "<staff>1</staff>"));
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(
        MusicXMLDocument(MusicXMLPart({voice}) + MusicXMLPart({piano}, "P2"), kSongParts));
    ASSERT_EQ(imported.result, LProcessResultDone);
    MVScore& s = *imported.score;
    const MVCellText* ritard = FindText(s, "ritard.");
    ASSERT_NE(ritard, nullptr);
    EXPECT_EQ(ritard->cell->stave->index, 1u) << "over the piano, as the file says";
    EXPECT_LT(ritard->binding.y, 0.0f);
    const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(s);
    EXPECT_FALSE(Has(report, "overlap")) << report.Text();
    MVRootSceneNode root;
    s.UpdateScene(&root);
    const LBoundingBox2T<float> box = DrawnBox(*ritard, root);
    const MVCell& voiceCell = *s.bars[0]->GetCell(0);
    const MVLyric* lyric = voiceCell.voices[0].notes.GetHead()->lyrics.GetHead();
    ASSERT_NE(lyric, nullptr);
    const float origin = s.ComputePagePosition(0).y;
    EXPECT_GT(box.top, origin + voiceCell.pageY + lyric->binding.y * s.staveHeight)
        << "below the lyric line, not on it";
}

// Tempo words a piano part carries head the system: over the voice.
TEST_F(MVMusicXMLDirectionLayoutTest, TempoWordsStandOverTheTopStave)
{
    const std::string voice = std::string(kAttributes) + MusicXMLNote("C", 5, "whole", 4);
    const std::string piano =
        kPianoAttributes + PianoBar(Words("Langsam", "above", "<staff>1</staff><sound tempo=\"60\"/>"));
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(
        MusicXMLDocument(MusicXMLPart({voice}) + MusicXMLPart({piano}, "P2"), kSongParts));
    ASSERT_EQ(imported.result, LProcessResultDone);
    MVScore& s = *imported.score;
    const MVCellText* langsam = FindText(s, "Langsam");
    ASSERT_NE(langsam, nullptr);
    MVRootSceneNode root;
    s.UpdateScene(&root);
    const LBoundingBox2T<float> box = DrawnBox(*langsam, root);
    const MVCell& top = *s.bars[0]->GetCell(0);
    const float origin = s.ComputePagePosition(0).y;
    EXPECT_LT(box.bottom, origin + top.pageY) << "over the top stave's top line";
    const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(s);
    EXPECT_FALSE(Has(report, "overlap")) << report.Text();
}

// A pedal or an octave line whose stop the file writes before the first
// note of the bar that starts the next system ends at the bar line, in its
// own system: nothing of it is drawn at the head of the next.
TEST_F(MVMusicXMLDirectionLayoutTest, LinesStoppedAtABarLineStayInTheirSystem)
{
    const std::string pedalStart = "<direction placement=\"below\"><direction-type><pedal type=\"start\" "
                                   "line=\"yes\"/></direction-type><staff>2</staff></direction>";
    const std::string pedalStop = "<direction placement=\"below\"><direction-type><pedal type=\"stop\" "
                                  "line=\"yes\"/></direction-type><staff>2</staff></direction>";
    const std::string octaveStart = "<direction placement=\"above\"><direction-type><octave-shift type=\"down\" "
                                    "size=\"8\"/></direction-type><staff>1</staff></direction>";
    const std::string octaveStop = "<direction placement=\"above\"><direction-type><octave-shift type=\"stop\" "
                                   "size=\"8\"/></direction-type><staff>1</staff></direction>";
    std::vector<std::string> bars;
    bars.push_back(kPianoAttributes + PianoBar(octaveStart + pedalStart));
    bars.push_back(PianoBar());
    bars.push_back("<print new-system=\"yes\"/>" + PianoBar(octaveStop + pedalStop));
    bars.push_back(PianoBar());
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(bars)));
    ASSERT_EQ(imported.result, LProcessResultDone);
    MVScore& s = *imported.score;
    ASSERT_NE(s.bars[1]->system, s.bars[2]->system) << "the case: the stops head a new system";
    ASSERT_EQ(s.pedalLines.GetCount(), 1u);
    ASSERT_EQ(s.octaveMarks.GetCount(), 1u);
    const MVPedalLine& pedal = *s.pedalLines[0];
    const MVOctaveMark& octave = *s.octaveMarks[0];
    for (const MVBindingPosition* end : {pedal.GetEnd(), octave.GetEnd()}) {
        ASSERT_TRUE(end && end->cell);
        EXPECT_EQ(end->cell->bar->index, 1u) << "at the end of the bar before the stop";
        const MVNote* last = end->cell->voices[0].notes.GetHead();
        ASSERT_NE(last, nullptr);
        EXPECT_GT(end->binding.x, last->GetBarPosition()) << "past the last note it holds";
    }
    MVRootSceneNode root;
    s.UpdateScene(&root);
    EXPECT_EQ(pedal.links.GetCount(), 1u) << "one piece, in the first system";
    EXPECT_EQ(octave.links.GetCount(), 1u);
}

} // namespace
