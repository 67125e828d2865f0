// A key change that transposes the music up a whole step, and a treble to
// bass clef change that keeps the notes on their staff positions, give the
// note list a second reader plays from a MusicXML file of the intended
// result.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/tools/MVCellPropertyOperations.h"
#include "mac/dialogs/LAlert.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/ToolPath.h"

namespace {

std::string SourceFolder()
{
    std::string here(__FILE__);
    for (int i = 0; i < 3; ++i)
        here = here.substr(0, here.rfind('/')); // the file, tools, app
    return here;
}

std::string Note(const char* step, int alter, int octave)
{
    std::string s = "<note><pitch><step>" + std::string(step) + "</step>";
    if (alter)
        s += "<alter>" + std::to_string(alter) + "</alter>";
    return s + "<octave>" + std::to_string(octave) +
           "</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type></note>\n";
}

// Bar 1 in D major, a whole step above what was entered; bar 2 in the bass
// clef, the notes read on the lines and spaces where they stood.
std::string Intended()
{
    std::string xml = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 3.1 Partwise//EN" "http://www.musicxml.org/dtds/partwise.dtd">
<score-partwise version="3.1">
  <part-list><score-part id="P1"><part-name>Cello</part-name></score-part></part-list>
  <part id="P1">
    <measure number="1">
      <attributes><divisions>1</divisions><key><fifths>2</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>
)XML";
    // Entered C4 D4 E4 F4, up a whole step.
    xml += Note("D", 0, 4) + Note("E", 0, 4) + Note("F", 1, 4) + Note("G", 0, 4);
    xml += "    </measure>\n    <measure number=\"2\">\n";
    xml += "      <attributes><clef><sign>F</sign><line>4</line></clef></attributes>\n";
    // Entered E4 F4 G4 A4, up a whole step to F#4 G4 A4 B4, then read in
    // the bass clef on the same lines and spaces, in D major.
    xml += Note("A", 0, 2) + Note("B", 0, 2) + Note("C", 1, 3) + Note("D", 0, 3);
    xml += "    </measure>\n  </part>\n</score-partwise>\n";
    return xml;
}

class UpAWholeStep : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName&) override { return false; }
    int Alert(const MVEditorAlert&) override { return -1; }
    bool EditBend(MVBendInfo&) override { return false; }
    bool Present(MVTransposeKeyDialog& dialog) override
    {
        dialog.changeNotation = true;
        dialog.semitones = 2;
        return true;
    }
};

class MVCellPropertyReference : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVCellPropertyReference() : EditorFixture("MVCellPropertyReferenceTest.") {}
    void ClickCell(unsigned bar)
    {
        MVScore& score = *view->pScore;
        MVCell* cell = score.GetCell(bar, 0);
        MVBar* b = cell->bar;
        const LPointTemplate<float> origin = score.ComputePagePosition(b->system->page->index);
        const float u = score.staveHeight;
        const float headers = b->clefWidth + b->keyWidth + b->timeWidth + b->repeatMargin;
        const LPointTemplate<float> at = view->mTransform.TransformPoint(
            {origin.x + b->pageX + (headers + b->bodyWidth * 0.5f) * u, origin.y + cell->pageY + 0.5f * u});
        view->EvMouseMove(int(at.x), int(at.y));
        view->EvLButtonDown(int(at.x), int(at.y));
        view->EvLButtonUp(int(at.x), int(at.y));
    }
};

TEST_F(MVCellPropertyReference, KeyTranspositionAndClefKeepingPositionsPlayAsIntended)
{
    mvtest::ScoreBuilder b;
    b.Part("Cello", {mvtest::Standard()}).Bars(2).Systems(1);
    const unsigned steps[2][4] = {{35, 36, 37, 38}, {37, 38, 39, 40}};
    for (unsigned bar = 0; bar < 2; ++bar)
        for (unsigned i = 0; i < 4; ++i)
            b.Note(bar, 0, 0, 0.5f + 0.9f * float(i), MVNoteTypeQuarter, {steps[bar][i]});
    UseScore(b.Build(), 1600, 700);
    UpAWholeStep presenter;
    view->pPresenter = &presenter;
    view->SetTool(68, 0); // D major
    ClickCell(0);
    LAlert::SetPresenter([](const LAlert&) { return 2; }); // "No, just change clef"
    view->SetTool(59, 0);
    ClickCell(1);
    LAlert::SetPresenter(nullptr);
    ASSERT_EQ(view->pScore->GetCell(1, 0)->clef, MVClefBass);
    ASSERT_EQ(view->commandStack.currentIndex, 1);

    testsupport::ScratchFolder folder("mvcellprop-reference-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string list = folder.Path() + "/edited.txt";
    const std::string xml = folder.Path() + "/intended.musicxml";
    std::ofstream(list) << mvtest::NoteListText(*view->pScore);
    std::ofstream(xml) << Intended();
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {SourceFolder() + "/tools/musicxml_reference.py", "--compare-list", list, xml});
    if (run.status == 77)
        GTEST_SKIP() << run.output;
    EXPECT_EQ(run.status, 0) << mvtest::NoteListText(*view->pScore) << run.output;
}

} // namespace
