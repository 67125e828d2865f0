// A scripted run of context-menu commands (bars inserted before and after,
// one deleted, a time and a key change, a staff split at middle C) ends in
// the note list that a second reader plays from a MusicXML file of the
// intended result.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/ToolPath.h"

namespace {

std::string SourceFolder()
{
    std::string here(__FILE__);
    for (int i = 0; i < 3; ++i)
        here = here.substr(0, here.rfind('/')); // the file, editor, app
    return here;
}

// An empty 4/4 bar; the first bar with C4 E4 C5 above and the G3 below
// middle C on the new lower staff; an empty 2/4 bar; then in G major the
// F that the key makes F sharp, and C5. The whole-note bar is gone.
const char* const kIntended = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 3.1 Partwise//EN" "http://www.musicxml.org/dtds/partwise.dtd">
<score-partwise version="3.1">
  <part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list>
  <part id="P1">
    <measure number="1">
      <attributes><divisions>2</divisions><key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time><staves>2</staves><clef number="1"><sign>G</sign><line>2</line></clef><clef number="2"><sign>F</sign><line>4</line></clef></attributes>
      <note><rest measure="yes"/><duration>8</duration><voice>1</voice><staff>1</staff></note>
      <backup><duration>8</duration></backup>
      <note><rest measure="yes"/><duration>8</duration><voice>5</voice><staff>2</staff></note>
    </measure>
    <measure number="2">
      <note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice><type>quarter</type><staff>1</staff></note>
      <note><pitch><step>E</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice><type>quarter</type><staff>1</staff></note>
      <note><rest/><duration>2</duration><voice>1</voice><type>quarter</type><staff>1</staff></note>
      <note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration><voice>1</voice><type>quarter</type><staff>1</staff></note>
      <backup><duration>8</duration></backup>
      <note><rest/><duration>4</duration><voice>5</voice><type>half</type><staff>2</staff></note>
      <note><pitch><step>G</step><octave>3</octave></pitch><duration>2</duration><voice>5</voice><type>quarter</type><staff>2</staff></note>
      <note><rest/><duration>2</duration><voice>5</voice><type>quarter</type><staff>2</staff></note>
    </measure>
    <measure number="3">
      <attributes><time><beats>2</beats><beat-type>4</beat-type></time></attributes>
      <note><rest measure="yes"/><duration>4</duration><voice>1</voice><staff>1</staff></note>
      <backup><duration>4</duration></backup>
      <note><rest measure="yes"/><duration>4</duration><voice>5</voice><staff>2</staff></note>
    </measure>
    <measure number="4">
      <attributes><key><fifths>1</fifths></key></attributes>
      <note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>2</duration><voice>1</voice><type>quarter</type><staff>1</staff></note>
      <note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration><voice>1</voice><type>quarter</type><staff>1</staff></note>
      <backup><duration>4</duration></backup>
      <note><rest measure="yes"/><duration>4</duration><voice>5</voice><staff>2</staff></note>
    </measure>
  </part>
</score-partwise>
)XML";

// The key dialog keeps the notes where they are written; the split at the
// note it is offered.
class KeepNotationPresenter : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName&) override { return false; }
    int Alert(const MVEditorAlert&) override { return 0; }
    bool EditBend(MVBendInfo&) override { return false; }
    bool Present(MVTransposeKeyDialog& d) override
    {
        d.changeNotation = false;
        return true;
    }
    bool Present(MVSplitStaffDlg&) override { return true; }
};

class MVEditorMenuReference : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorMenuReference() : EditorFixture("MVEditorMenuReferenceTest.") {}
    void Choose(unsigned bar, int id)
    {
        view->pContextItem = view->pScore->GetCell(bar, 0);
        view->nContextItemKind = 2;
        view->PaintControlCommand(id, 0);
    }
    KeepNotationPresenter presenter;
};

TEST_F(MVEditorMenuReference, ScriptedMenuCommandsGiveTheIntendedNoteList)
{
    UseScore(mvtest::ScoreBuilder()
                 .Part("Piano", {mvtest::Standard()})
                 .Bars(3)
                 .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                 .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                 .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {32})
                 .Note(0, 0, 0, 3.5f, MVNoteTypeQuarter, {42})
                 .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {38})
                 .Note(1, 0, 0, 1.5f, MVNoteTypeQuarter, {42})
                 .Note(2, 0, 0, 0.5f, MVNoteTypeWhole, {36})
                 .Build());
    view->pPresenter = &presenter;
    Choose(0, 108); // an empty bar before the first
    Choose(1, 109); // another after it
    Choose(4, 111); // the whole-note bar goes
    ASSERT_EQ(view->pScore->barCount, 4u);
    Choose(2, 30);  // 2/4 from the inserted bar on
    Choose(3, 9);   // G major on the F bar, the notes kept as written
    Choose(1, 308); // split at middle C
    ASSERT_EQ(view->pScore->staveCount, 2u);

    testsupport::ScratchFolder folder("mvmenu-reference-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string list = folder.Path() + "/edited.txt";
    const std::string xml = folder.Path() + "/intended.musicxml";
    std::ofstream(list) << mvtest::NoteListText(*view->pScore);
    std::ofstream(xml) << kIntended;
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {SourceFolder() + "/tools/musicxml_reference.py", "--compare-list", list, xml});
    if (run.status == 77)
        GTEST_SKIP() << run.output;
    EXPECT_EQ(run.status, 0) << mvtest::NoteListText(*view->pScore) << run.output;
}

} // namespace
