// Two triplets and a 5:4 drawn with the tuplet tool give the note list
// (onsets and durations scaled) that a second reader plays from a MusicXML
// file with the same time modifications.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/model/MVNote.h"
#include "app/model/MVTuplet.h"
#include "app/tools/MVTupletOperation.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/ToolPath.h"

namespace {

// Draws tuplets with mouse events in an editor view, writes the resulting note list to a scratch
// folder next to a MusicXML text built by hand, and has an external script compare the two. The
// score built in the test and the MusicXML must describe the same music note for note. The script
// is located from this source file's own path by cutting off three components, which ends at the
// tests folder, so the count depends on how deep the file sits.
std::string SourceFolder()
{
    std::string here(__FILE__);
    for (int i = 0; i < 3; ++i)
        here = here.substr(0, here.rfind('/')); // the file, tools, app
    return here;
}

// The duration is passed already scaled; the ratio is written beside it and does not change it. An
// actual count of 0 leaves the time modification out.
std::string Note(const char* step, int duration, const char* type, int actual, int normal)
{
    std::string s = "<note><pitch><step>" + std::string(step) + "</step><octave>4</octave></pitch><duration>" +
                    std::to_string(duration) + "</duration><voice>1</voice><type>" + type + "</type>";
    if (actual)
        s += "<time-modification><actual-notes>" + std::to_string(actual) + "</actual-notes><normal-notes>" +
             std::to_string(normal) + "</normal-notes></time-modification>";
    return s + "</note>\n";
}

// 15 divisions a quarter: a triplet eighth 5, a 5:4 eighth 6.
std::string Intended()
{
    // Fifteen divisions keep every length whole: a plain eighth would be 7.5, which becomes 5 at
    // 3:2 and 6 at 5:4. Each bar adds up to 60, from six 5s or five 6s plus a half note of 30.
    std::string xml = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 3.1 Partwise//EN" "http://www.musicxml.org/dtds/partwise.dtd">
<score-partwise version="3.1">
  <part-list><score-part id="P1"><part-name>Flute</part-name></score-part></part-list>
  <part id="P1">
    <measure number="1">
      <attributes><divisions>15</divisions><key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>
)XML";
    // These steps stand for the pitches 35 to 40 in the test's score, so the half notes G and A
    // must stay at 39 and 40 there.
    const char* steps[] = {"C", "D", "E", "F", "G", "A"};
    for (int i = 0; i < 6; ++i)
        xml += Note(steps[i], 5, "eighth", 3, 2);
    xml += Note("G", 30, "half", 0, 0);
    xml += "    </measure>\n    <measure number=\"2\">\n";
    for (int i = 0; i < 5; ++i)
        xml += Note(steps[i], 6, "eighth", 5, 4);
    xml += Note("A", 30, "half", 0, 0);
    xml += "    </measure>\n  </part>\n</score-partwise>\n";
    return xml;
}

class MVTupletReference : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVTupletReference() : EditorFixture("MVTupletReferenceTest.") {}
    void Click(MVNote* note)
    {
        const LPointTemplate<float> at = Centre(Head(note));
        view->EvMouseMove(int(at.x), int(at.y));
        view->EvLButtonDown(int(at.x), int(at.y));
        view->EvLButtonUp(int(at.x), int(at.y));
    }
};

TEST_F(MVTupletReference, DrawnTupletsPlayAsTheirTimeModificationsDo)
{
    mvtest::ScoreBuilder b;
    b.Part("Flute", {mvtest::Standard()}).Bars(2).Systems(2);
    // Six plain eighths and a half note overfill the 4/4 bar with 5 quarters; the two triplets
    // shrink the eighths from 3 quarters to 2 and make it fit.
    for (unsigned i = 0; i < 6; ++i)
        b.Note(0, 0, 0, 0.5f + 0.45f * float(i), MVNoteTypeEighth, {35 + i});
    b.Note(0, 0, 0, 3.4f, MVNoteTypeHalf, {39});
    for (unsigned i = 0; i < 5; ++i)
        b.Note(1, 0, 0, 0.5f + 0.45f * float(i), MVNoteTypeEighth, {35 + i});
    b.Note(1, 0, 0, 3.0f, MVNoteTypeHalf, {40});
    UseScore(b.Build(), 1600, 700);
    view->SetTool(25, 0);
    ASSERT_NE(view->pOperation, nullptr);
    // The second triplet last note first.
    const unsigned spans[][3] = {{0, 0, 2}, {0, 5, 3}, {1, 0, 4}};
    // Each row holds the bar, the note clicked first and the note clicked second.
    for (const auto& s : spans) {
        Click(NoteAt(s[0], s[1]));
        auto* op = dynamic_cast<MVCreateTupletOperation*>(view->pOperation);
        ASSERT_NE(op, nullptr);
        // Confirms that the click hit the intended head and that the tool accepts a new start
        // right after recording the previous tuplet.
        EXPECT_EQ(op->pStartNote, NoteAt(s[0], s[1])) << s[0] << " " << s[1];
        Click(NoteAt(s[0], s[2]));
    }
    ASSERT_NE(NoteAt(0, 0)->tuplet, nullptr);
    ASSERT_NE(NoteAt(0, 3)->tuplet, nullptr);
    ASSERT_NE(NoteAt(1, 0)->tuplet, nullptr);
    EXPECT_EQ(NoteAt(1, 0)->tuplet->actual, 5u);
    EXPECT_EQ(NoteAt(1, 0)->tuplet->normal, 4u);

    testsupport::ScratchFolder folder("mvtuplet-reference-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string list = folder.Path() + "/drawn.txt";
    const std::string xml = folder.Path() + "/intended.musicxml";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the script opens it.
    std::ofstream(list) << mvtest::NoteListText(*view->pScore);
    std::ofstream(xml) << Intended();
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {SourceFolder() + "/tools/musicxml_reference.py", "--compare-list", list, xml});
    // Status 77 is the script's way to ask for a skip, so it has to be tested before 0 is
    // demanded.
    if (run.status == 77)
        GTEST_SKIP() << run.output;
    EXPECT_EQ(run.status, 0) << mvtest::NoteListText(*view->pScore) << run.output;
}

} // namespace
