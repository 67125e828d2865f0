// Note marks and note attributes over every kind of stave (a tablature
// linked with a standard stave, percussion, numbered): done, undone and
// redone with the very same marks, deleted done or undone without a leak
// or a double free; values outside their vocabularies refused.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVRecordedRoundTrip.h"
#include "tests/support/MVNoteMarkDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddGraceNote;
using mvtest::AddNote;

// Each colour uses a single channel, so a check can look at that one channel to tell whether a
// colour was kept or cleared.
constexpr LGuiColor kRed{0xFFFF, 0, 0};
constexpr LGuiColor kGreen{0, 0x8000, 0};
constexpr LGuiColor kBlue{0, 0, 0xFFFF};

// Staves: 0 treble, 1 bass, 2 guitar linked with the tablature 3, 4
// percussion, 5 numbered; two bars to a system.
//   bar 0, stave 0: a chord with three articulations (tenuto, accent,
//     staccato in list order), a breath mark, an arpeggio and slides in
//     and out; a red note; a note with a blue grace note; voice 1 a green
//     note;
//   bar 1, stave 0: four eighths, the first two a two-note tremolo pair,
//     the last with a single-note tremolo of its own;
//   bars 0 and 1 of the other staves: notes, the tablature one with a
//     slide out and a staccato, the percussion one with a caesura.
std::unique_ptr<MVScore> MakeScore()
{
    // The glyphs are loaded before any note is laid out. A failure is reported but doesn't stop
    // the setup.
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(4, 2);
    MVScore& s = *score;
    // The positions 0.5, 1.5 and 2.5 matter to the trill cases: from the chord to the next note
    // the length is 1.0, while the third note has no successor in its voice and runs to the end of
    // the bar.
    MVNote* chord = AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {{40}, {44}});
    MVNote* red = AddNote(s, 0, 0, 0, 1.5f, MVNoteTypeQuarter, {{42}});
    MVNote* graced = AddNote(s, 0, 0, 0, 2.5f, MVNoteTypeQuarter, {{40}});
    // Lies in voice 1, so the voice colour cases can show that changing one voice leaves the other
    // alone.
    MVNote* green = AddNote(s, 0, 0, 1, 1.0f, MVNoteTypeHalf, {{30}});
    MVNote* eighths[4];
    for (unsigned i = 0; i < 4; ++i)
        eighths[i] = AddNote(s, 1, 0, 0, 0.5f + 0.5f * i, MVNoteTypeEighth, {{40 + i}});
    for (unsigned bar : {0u, 1u}) {
        // These notes give the other staves something to work on in both bars. Staves 2 and 3
        // receive the same pitch at the same place.
        AddNote(s, bar, 1, 0, 0.5f, MVNoteTypeHalf, {{28}});
        AddNote(s, bar, 2, 0, 0.5f, MVNoteTypeQuarter, {{37}});
        AddNote(s, bar, 3, 0, 0.5f, MVNoteTypeQuarter, {{37}});
        AddNote(s, bar, 4, 0, 0.5f, MVNoteTypeQuarter, {{38}});
        AddNote(s, bar, 4, 0, 1.5f, MVNoteTypeQuarter, {{42}});
        AddNote(s, bar, 5, 0, 0.5f, MVNoteTypeEighth, {{35}});
        AddNote(s, bar, 5, 0, 1.0f, MVNoteTypeEighth, {{37}});
    }
    MVGraceNote* grace = AddGraceNote(s, graced, {{42}});
    // A new articulation goes to the front of the list, so setting staccato, accent and tenuto in
    // this order yields tenuto, accent, staccato. The cases that check indexes rely on that.
    for (MVAccentType a : {MVAccentStaccato, MVAccentAccent, MVAccentTenuto})
        EXPECT_TRUE(s.SetNoteAccent(chord, a));
    EXPECT_TRUE(s.SetNoteMark(chord, MVPauseMarkBreath));
    EXPECT_TRUE(s.SetNoteMark(chord, MVArpeggioUp));
    EXPECT_TRUE(s.SetSlideMark(chord, MVSlideInAbove, MVLineStraight));
    EXPECT_TRUE(s.SetSlideMark(chord, MVSlideOutDown, MVLineWavy));
    // The colours are written straight onto single pitches, in the place that the voice colour
    // command has to clear and later restore.
    red->pitches[0]->color = kRed;
    grace->pitches[0]->color = kBlue;
    green->pitches[0]->color = kGreen;
    // Only the first eighth is given the pair tremolo. The second takes part through the record of
    // the first, which is what the pair cases build on.
    EXPECT_TRUE(s.SetTremolo(eighths[0], MVTremoloTwoNote16th));
    EXPECT_TRUE(s.SetTremolo(eighths[3], MVTremolo32nd));
    MVNote* tab = s.GetCell(0, 3)->voices[0].notes.GetHead();
    EXPECT_TRUE(s.SetSlideMark(tab, MVSlideOutUp, MVLineCurved));
    EXPECT_TRUE(s.SetNoteAccent(tab, MVAccentStaccato));
    EXPECT_TRUE(s.SetNoteMark(s.GetCell(0, 4)->voices[0].notes.GetHead(), MVPauseMarkCaesura));
    // Commits the marks and colours set above, so that a case starts from a finished layout and
    // its dumps differ only by its own command.
    s.CommitChange();
    return score;
}

// The n-th note of a voice of a cell.
MVNote* At(MVScore& s, unsigned bar, unsigned stave, unsigned n = 0, unsigned voice = 0)
{
    // A missing cell or too large an index gives null and a recorded failure, not an abort, so the
    // caller still receives the null.
    MVCell* cell = s.GetCell(bar, stave);
    MVNote* note = cell ? cell->voices[voice].notes.GetHead() : nullptr;
    while (note && n--)
        note = static_cast<MVNote*>(note->next);
    EXPECT_NE(note, nullptr) << bar << "/" << stave << "/" << n;
    return note;
}

MVPitch* PitchAt(MVScore& s, unsigned bar, unsigned stave, unsigned n = 0, unsigned voice = 0)
{
    MVNote* note = At(s, bar, stave, n, voice);
    return note ? note->pitches[0] : nullptr;
}

MVNote* Chord(MVScore& s) { return At(s, 0, 0); }
// The lookup goes through the third note of the first bar on each call, so the checks see the
// grace note that is in the score at that moment.
MVGraceNote* Grace(MVScore& s) { return At(s, 0, 0, 2)->graceNotes; }

MVTremoloType OwnTremolo(const MVBaseNote* note)
{
    // The second note of a pair refers to the record of the first, so having a record isn't
    // enough. The owner stored in it tells the two apart, and the second note reports no tremolo
    // of its own.
    const MVTremolo* t = note->Marks().tremolo;
    return t && t->note == note ? t->type : MVTremoloNone;
}

MVPauseMarkType PauseType(const MVBaseNote* note)
{
    // A missing mark and a mark of type 0 give the same answer. A case that needs to tell them
    // apart must look at the pointer as well.
    const MVPauseMark* m = note->Marks().pauseMark;
    return m ? m->type : MVPauseMarkNone;
}

MVAccentType ArticulationAt(const MVBaseNote* note, unsigned index)
{
    // Counts from the head of the list and gives MVAccentNone past its end, so a check on a list
    // that is too short fails without reading a null mark.
    const MVArticulationMark* m = note->articulations.GetHead();
    while (m && index--)
        m = m->next;
    return m ? m->type : MVAccentNone;
}

using Case = mvtest::CommandCase;

template <class T>
MVCommand* Delete(MVScore& s, T* mark)
{
    // The template argument follows from the mark's type, so one helper serves articulations,
    // pause marks, arpeggios and slides.
    return new MVDeleteNoteMarkCommand<T>(&s, mark);
}

// The move tool's drag, recorded.
template <class T>
MVCommand* Move(MVScore& s, T* mark)
{
    // The old offsets are read before the drag changes them, since the command is built afterwards
    // and needs them for undo. A mark at 0, 0 ends at 0.25, -0.5 while the command receives 0, 0.
    const float x = mark->xOffset;
    const float y = mark->yOffset;
    mark->xOffset += 0.25f;
    mark->yOffset -= 0.5f;
    // The mark, its voice and the score are all flagged, because the offsets were written directly
    // and the next commit has to notice the change.
    mark->link.Dirty();
    mark->note->GetVoice()->MarkChanged();
    s.bLayoutDirty = true;
    return new MVSetNoteMarkOffsetCommand<T>(&s, mark, x, y);
}

// The flag after the factory is true where the lambda has already made the change that the command
// records, and false where the command must be executed to make it. The two functions after it
// check the done and the undone state; a null one leaves the work to the dump comparison.
const Case kCases[] = {
    {"AccentOnAChord", "Set Accent",
     [](MVScore& s) { return MVSetAccentExecution(&s, Chord(s), MVAccentFermata); }, false,
     [](MVScore& s) {
         // The fermata becomes the new head, ahead of the three articulations from the setup,
         // which makes four.
         EXPECT_EQ(ArticulationAt(Chord(s), 0), MVAccentFermata);
         EXPECT_EQ(Chord(s)->articulations.GetCount(), 4u);
     },
     nullptr},
    {"AccentOnTablature", "Set Accent",
     [](MVScore& s) { return MVSetAccentExecution(&s, At(s, 1, 3), MVAccentDownBow); }, false, nullptr, nullptr},
    {"AccentOnAGraceNote", "Set Accent",
     [](MVScore& s) { return MVSetAccentExecution(&s, Grace(s), MVAccentStaccato); }, false, nullptr, nullptr},
    {"AccentZeroRemovesAll", "Remove all articulations",
     [](MVScore& s) { return MVSetAccentExecution(&s, Chord(s), MVAccentNone); }, false,
     [](MVScore& s) { EXPECT_EQ(Chord(s)->articulations.GetCount(), 0u); },
     // Back in their order (the dump holds it), and the note's again.
     [](MVScore& s) {
         // Checking the first and the last place shows that undo didn't rebuild the list in
         // reverse, which is an easy mistake when marks are added at the head.
         EXPECT_EQ(ArticulationAt(Chord(s), 0), MVAccentTenuto);
         EXPECT_EQ(ArticulationAt(Chord(s), 2), MVAccentStaccato);
     }},
    {"TrillOnTheLastNoteRunsToTheBarEnd", "Set Ornament",
     [](MVScore& s) { return MVSetOrnamentExecution(&s, At(s, 0, 0, 2), MVOrnamentTrill); }, false,
     [](MVScore& s) {
         // As the last note of its voice it has no next note to stop the trill, so the length is
         // the body width of the bar less the note's position.
         MVNote* n = At(s, 0, 0, 2);
         EXPECT_EQ(n->ornament, MVOrnamentTrill);
         EXPECT_FLOAT_EQ(n->ornamentOffset, s.bars[0]->bodyWidth - n->position);
     },
     nullptr},
    {"TrillRunsToTheNextNote", "Set Ornament",
     [](MVScore& s) { return MVSetOrnamentExecution(&s, At(s, 0, 0, 0), MVOrnamentTrill); }, false,
     [](MVScore& s) { EXPECT_FLOAT_EQ(Chord(s)->ornamentOffset, 1.0f); }, nullptr},
    {"TrillOnAGraceNoteRunsToTheBarEnd", "Set Ornament",
     [](MVScore& s) { return MVSetOrnamentExecution(&s, Grace(s), MVOrnamentTrill); }, false,
     [](MVScore& s) {
         // A grace note is measured by its position in the bar, obtained through GetBarPosition,
         // and not by its own position field.
         EXPECT_FLOAT_EQ(Grace(s)->ornamentOffset, s.bars[0]->bodyWidth - Grace(s)->GetBarPosition());
     },
     nullptr},
    {"MordentHasNoLength", "Set Ornament",
     [](MVScore& s) {
         // These two lines prepare the starting state and are not the command's change: a trill of
         // length 2, which the mordent must bring to 0 and undo must bring back.
         At(s, 0, 4)->ornament = MVOrnamentTrill;
         At(s, 0, 4)->ornamentOffset = 2.0f;
         return MVSetOrnamentExecution(&s, At(s, 0, 4), MVOrnamentUpperMordent);
     },
     false,
     [](MVScore& s) {
         EXPECT_EQ(At(s, 0, 4)->ornament, MVOrnamentUpperMordent);
         EXPECT_EQ(At(s, 0, 4)->ornamentOffset, 0.0f);
     },
     [](MVScore& s) { EXPECT_EQ(At(s, 0, 4)->ornamentOffset, 2.0f); }},
    {"OrnamentLengthDragged", "Set Ornament Position",
     [](MVScore& s) {
         MVNote* n = At(s, 0, 2);
         // The length from before the drag is kept for the command, since the note already has the
         // new one when the command is built.
         const float before = n->ornamentOffset;
         n->ornamentOffset = 3.0f;
         n->voice->MarkChanged();
         s.bLayoutDirty = true;
         return new MVSetOrnamentOffsetCommand(&s, n, before);
     },
     true, nullptr, nullptr},
    {"BreathMarkOnPercussion", "Set Breath/Caesura",
     [](MVScore& s) { return new MVSetPauseMarkCommand(&s, At(s, 0, 4, 1), MVPauseMarkBreath); }, false,
     [](MVScore& s) { EXPECT_EQ(PauseType(At(s, 0, 4, 1)), MVPauseMarkBreath); },
     // The new mark stays, of type 0.
     [](MVScore& s) {
         // Undo sets the type back but keeps the mark object. The pointer has to be checked first,
         // because PauseType would give the same answer if there were no mark at all.
         ASSERT_NE(At(s, 0, 4, 1)->Marks().pauseMark, nullptr);
         EXPECT_EQ(PauseType(At(s, 0, 4, 1)), MVPauseMarkNone);
     }},
    {"BreathBecomesCaesura", "Set Breath/Caesura",
     [](MVScore& s) { return new MVSetPauseMarkCommand(&s, Chord(s), MVPauseMarkCaesura); }, false, nullptr,
     [](MVScore& s) { EXPECT_EQ(PauseType(Chord(s)), MVPauseMarkBreath); }},
    {"ArpeggioOnNumbered", "Set Arpeggio",
     [](MVScore& s) { return new MVSetArpeggioMarkCommand(&s, At(s, 0, 5), MVArpeggioDown); }, false, nullptr,
     nullptr},
    {"ArpeggioChanged", "Set Arpeggio",
     [](MVScore& s) { return new MVSetArpeggioMarkCommand(&s, Chord(s), MVArpeggioNoArrow); }, false, nullptr,
     nullptr},
    {"NewSlideInOnTablature", "Set Indeterminate Slide",
     [](MVScore& s) { return new MVSetSlideMarkCommand(&s, At(s, 0, 3), MVSlideInBelow, MVLineWavy); }, false,
     [](MVScore& s) {
         // A slide in is held apart from a slide out, and undo empties this place completely,
         // unlike the pause mark above, which stays behind with type 0.
         const MVSlideMark* m = At(s, 0, 3)->Marks().slideIn;
         ASSERT_NE(m, nullptr);
         EXPECT_EQ(m->type, MVSlideInBelow);
         EXPECT_EQ(m->lineType, MVLineWavy);
     },
     [](MVScore& s) { EXPECT_EQ(At(s, 0, 3)->Marks().slideIn, nullptr); }},
    {"SlideOutChangesItsKind", "Set Indeterminate Slide",
     [](MVScore& s) { return new MVSetSlideMarkCommand(&s, Chord(s), MVSlideOutUp, MVLineStraight); }, false,
     nullptr, nullptr},
    {"SingleNoteTremolo", "Set Tremolo",
     [](MVScore& s) { return new MVSetTremoloCommand(&s, MVTremoloBuzzRoll, At(s, 0, 2)); }, false,
     [](MVScore& s) { EXPECT_EQ(OwnTremolo(At(s, 0, 2)), MVTremoloBuzzRoll); }, nullptr},
    {"TremoloCleared", "Set Tremolo",
     [](MVScore& s) { return new MVSetTremoloCommand(&s, MVTremoloNone, At(s, 1, 0, 3)); }, false,
     [](MVScore& s) { EXPECT_EQ(OwnTremolo(At(s, 1, 0, 3)), MVTremoloNone); }, nullptr},
    {"PairOnTheSecondNoteOfAPair", "Set Tremolo",
     [](MVScore& s) { return new MVSetTremoloCommand(&s, MVTremoloTwoNoteEighth, At(s, 1, 0, 1)); }, false,
     [](MVScore& s) {
         // Notes 0 and 1 were a pair. Once note 1 starts a pair of its own it can't also end one,
         // so the record of note 0 is cleared.
         EXPECT_EQ(OwnTremolo(At(s, 1, 0, 0)), MVTremoloNone);
         EXPECT_EQ(OwnTremolo(At(s, 1, 0, 1)), MVTremoloTwoNoteEighth);
     },
     [](MVScore& s) {
         // Undo has to restore both notes: the type on note 0, and the place of note 1 as its
         // partner, which owns nothing yet counts as part of a valid pair.
         EXPECT_EQ(OwnTremolo(At(s, 1, 0, 0)), MVTremoloTwoNote16th);
         EXPECT_EQ(OwnTremolo(At(s, 1, 0, 1)), MVTremoloNone);
         EXPECT_TRUE(At(s, 1, 0, 1)->HasValidTwoNoteTremolo());
     }},
    {"PairTakesThePartnersTremolo", "Set Tremolo",
     [](MVScore& s) { return new MVSetTremoloCommand(&s, MVTremoloTwoNote64th, At(s, 1, 0, 2)); }, false,
     [](MVScore& s) {
         // The partner, note 3, had a 32nd tremolo of its own. It must give that up to become the
         // second half of the pair, and undo must hand it back.
         EXPECT_EQ(OwnTremolo(At(s, 1, 0, 3)), MVTremoloNone);
         EXPECT_TRUE(At(s, 1, 0, 3)->HasValidTwoNoteTremolo());
     },
     [](MVScore& s) { EXPECT_EQ(OwnTremolo(At(s, 1, 0, 3)), MVTremolo32nd); }},
    {"StemUp", "Stem direction set",
     [](MVScore& s) { return new MVSetStemDirectionCommand(&s, At(s, 0, 0, 1), MVOrientationUp); }, false,
     [](MVScore& s) {
         // Choosing a direction also fixes the stem, so undo must clear the flag along with the
         // direction.
         EXPECT_TRUE(At(s, 0, 0, 1)->bStemFixed);
         EXPECT_EQ(At(s, 0, 0, 1)->GetStemActualOrientation(), MVOrientationUp);
     },
     [](MVScore& s) { EXPECT_FALSE(At(s, 0, 0, 1)->bStemFixed); }},
    // Laid out up while the setting says down: undo gives back the setting.
    {"StemDownOnABassNote", "Stem direction set",
     [](MVScore& s) {
         // These checks state what the case depends on: the orientation in effect and the stored
         // setting differ at the start. If undo saved the first in place of the second, it would
         // write up into a setting that was down.
         EXPECT_EQ(At(s, 0, 1)->stemOrientation, MVOrientationUp);
         EXPECT_EQ(At(s, 0, 1)->fixedStemOrientation, MVOrientationDown);
         return new MVSetStemDirectionCommand(&s, At(s, 0, 1), MVOrientationDown);
     },
     false, [](MVScore& s) { EXPECT_EQ(At(s, 0, 1)->stemOrientation, MVOrientationDown); },
     [](MVScore& s) { EXPECT_EQ(At(s, 0, 1)->fixedStemOrientation, MVOrientationDown); }},
    {"StemDownOnTablature", "Stem direction set",
     [](MVScore& s) { return new MVSetStemDirectionCommand(&s, At(s, 0, 3), MVOrientationDown); }, false, nullptr,
     nullptr},
    {"StemOnNumbered", "Stem direction set",
     [](MVScore& s) { return new MVSetStemDirectionCommand(&s, At(s, 0, 5), MVOrientationUp); }, false, nullptr,
     nullptr},
    {"BeamDownOverARun", "Set Beam Orientation",
     [](MVScore& s) { return MVSetNoteBeamOrientationExecution(&s, At(s, 1, 0, 0), At(s, 1, 0, 3), MVOrientationDown); },
     false,
     [](MVScore& s) {
         // The run includes both of its end notes, so all four eighths must change.
         for (unsigned i = 0; i < 4; ++i)
             EXPECT_EQ(At(s, 1, 0, i)->beamOrientation, MVOrientationDown);
     },
     nullptr},
    // A numbered stave reads every beam as down; the settings still come back.
    {"BeamUpOnNumbered", "Set Beam Orientation",
     [](MVScore& s) { return MVSetNoteBeamOrientationExecution(&s, At(s, 0, 5, 0), At(s, 0, 5, 1), MVOrientationUp); },
     false, nullptr,
     [](MVScore& s) {
         // The notes started with automatic beaming. This reads the setting after undo, as the
         // done state doesn't show it on this stave.
         EXPECT_EQ(At(s, 0, 5, 0)->beamOrientation, MVOrientationAuto);
         EXPECT_EQ(At(s, 0, 5, 1)->beamOrientation, MVOrientationAuto);
     }},
    {"BeamBreak", "Change beam",
     [](MVScore& s) { return new MVSetNoteBeamBreakCommand(&s, At(s, 1, 0, 2), -1); }, false,
     [](MVScore& s) { EXPECT_EQ(At(s, 1, 0, 2)->beamBreak, -1); }, nullptr},
    {"NoteheadGroupOnPercussion", "Set notehead group",
     [](MVScore& s) { return new MVSetNoteheadGroupCommand(&s, PitchAt(s, 0, 4), static_cast<MVNoteHeadGroup>(3)); },
     false, nullptr, nullptr},
    {"ParenthesisOnTablature", "Set add parenthesis",
     [](MVScore& s) { return new MVSetAddParenthesisCommand(&s, PitchAt(s, 0, 3), true); }, false, nullptr, nullptr},
    {"GhostNote", "Set ghost note",
     [](MVScore& s) { return new MVSetGhostNoteCommand(&s, PitchAt(s, 1, 4), true); }, false, nullptr, nullptr},
    {"PitchColor", "Set pitch color",
     [](MVScore& s) { return new MVPitchColorCommand(&s, Chord(s)->pitches[1], kGreen); }, false, nullptr, nullptr},
    {"PitchColorCleared", "Set pitch color",
     [](MVScore& s) { return new MVPitchColorCommand(&s, PitchAt(s, 0, 0, 1), LGuiColor{}); }, false, nullptr,
     nullptr},
    {"VoiceColorClearsThePitchColors", "Set Voice Color",
     [](MVScore& s) { return MVVoiceColorExecution(s, 0, kGreen); }, false,
     [](MVScore& s) {
         // The voice takes the new colour and its pitches lose their own, including the pitch of a
         // grace note. One channel is enough to check because the red and blue test colours use no
         // other.
         EXPECT_EQ(s.voiceColors[0].green, kGreen.green);
         EXPECT_EQ(PitchAt(s, 0, 0, 1)->color.red, 0);
         EXPECT_EQ(Grace(s)->pitches[0]->color.blue, 0);
         // Another voice keeps its own.
         EXPECT_EQ(PitchAt(s, 0, 0, 0, 1)->color.green, kGreen.green);
     },
     [](MVScore& s) {
         // The colours of single pitches have to come back one by one, since the former voice
         // colour doesn't tell what they were.
         EXPECT_EQ(PitchAt(s, 0, 0, 1)->color.red, kRed.red);
         EXPECT_EQ(Grace(s)->pitches[0]->color.blue, kBlue.blue);
     }},
    {"VoiceColorOfVoiceOne", "Set Voice Color", [](MVScore& s) { return MVVoiceColorExecution(s, 1, kRed); }, false,
     [](MVScore& s) { EXPECT_EQ(PitchAt(s, 0, 0, 0, 1)->color.green, 0); }, nullptr},
    {"DeleteAMiddleArticulation", "Delete Note Mark",
     [](MVScore& s) { return Delete(s, Chord(s)->GetArticulationMark(MVAccentAccent)); }, false,
     [](MVScore& s) { EXPECT_EQ(Chord(s)->articulations.GetCount(), 2u); },
     [](MVScore& s) { EXPECT_EQ(ArticulationAt(Chord(s), 1), MVAccentAccent); }},
    {"DeleteTheTablatureArticulation", "Delete Note Mark",
     [](MVScore& s) { return Delete(s, At(s, 0, 3)->GetArticulationMark(MVAccentStaccato)); }, false, nullptr,
     nullptr},
    {"DeleteAPauseMark", "Delete Note Mark", [](MVScore& s) { return Delete(s, At(s, 0, 4)->Marks().pauseMark); },
     false, [](MVScore& s) { EXPECT_EQ(At(s, 0, 4)->Marks().pauseMark, nullptr); }, nullptr},
    {"DeleteAnArpeggio", "Delete Note Mark", [](MVScore& s) { return Delete(s, Chord(s)->Marks().arpeggio); }, false,
     [](MVScore& s) { EXPECT_EQ(Chord(s)->Marks().arpeggio, nullptr); }, nullptr},
    {"DeleteASlideIn", "Delete Note Mark", [](MVScore& s) { return Delete(s, Chord(s)->Marks().slideIn); }, false,
     nullptr, nullptr},
    {"DeleteATablatureSlide", "Delete Note Mark", [](MVScore& s) { return Delete(s, At(s, 0, 3)->Marks().slideOut); },
     false, nullptr, nullptr},
    {"MoveAnArticulation", "Move Note Mark",
     [](MVScore& s) { return Move(s, Chord(s)->GetArticulationMark(MVAccentStaccato)); }, true, nullptr, nullptr},
    {"MoveAPauseMark", "Move Note Mark", [](MVScore& s) { return Move(s, At(s, 0, 4)->Marks().pauseMark); }, true,
     nullptr, nullptr},
    {"MoveAnArpeggio", "Move Note Mark", [](MVScore& s) { return Move(s, Chord(s)->Marks().arpeggio); }, true, nullptr,
     nullptr},
    {"MoveASlide", "Move Note Mark", [](MVScore& s) { return Move(s, At(s, 0, 3)->Marks().slideOut); }, true, nullptr,
     nullptr},
};

// The parameter holds an index into kCases and a flag for the state in which the command is
// destroyed. Each case therefore runs twice, once destroyed done and once undone.
class MVNoteMarkCommands : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(MVNoteMarkCommands, RoundTrip)
{
    const Case& c = kCases[std::get<0>(GetParam())];
    SCOPED_TRACE(c.name);
    // The score is built anew for each run, so a case that prepares its own starting state can't
    // affect another.
    auto score = MakeScore();
    // The dump that includes note marks is passed in, so that the comparisons after undo and redo
    // cover the marks these commands change.
    mvtest::RunCommandCase(*score, c, std::get<1>(GetParam()), [](MVScore& s, mvtest::ObjectIds& ids) { return mvtest::DumpScoreWithMarks(s, ids); });
}

INSTANTIATE_TEST_SUITE_P(All, MVNoteMarkCommands,
                         testing::Combine(testing::Range(0, static_cast<int>(std::size(kCases))), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             // The case name is used as it stands, so it must consist of
                             // characters allowed in a test name and be unique. "StemUp" gives
                             // "StemUpDone" and "StemUpUndone".
                             return std::string(kCases[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "Undone" : "Done");
                         });

// --- Edge cases ------------------------------------------------------------------

// Execute, undo and redo leave the score as it was.
void ExpectNoChange(MVScore& score, MVCommand* command)
{
    // Callers pass a command fresh from new and don't keep it. The command must survive execute,
    // undo and redo without leaving a trace in the dump.
    mvtest::ExpectCommandChangesNothing(score, command, [](MVScore& s, mvtest::ObjectIds& ids) { return mvtest::DumpScoreWithMarks(s, ids); });
}

TEST(MVNoteMarkCommandsEdges, AccentFactory)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // The note has it already; unknown accents.
    EXPECT_EQ(MVSetAccentExecution(&s, Chord(s), MVAccentTenuto), nullptr);
    for (int accent : {-1, 13, 1000})
        EXPECT_EQ(MVSetAccentExecution(&s, Chord(s), static_cast<MVAccentType>(accent)), nullptr) << accent;
    EXPECT_EQ(MVSetAccentExecution(&s, nullptr, MVAccentStaccato), nullptr);
    // Accent 0 is not refused like the unknown values; it selects a different command, one that
    // removes all articulations. It isn't executed here, only identified by its type and then
    // freed.
    std::unique_ptr<MVCommand> remove(MVSetAccentExecution(&s, Chord(s), MVAccentNone));
    EXPECT_NE(dynamic_cast<MVRemoveArticulationsCommand*>(remove.get()), nullptr);
}

TEST(MVNoteMarkCommandsEdges, RemovingArticulationsOfANoteWithoutAny)
{
    auto score = MakeScore();
    // The bass note has no articulations, so undo has nothing to put back and must cope with an
    // empty list.
    ExpectNoChange(*score, new MVRemoveArticulationsCommand(score.get(), At(*score, 0, 1)));
}

// A mark a direct command would take away was there before it: the
// command leaves it alone, and deleting the command frees nothing.
TEST(MVNoteMarkCommandsEdges, AccentTheNoteHasIsNotTaken)
{
    auto score = MakeScore();
    // The factory would return null for an accent the note already has, so the command is
    // constructed directly to reach its own handling of that situation.
    ExpectNoChange(*score, new MVSetAccentCommand(score.get(), Chord(*score), MVAccentTenuto));
}

// Values outside their vocabularies: the factories build nothing and a
// command built with one changes nothing (they index glyph and name
// tables).
TEST(MVNoteMarkCommandsEdges, OutOfRangeValuesAreRefused)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // Each list tries a value below the range, the first one above it and a far larger one.
    for (int v : {-1, 7, 99})
        EXPECT_EQ(MVSetOrnamentExecution(&s, Chord(s), static_cast<MVOrnamentType>(v)), nullptr) << v;
    for (int v : {-1, 3, 1 << 30})
        EXPECT_EQ(MVSetNoteBeamOrientationExecution(&s, At(s, 1, 0), At(s, 1, 0, 3), static_cast<MVOrientation>(v)),
                  nullptr)
            << v;
    // Voices run from 0 to 3, so 4 is the first one refused. The value ~0u is the largest unsigned
    // number and would look like -1 in a signed comparison.
    for (unsigned v : {4u, 5u, ~0u})
        EXPECT_EQ(MVVoiceColorExecution(s, v, kRed), nullptr) << v;

    using Make = std::function<MVCommand*()>;
    // The rows call constructors, since factories that return null would never let the command's
    // own range check run. Each row holds a lambda, so its command is made only when its turn
    // comes, after the one before it has been tried on the same score.
    const std::pair<const char*, Make> refused[] = {
        {"ornament 7", [&] { return new MVSetOrnamentCommand(&s, Chord(s), static_cast<MVOrnamentType>(7)); }},
        {"pause 3", [&] { return new MVSetPauseMarkCommand(&s, Chord(s), static_cast<MVPauseMarkType>(3)); }},
        {"pause -1", [&] { return new MVSetPauseMarkCommand(&s, At(s, 0, 2), static_cast<MVPauseMarkType>(-1)); }},
        {"arpeggio 4", [&] { return new MVSetArpeggioMarkCommand(&s, Chord(s), static_cast<MVArpeggioType>(4)); }},
        {"slide 4", [&] { return new MVSetSlideMarkCommand(&s, At(s, 0, 2), static_cast<MVSlideType>(4), MVLineWavy); }},
        {"slide -1",
         [&] { return new MVSetSlideMarkCommand(&s, Chord(s), static_cast<MVSlideType>(-1), MVLineWavy); }},
        {"line 3",
         [&] { return new MVSetSlideMarkCommand(&s, Chord(s), MVSlideInAbove, static_cast<MVLineType>(3)); }},
        {"tremolo 7", [&] { return new MVSetTremoloCommand(&s, static_cast<MVTremoloType>(7), At(s, 1, 0, 1)); }},
        {"tremolo 14", [&] { return new MVSetTremoloCommand(&s, static_cast<MVTremoloType>(14), At(s, 1, 0, 1)); }},
        {"tremolo -1", [&] { return new MVSetTremoloCommand(&s, static_cast<MVTremoloType>(-1), At(s, 1, 0, 3)); }},
        {"stem auto", [&] { return new MVSetStemDirectionCommand(&s, Chord(s), MVOrientationAuto); }},
        {"stem 9", [&] { return new MVSetStemDirectionCommand(&s, Chord(s), static_cast<MVOrientation>(9)); }},
        {"beam 5",
         [&] { return new MVSetNoteBeamOrientationCommand(&s, At(s, 1, 0), At(s, 1, 0, 3), static_cast<MVOrientation>(5)); }},
        {"note head 9",
         [&] { return new MVSetNoteheadGroupCommand(&s, Chord(s)->pitches[0], static_cast<MVNoteHeadGroup>(9)); }},
        {"note head -1",
         [&] { return new MVSetNoteheadGroupCommand(&s, Chord(s)->pitches[0], static_cast<MVNoteHeadGroup>(-1)); }},
        {"voice 4", [&] { return new MVSetVoiceColorsCommand(&s, 4, kRed); }},
        {"null pitch", [&] { return new MVPitchColorCommand(&s, nullptr, kRed); }},
    };
    for (const auto& [name, make] : refused) {
        // Names the row in a failure message, because all rows share the same call below.
        SCOPED_TRACE(name);
        ExpectNoChange(s, make());
    }
}

// A mark that no note holds (or another note's slot holds another mark)
// is not taken, and never freed by the command.
TEST(MVNoteMarkCommandsEdges, DeletingAMarkNoNoteHolds)
{
    auto score = MakeScore();
    // The mark lives on the stack and has no note. A command that took ownership of it would
    // delete memory that never came from new.
    MVPauseMark loose(MVPauseMarkBreath, nullptr);
    ExpectNoChange(*score, Delete(*score, &loose));
    // It names a note, which holds another mark.
    MVArpeggioMark stray(MVArpeggioUp, Chord(*score));
    ExpectNoChange(*score, Delete(*score, &stray));
    // The chord has a staccato too, so a search by type would find a match. Only a comparison by
    // address shows that this mark is not in the list.
    MVArticulationMark unlisted(MVAccentStaccato, Chord(*score));
    ExpectNoChange(*score, Delete(*score, &unlisted));
    // Both marks are cut loose from the chord before they go out of scope, so neither refers to it
    // when it is destroyed.
    stray.note = nullptr;
    unlisted.note = nullptr;
}

// The editor's automatic-beaming toggle follows a note set to 0 or -1.
TEST(MVNoteMarkCommandsEdges, BeamBreakTellsTheAutomaticBeamingToggle)
{
    auto score = MakeScore();
    MVNote* note = At(*score, 1, 0, 1);
    // A toggle is due only when the value contradicts the present mode: -1 while automatic beaming
    // is on, or 0 while it is off. Other values, such as -16 or the largest int32_t, never ask for
    // one.
    const struct {
        int32_t value;
        bool autoBeaming;
        bool toggles;
    } rows[] = {
        {-1, true, true}, {-1, false, false}, {0, false, true}, {0, true, false}, {-16, true, false}, {2147483647, false, false},
    };
    for (const auto& row : rows) {
        // Earlier rows leave their value on the note, so it is reset to give each command the same
        // start.
        note->beamBreak = 0;
        MVSetNoteBeamBreakCommand command(score.get(), note, row.value);
        // The question is asked after execution, the state in which an editor would have just
        // applied the setting.
        command.Execute();
        EXPECT_EQ(command.AutoBeamingMustToggle(row.autoBeaming), row.toggles) << row.value << " " << row.autoBeaming;
    }
}

// A new ornament gets its node and loses it on undo; a deleted mark's node
// leaves the scene.
TEST(MVNoteMarkCommandsEdges, SceneFollows)
{
    auto score = MakeScore();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    MVNote* note = At(s, 0, 2);
    // Confirms that there is no node beforehand; otherwise finding one after the command would
    // prove nothing.
    EXPECT_EQ(note->links[MVBaseNote::kOrnamentLink].Find(&driver.root), nullptr);
    ASSERT_TRUE(driver.Do(MVSetOrnamentExecution(&s, note, MVOrnamentTurn)));
    EXPECT_NE(note->links[MVBaseNote::kOrnamentLink].Find(&driver.root), nullptr);
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(note->links[MVBaseNote::kOrnamentLink].Find(&driver.root), nullptr);

    // The pointer is kept across the deletion. The mark stays alive in the command, so its link
    // can still be asked for a node while the mark is off the note.
    MVArpeggioMark* arpeggio = Chord(s)->Marks().arpeggio;
    ASSERT_NE(arpeggio->link.Find(&driver.root), nullptr);
    ASSERT_TRUE(driver.Do(Delete(s, arpeggio)));
    EXPECT_EQ(arpeggio->link.Find(&driver.root), nullptr);
    ASSERT_TRUE(driver.Undo());
    EXPECT_NE(arpeggio->link.Find(&driver.root), nullptr);
}

// A pair's first note loses its tremolo, then goes with its record: the
// second note must not keep pointing at the freed record.
TEST(MVNoteMarkCommandsEdges, ClearedPairThenItsFirstNoteDeleted)
{
    auto score = MakeScore();
    MVScore& s = *score;
    {
        mvtest::CommandDriver driver(s);
        ASSERT_TRUE(driver.Do(new MVSetTremoloCommand(&s, MVTremoloNone, At(s, 1, 0, 0))));
        // By now the first note has an empty tremolo record but still owns it, and the record goes
        // with the note. When the block ends, the driver destroys both commands in their done
        // state.
        ASSERT_TRUE(driver.Do(MVDeleteNoteExecution(s, *At(s, 1, 0, 0))));
    }
    // With the first eighth gone, index 0 names the former second note of the pair.
    MVNote* second = At(s, 1, 0, 0);
    // The voice is marked and the layout requested so that the commit works on the remaining notes
    // again. A reference to the freed record would be followed there or in the check below.
    second->voice->MarkChanged();
    s.bLayoutDirty = true;
    s.CommitChange();
    EXPECT_FALSE(second->HasValidTwoNoteTremolo());
}

} // namespace
