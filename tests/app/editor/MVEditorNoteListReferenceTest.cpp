// A scripted run of edits (values, dots, a tie, an accidental, a grace
// note, a voice change and a unison) ends in the note list that a second
// reader plays from a MusicXML file of the intended result.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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

// What the edits below should leave: bar 1 a dotted quarter C, an eighth
// D, a quarter E after a D acciaccatura, an F tied over the bar line; in
// voice 2 the G the chord gave up after a half rest. Bar 2 the G sharp
// and the A, and the A's unison in voice 2.
const char* const kIntended = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 3.1 Partwise//EN" "http://www.musicxml.org/dtds/partwise.dtd">
<score-partwise version="3.1">
  <part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list>
  <part id="P1">
    <measure number="1">
      <attributes><divisions>2</divisions><key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>
      <note><pitch><step>C</step><octave>4</octave></pitch><duration>3</duration><voice>1</voice><type>quarter</type><dot/></note>
      <note><pitch><step>D</step><octave>4</octave></pitch><duration>1</duration><voice>1</voice><type>eighth</type></note>
      <note><grace slash="yes"/><pitch><step>D</step><octave>4</octave></pitch><voice>1</voice><type>eighth</type></note>
      <note><pitch><step>E</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice><type>quarter</type></note>
      <note><pitch><step>F</step><octave>4</octave></pitch><duration>2</duration><tie type="start"/><voice>1</voice><type>quarter</type><notations><tied type="start"/></notations></note>
      <backup><duration>8</duration></backup>
      <note><rest/><duration>4</duration><voice>2</voice><type>half</type></note>
      <note><pitch><step>G</step><octave>4</octave></pitch><duration>2</duration><voice>2</voice><type>quarter</type></note>
      <note><rest/><duration>2</duration><voice>2</voice><type>quarter</type></note>
    </measure>
    <measure number="2">
      <note><pitch><step>F</step><octave>4</octave></pitch><duration>2</duration><tie type="stop"/><voice>1</voice><type>quarter</type><notations><tied type="stop"/></notations></note>
      <note><pitch><step>G</step><alter>1</alter><octave>4</octave></pitch><duration>2</duration><voice>1</voice><type>quarter</type><accidental>sharp</accidental></note>
      <note><pitch><step>A</step><octave>4</octave></pitch><duration>4</duration><voice>1</voice><type>half</type></note>
      <backup><duration>8</duration></backup>
      <note><rest/><duration>4</duration><voice>2</voice><type>half</type></note>
      <note><pitch><step>A</step><octave>4</octave></pitch><duration>4</duration><voice>2</voice><type>half</type></note>
    </measure>
  </part>
</score-partwise>
)XML";

class MVEditorNoteListReference : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorNoteListReference() : EditorFixture("MVEditorNoteListReferenceTest.") {}
    MVNote* At(unsigned bar, unsigned voice, unsigned index)
    {
        MVNote* n = view->pScore->GetCell(bar, 0)->voices[voice].notes.GetHead();
        for (unsigned i = 0; n && i < index; ++i)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
};

TEST_F(MVEditorNoteListReference, ScriptedEditsGiveTheIntendedNoteList)
{
    UseScore(mvtest::ScoreBuilder()
                 .Part("Piano", {mvtest::Standard()})
                 .Bars(2)
                 .Systems(2)
                 .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                 .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {36})
                 .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {37, 39})
                 .Note(0, 0, 0, 3.5f, MVNoteTypeQuarter, {38})
                 .Rest(0, 0, 1, 0.5f, MVNoteTypeHalf)
                 .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {38})
                 .Note(1, 0, 0, 1.5f, MVNoteTypeQuarter, {39})
                 .Note(1, 0, 0, 2.5f, MVNoteTypeHalf, {40})
                 .Rest(1, 0, 1, 0.5f, MVNoteTypeHalf)
                 .Build());
    view->SetDots(*At(0, 0, 0), 1);
    view->SetDuration(*At(0, 0, 1), MVNoteTypeEighth);
    view->pContextItem = At(0, 0, 2)->pitches[1];
    view->nContextItemKind = 7;
    view->SetVoiceFocused(1);
    view->ToggleTieMultiple(*At(0, 0, 3));
    view->SetAccidental(*At(1, 0, 1)->pitches[0], MVAccidentalSharp);
    view->SetGraceNote(*At(0, 0, 2)->pitches[0], MVGraceAcciaccatura);
    // The grace note a step lower: the second reader's grace folding tells
    // a grace note from its main note by their keys.
    view->SetLinkedPitchValue(*At(0, 0, 2)->graceNotes->pitches[0], 36, MVAccidentalNone);
    view->pContextItem = At(1, 0, 2)->pitches[0];
    view->CmAddUnison(1);
    ASSERT_NE(At(1, 1, 1), nullptr) << "the unison is there";
    ASSERT_NE(At(0, 0, 2)->graceNotes, nullptr);

    testsupport::ScratchFolder folder("mvnotelist-reference-");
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
