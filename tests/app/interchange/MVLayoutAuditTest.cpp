// The layout audit finds what it claims to: each check is shown a case
// planted on a laid-out score (a slur drawn through a notehead, a rest on
// a chord, a text past the margin, a hairpin through the notes, a lone
// bar on the last system) and a clean case it leaves alone.

#include <gtest/gtest.h>

#include <string>

#include "app/model/MVPitch.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTuplet.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVLayoutAudit.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

using mvtest::MVLayoutAuditFinding;

bool Has(const mvtest::MVLayoutAuditReport& report, const std::string& text)
{
    for (const MVLayoutAuditFinding& f : report.findings)
        if (f.Line().find(text) != std::string::npos)
            return true;
    return false;
}

// Three quarters, the middle one high, and a slur over them.
struct SlurScore {
    SlurScore()
    {
        score = mvtest::ScoreBuilder()
                    .Part("P", {mvtest::Standard()})
                    .Bars(1)
                    .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                    .Note(0, 0, 0, 2.0f, MVNoteTypeQuarter, {44})
                    .Note(0, 0, 0, 3.5f, MVNoteTypeQuarter, {35})
                    .Build();
        a = mvtest::NoteAt(*score, 0, 0, 0, 0);
        b = mvtest::NoteAt(*score, 0, 0, 0, 1);
        c = mvtest::NoteAt(*score, 0, 0, 0, 2);
        slur = mvtest::AttachTestSlur(*score, a, c);
        slur->placement = MVOrientationUp;
        slur->bPlacementSet = true;
        score->CommitChange();
    }
    std::unique_ptr<MVScore> score;
    MVNote* a = nullptr;
    MVNote* b = nullptr;
    MVNote* c = nullptr;
    MVSlur* slur = nullptr;
};

TEST(MVLayoutAudit, ASlurThroughANoteheadIsFound)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    SlurScore laid;
    ASSERT_EQ(laid.slur->curves.GetCount(), 2u);
    EXPECT_FALSE(Has(mvtest::MVLayoutAuditScore(*laid.score), "overlap slur")) << "laid out, it clears them";
    // Planted: a flat curve at the height of the middle note's head.
    SlurScore planted;
    const float y = planted.score->ComputeSlurHeightInSystem(planted.b, MVOrientationDown) - 0.1875f;
    for (MVSlurPoint* p : planted.slur->curves) {
        p->y = y;
        p->dy = 0;
    }
    const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*planted.score);
    EXPECT_TRUE(Has(report, "overlap slur / notehead")) << report.Text();
}

TEST(MVLayoutAudit, ARestOnAChordIsFound)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    for (const bool planted : {false, true}) {
        auto score = mvtest::ScoreBuilder()
                         .Part("P", {mvtest::Standard()})
                         .Bars(1)
                         .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {49, 51})
                         .Rest(0, 0, 1, 1.0f, MVNoteTypeQuarter)
                         .Build();
        score->CommitChange();
        MVNote* rest = mvtest::NoteAt(*score, 0, 0, 1, 0);
        const MVNote* chord = mvtest::NoteAt(*score, 0, 0, 0, 0);
        ASSERT_TRUE(rest && chord && rest->IsRest());
        if (planted)
            rest->pitches[0]->staffPosition = chord->pitches[0]->staffPosition;
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*score);
        EXPECT_EQ(Has(report, "overlap rest / notehead"), planted) << report.Text();
    }
}

// A text at the last note of a full system runs past the right margin; a
// short one there stays inside it.
TEST(MVLayoutAudit, ATextPastTheMarginIsFound)
{
    testsupport::ScratchHome home{"mvaudit-"};
    ASSERT_TRUE(home.Made());
    home.UseOwnXdgFolders();
    for (const bool planted : {false, true}) {
        std::string measure = "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                              "</time><clef><sign>G</sign><line>2</line></clef></attributes>";
        for (int i = 0; i < 3; ++i)
            measure += mvtest::MusicXMLNote("C", 5, "quarter", 1);
        measure += std::string("<direction placement=\"above\"><direction-type><words>") +
                   // Wider than the system: no place on the page holds it.
                   (planted ? "Ausdrucksvoll, sehr langsam und immer leiser werdend, bis zum Schluss ganz ruhig und "
                              "ohne jede Eile, wie aus weiter Ferne"
                            : "rit.") +
                   "</words></direction-type></direction>" + mvtest::MusicXMLNote("C", 5, "quarter", 1);
        mvtest::MusicXMLImport imported =
            mvtest::ImportMusicXMLText(mvtest::MusicXMLDocument(mvtest::MusicXMLPart({measure, measure, measure})));
        ASSERT_EQ(imported.result, LProcessResultDone);
        MVScore& s = *imported.score;
        // The three bars on one system across the page.
        for (uint32_t b = 1; b < s.barCount; ++b)
            s.bars[b]->layoutBreak = 0;
        s.ComputeLayout();
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(s);
        EXPECT_EQ(Has(report, "text past the margin"), planted) << report.Text();
    }
}

// A tuplet's bracket is looked at along its line: where the layout sets
// it, clear of the notes; planted on the heads, found.
TEST(MVLayoutAudit, ATupletBracketOnTheNotesIsFound)
{
    testsupport::ScratchHome home{"mvaudit-"};
    ASSERT_TRUE(home.Made());
    home.UseOwnXdgFolders();
    std::string measure = "<attributes><divisions>3</divisions><time><beats>2</beats><beat-type>4</beat-type>"
                          "</time><clef><sign>G</sign><line>2</line></clef></attributes>";
    for (int i = 0; i < 3; ++i)
        measure += mvtest::MusicXMLNote("B", 4, "quarter", 2,
                                        "<time-modification><actual-notes>3</actual-notes><normal-notes>2"
                                        "</normal-notes></time-modification>" +
                                            std::string(i == 0   ? "<notations><tuplet type=\"start\" bracket=\"yes\"/></notations>"
                                                        : i == 2 ? "<notations><tuplet type=\"stop\"/></notations>"
                                                                 : ""));
    for (const bool planted : {false, true}) {
        mvtest::MusicXMLImport imported =
            mvtest::ImportMusicXMLText(mvtest::MusicXMLDocument(mvtest::MusicXMLPart({measure})));
        ASSERT_EQ(imported.result, LProcessResultDone);
        MVScore& s = *imported.score;
        MVTuplet* tuplet = s.bars[0]->GetCell(0)->voices[0].tuplets.GetHead();
        ASSERT_NE(tuplet, nullptr);
        if (planted) {
            // Through the middle line, where the heads are.
            tuplet->bracketHeights[0] = 0.5f;
            tuplet->bracketHeights[1] = 0.5f;
        }
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(s);
        EXPECT_EQ(Has(report, "overlap tuplet / notehead"), planted) << report.Text();
    }
}

// A lone bar on the last system that the layout set there is counted; set
// there by the score's own break it is not.
TEST(MVLayoutAudit, ALoneBarOnTheLastSystemIsCounted)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    for (const bool fileBreak : {false, true}) {
        auto score = mvtest::ScoreBuilder()
                         .Part("P", {mvtest::Standard()})
                         .Bars(3)
                         .Note(0, 0, 0, 0.5f, MVNoteTypeWhole, {35})
                         .Note(1, 0, 0, 0.5f, MVNoteTypeWhole, {35})
                         .Note(2, 0, 0, 0.5f, MVNoteTypeWhole, {35})
                         .Systems(2)
                         .Build();
        // Without the break the layout made the same systems itself.
        if (!fileBreak)
            score->bars[2]->layoutBreak = 0;
        ASSERT_EQ(score->systemCount, 2u);
        ASSERT_EQ(score->systems[1]->barCount, 1u);
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*score);
        EXPECT_EQ(report.Count(MVLayoutAuditFinding::kOneBarSystem), fileBreak ? 0u : 1u) << report.Text();
    }
}

} // namespace

// A hairpin and a pedal line are looked at from their lines and signs:
// where the import sets them, under the notes and their beams; planted on
// the middle line, through the heads.
TEST(MVLayoutAudit, RangeMarksOnTheNotesAreFound)
{
    testsupport::ScratchHome home{"mvaudit-"};
    ASSERT_TRUE(home.Made());
    home.UseOwnXdgFolders();
    std::string measure = "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                          "</time><clef><sign>G</sign><line>2</line></clef></attributes>"
                          "<direction placement=\"below\"><direction-type><wedge type=\"crescendo\"/></direction-type>"
                          "</direction><direction placement=\"below\"><direction-type><pedal type=\"start\" "
                          "line=\"yes\"/></direction-type></direction>";
    for (int i = 0; i < 8; ++i)
        measure += mvtest::MusicXMLNote(i % 2 ? "D" : "B", i % 2 ? 5 : 4, "eighth", 1);
    measure += "<direction placement=\"below\"><direction-type><wedge type=\"stop\"/></direction-type></direction>"
               "<direction placement=\"below\"><direction-type><pedal type=\"stop\" line=\"yes\"/>"
               "</direction-type></direction>";
    for (const char* kind : {"hairpin", "pedal line"}) {
        for (const bool planted : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (planted ? ", planted" : ""));
            mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(
                mvtest::MusicXMLDocument(mvtest::MusicXMLPart({measure, mvtest::MusicXMLNote("C", 5, "whole", 8)})));
            ASSERT_EQ(imported.result, LProcessResultDone);
            MVScore& s = *imported.score;
            ASSERT_EQ(s.hairpins.GetCount(), 1u);
            ASSERT_EQ(s.pedalLines.GetCount(), 1u);
            if (planted) {
                auto plant = [](auto& points) {
                    for (auto* p : points)
                        p->binding.y = 0.5f;
                };
                if (std::string(kind) == "hairpin")
                    plant(s.hairpins[0]->points);
                else
                    plant(s.pedalLines[0]->points);
                s.bLayoutDirty = true;
                s.CommitChange();
            }
            const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(s);
            EXPECT_EQ(Has(report, std::string("overlap ") + kind + " / notehead"), planted) << report.Text();
        }
    }
}
