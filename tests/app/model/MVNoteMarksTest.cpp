/*
 * Exercises the marks a note can carry: tremolos, articulations, pause marks, arpeggios and
 * slides. Changes go through the score's setters by type or through attach and detach calls with
 * ready marks, and the tests check the note's slots or articulation list along with bLayoutDirty.
 * Most of them call Settle between steps so that the dirty flag tells about the next call alone. A
 * detached mark keeps its note pointer, so whether it is still in place has to be judged by the
 * slot or list, not by that pointer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/SceneTestSupport.h"

namespace {

using mvtest::FirstNote;

// The list links are typed as the base class, hence the cast. It is not checked, so this suits
// lists whose entries are MVNote objects, rests included; at the end of the list null stays null.
MVNote* Next(MVNote* note)
{
    return static_cast<MVNote*>(note->next);
}

// Two eighths, a quarter and a rest in one bar.
std::unique_ptr<MVScore> PairScore()
{
    // The tests name the entries a, b, c and rest in this order. The two eighths can form a
    // two-note tremolo, while the quarter after them has another value and can't pair with b.
    return mvtest::ScoreBuilder()
        .Part("A", {mvtest::Standard()})
        .Bars(1)
        .Systems(1)
        .Note(0, 0, 0, 0.5f, MVNoteTypeEighth, {35})
        .Note(0, 0, 0, 1.0f, MVNoteTypeEighth, {37})
        .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {39})
        .Rest(0, 0, 0, 2.5f, MVNoteTypeQuarter)
        .Build();
}

// The score was committed and nothing is waiting for the layout.
void Settle(MVScore& score)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the calling test
    // goes on.
    score.CommitChange();
    ASSERT_FALSE(score.bLayoutDirty);
}

} // namespace

TEST(MVNoteMarks, TremoloTables)
{
    // For a tremolo type: the strokes drawn, how many times the note is played, and the value of
    // those repeats.
    struct Row {
        int32_t type;
        uint32_t strokes;
        uint32_t plays;
        MVNoteType played;
    };
    // For types 1 to 4 the plays double with each stroke, so 3 strokes give 8. Type 5 draws one
    // stroke but plays like type 4. The gap from 6 to 9 and the values outside the range give the
    // neutral row: no strokes, one play, no note type.
    const Row rows[] = {
        {0, 0, 1, kMVNoteTypeNone},  {1, 1, 2, MVNoteTypeEighth},       {2, 2, 4, MVNoteTypeSixteenth},
        {3, 3, 8, MVNoteTypeThirtySecond}, {4, 4, 16, MVNoteTypeSixtyFourth}, {5, 1, 16, MVNoteTypeSixtyFourth},
        {6, 0, 1, kMVNoteTypeNone},  {7, 0, 1, kMVNoteTypeNone},        {8, 0, 1, kMVNoteTypeNone},
        {9, 0, 1, kMVNoteTypeNone},  {10, 1, 2, MVNoteTypeEighth},      {11, 2, 4, MVNoteTypeSixteenth},
        {12, 3, 8, MVNoteTypeThirtySecond}, {13, 4, 16, MVNoteTypeSixtyFourth}, {14, 0, 1, kMVNoteTypeNone},
        {-1, 0, 1, kMVNoteTypeNone}, {INT32_MAX, 0, 1, kMVNoteTypeNone}, {INT32_MIN, 0, 1, kMVNoteTypeNone},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(MVTremolo::GetStrokeNumber(r.type), r.strokes) << r.type;
        // Preset to a value that no row expects, so a call that left the output untouched would
        // fail the check.
        MVNoteType played = MVNoteTypeWhole;
        EXPECT_EQ(MVTremolo::GetPlayTimes(r.type, played), r.plays) << r.type;
        EXPECT_EQ(played, r.played) << r.type;
        // Type 0 is valid although it draws nothing; it is how a tremolo is switched off.
        EXPECT_EQ(MVIsValidTremoloType(r.type), (r.type >= 0 && r.type <= 5) || (r.type >= 10 && r.type <= 13))
            << r.type;
    }
    // Both name tables leave out the types before their first one, so the index is the type minus
    // 1 or minus 10. Type 0 has no name and must not be looked up.
    EXPECT_STREQ(arSingleNoteTremoloName[MVTremoloBuzzRoll - 1], "Buzz roll");
    EXPECT_STREQ(arTwoNoteTremoloName[MVTremoloTwoNote64th - 10], "64th between notes");
}

TEST(MVNoteMarks, SetTremoloMakesValidPairs)
{
    auto score = PairScore();
    MVNote* a = FirstNote(*score, 0);
    MVNote* b = Next(a);
    MVNote* c = Next(b);
    MVNote* rest = Next(c);

    // The setter writes a record on the first note. The second note learns of it in the layout, so
    // the partner checks come after Settle.
    ASSERT_TRUE(score->SetTremolo(a, MVTremoloTwoNoteEighth));
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_TRUE(a->GetVoice()->bChanged);
    Settle(*score);
    // The layout tells the second note; both sound for half their value.
    EXPECT_EQ(b->Marks().partnerTremolo, a->Marks().tremolo);
    EXPECT_TRUE(a->HasValidTwoNoteTremolo());
    EXPECT_TRUE(b->HasValidTwoNoteTremolo());
    // An eighth lasts 32 units here, so each note of the pair sounds for 16.
    EXPECT_FLOAT_EQ(score->ComputeNoteDuration(a), 16.0f);
    EXPECT_FLOAT_EQ(score->ComputeNoteDuration(b), 16.0f);
    EXPECT_EQ(MVTremolo::FindTwoNoteTremoloTarget(*a), b);

    // A partner of another value breaks the pair.
    b->noteType = MVNoteTypeQuarter;
    // The note value was written directly and nothing was committed, yet the pair is already
    // invalid: the partner is worked out from the current notes on each call, not remembered from
    // the layout.
    EXPECT_EQ(MVTremolo::FindTwoNoteTremoloTarget(*a), nullptr);
    EXPECT_FALSE(a->HasValidTwoNoteTremolo());
    b->noteType = MVNoteTypeEighth;

    // A partner that starts a tremolo of its own cancels the first one:
    // setting it drops its reference to the first note's record.
    ASSERT_TRUE(score->SetTremolo(b, MVTremoloTwoNote16th));
    // The reference is gone before the next layout, so the first note can't pair with b even
    // though its own record still has a two-note type.
    EXPECT_EQ(b->Marks().partnerTremolo, nullptr);
    EXPECT_FALSE(a->HasValidTwoNoteTremolo());
    EXPECT_FALSE(b->HasValidTwoNoteTremolo()) << "the quarter after it has another value";
    Settle(*score);

    // A single-note tremolo never halves; changing the type keeps the
    // record, 0 included.
    MVTremolo* own = a->Marks().tremolo;
    ASSERT_TRUE(score->SetTremolo(a, MVTremolo32nd));
    EXPECT_EQ(a->Marks().tremolo, own);
    EXPECT_EQ(own->type, MVTremolo32nd);
    EXPECT_FALSE(a->HasValidTwoNoteTremolo());
    ASSERT_TRUE(score->SetTremolo(a, MVTremoloNone));
    EXPECT_EQ(a->Marks().tremolo, own);
    EXPECT_EQ(own->type, MVTremoloNone);
    // The record remains with type 0, so code that asks whether a note has a tremolo must look at
    // the type or at ShowTremolo, not just at the pointer.
    EXPECT_FALSE(own->ShowTremolo());

    // Setting the same type again changes nothing.
    Settle(*score);
    // Succeeding and changing something are separate: the setter returns true here but leaves the
    // layout alone.
    ASSERT_TRUE(score->SetTremolo(a, MVTremoloNone));
    EXPECT_FALSE(score->bLayoutDirty);
    // 0 on a note without a record makes none.
    ASSERT_TRUE(score->SetTremolo(c, MVTremoloNone));
    EXPECT_EQ(c->Marks().tremolo, nullptr);
    EXPECT_FALSE(score->bLayoutDirty);

    // A rest has no partner and shows no tremolo.
    ASSERT_TRUE(score->SetTremolo(rest, MVTremolo16th));
    // Setting the type on a rest succeeds and makes a record; it is the partner search and
    // ShowTremolo that leave rests out.
    EXPECT_EQ(MVTremolo::FindTwoNoteTremoloTarget(*rest), nullptr);
    EXPECT_FALSE(rest->Marks().tremolo->ShowTremolo());
    EXPECT_TRUE(c->Marks().tremolo == nullptr);
}

TEST(MVNoteMarks, TremoloOnNumberedStavesIsNotShown)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Numbered()})
                     .Bars(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Build();
    MVNote* note = FirstNote(*score, 0);
    // The record is stored on a numbered stave too. The stave kind is looked at when ShowTremolo
    // is asked, not when the type is set.
    ASSERT_TRUE(score->SetTremolo(note, MVTremolo16th));
    EXPECT_FALSE(note->Marks().tremolo->ShowTremolo());
    // A record whose note reaches no stave is shown.
    MVNote loose;
    loose.pitches.Add(MVScore::CreatePitch(35, MVAccidentalNone, 64));
    MVTremolo tremolo(MVTremolo16th, &loose);
    EXPECT_TRUE(tremolo.ShowTremolo());
}

TEST(MVNoteMarks, SettersRefuseUnknownTypes)
{
    auto score = PairScore();
    MVNote* note = FirstNote(*score, 0);
    Settle(*score);
    // Values no table has a row for are refused where they enter, and the
    // note is left as it was.
    for (int32_t t : {6, 9, 14, -1, 1000})
        EXPECT_FALSE(score->SetTremolo(note, static_cast<MVTremoloType>(t))) << t;
    // Here 0 is refused, unlike with tremolos and arpeggios, where it is a valid "none".
    for (int32_t t : {0, 13, -1})
        EXPECT_FALSE(score->SetNoteAccent(note, static_cast<MVAccentType>(t))) << t;
    EXPECT_FALSE(score->SetNoteMark(note, static_cast<MVPauseMarkType>(3)));
    EXPECT_FALSE(score->SetNoteMark(note, static_cast<MVArpeggioType>(4)));
    EXPECT_FALSE(score->SetNoteMark(note, static_cast<MVArpeggioType>(-1)));
    EXPECT_FALSE(score->SetSlideMark(note, static_cast<MVSlideType>(4), MVLineStraight));
    // The slide type is valid and the line type is not, so both are checked before anything is
    // stored.
    EXPECT_FALSE(score->SetSlideMark(note, MVSlideOutUp, static_cast<MVLineType>(3)));
    // The factory returns null for an unknown type, so its result needs a check before use.
    EXPECT_EQ(MVScore::CreateSlideMark(static_cast<MVSlideType>(-2), MVLineCurved), nullptr);
    EXPECT_FALSE(score->SetTremolo(nullptr, MVTremolo16th));
    EXPECT_FALSE(score->SetNoteAccent(nullptr, MVAccentStaccato));
    EXPECT_FALSE(score->bLayoutDirty);
    // The slots are still null, which shows that the types are checked before a record is made.
    EXPECT_EQ(note->Marks().tremolo, nullptr);
    EXPECT_EQ(note->Marks().pauseMark, nullptr);
    EXPECT_EQ(note->Marks().arpeggio, nullptr);
    EXPECT_EQ(note->Marks().slideIn, nullptr);
    EXPECT_EQ(note->Marks().slideOut, nullptr);
    EXPECT_TRUE(note->articulations.IsEmpty());

    // Ready marks of an unknown type are refused too and stay the caller's.
    MVArticulationMark bad(static_cast<MVAccentType>(40), nullptr);
    // These marks live on the stack. A refused mark must not be linked in or kept, as the note
    // would be left with a pointer to an object that ends with this test.
    EXPECT_FALSE(score->AttachNoteMark(note, &bad));
    MVPauseMark badPause(static_cast<MVPauseMarkType>(7), nullptr);
    EXPECT_FALSE(score->AttachNoteMark(note, &badPause));
    MVArpeggioMark badArpeggio(static_cast<MVArpeggioType>(9), nullptr);
    EXPECT_FALSE(score->AttachNoteMark(note, &badArpeggio));
    MVSlideMark badSlide(static_cast<MVSlideType>(5), MVLineStraight, nullptr);
    EXPECT_FALSE(score->AttachNoteMark(note, &badSlide));
    MVSlideMark badLine(MVSlideInAbove, static_cast<MVLineType>(-1), nullptr);
    EXPECT_FALSE(score->AttachNoteMark(note, &badLine));
    EXPECT_EQ(bad.note, nullptr);
    EXPECT_FALSE(score->bLayoutDirty);
}

TEST(MVNoteMarks, SettingMarksByType)
{
    auto score = PairScore();
    MVNote* note = FirstNote(*score, 0);
    Settle(*score);

    // Arpeggio: 0 on a note without one does nothing; on one it is kept.
    EXPECT_TRUE(score->SetNoteMark(note, MVArpeggioNone));
    EXPECT_EQ(note->Marks().arpeggio, nullptr);
    EXPECT_FALSE(score->bLayoutDirty);
    EXPECT_TRUE(score->SetNoteMark(note, MVArpeggioUp));
    // Kept to show that setting MVArpeggioNone later changes the type of this same mark and does
    // not remove it.
    MVArpeggioMark* arpeggio = note->Marks().arpeggio;
    ASSERT_NE(arpeggio, nullptr);
    EXPECT_EQ(arpeggio->note, note);
    EXPECT_EQ(arpeggio->type, MVArpeggioUp);
    EXPECT_TRUE(score->bLayoutDirty);
    Settle(*score);
    EXPECT_TRUE(score->SetNoteMark(note, MVArpeggioNone));
    EXPECT_EQ(note->Marks().arpeggio, arpeggio);
    EXPECT_EQ(arpeggio->type, MVArpeggioNone);
    EXPECT_TRUE(score->bLayoutDirty);

    // SetNoteMark is overloaded on the enum type, which picks the slot: a pause type leaves the
    // arpeggio as it is.
    EXPECT_TRUE(score->SetNoteMark(note, MVPauseMarkCaesura));
    ASSERT_NE(note->Marks().pauseMark, nullptr);
    EXPECT_EQ(note->Marks().pauseMark->type, MVPauseMarkCaesura);

    // Slides: types 2-3 fill the slide-out member only.
    EXPECT_TRUE(score->SetSlideMark(note, MVSlideOutUp, MVLineCurved));
    EXPECT_EQ(note->Marks().slideIn, nullptr);
    ASSERT_NE(note->Marks().slideOut, nullptr);
    MVSlideMark* out = note->Marks().slideOut;
    EXPECT_TRUE(score->SetSlideMark(note, MVSlideOutDown, MVLineWavy));
    // A second slide-out rewrites the existing mark, type and line together. The slide-in set next
    // goes into its own slot and leaves this one in place.
    EXPECT_EQ(note->Marks().slideOut, out);
    EXPECT_EQ(out->type, MVSlideOutDown);
    EXPECT_EQ(out->lineType, MVLineWavy);
    EXPECT_TRUE(score->SetSlideMark(note, MVSlideInBelow, MVLineStraight));
    ASSERT_NE(note->Marks().slideIn, nullptr);
    EXPECT_EQ(note->Marks().slideOut, out);
    EXPECT_STREQ(arSlideName[out->type], "Fall");

    // Accents: one of each type, newest first.
    EXPECT_TRUE(score->SetNoteAccent(note, MVAccentStaccato));
    EXPECT_TRUE(score->SetNoteAccent(note, MVAccentFermata));
    // Staccato is already there, so the count stays at 2 and Fermata stays at the head: repeating
    // a type doesn't move it to the front.
    EXPECT_TRUE(score->SetNoteAccent(note, MVAccentStaccato));
    EXPECT_EQ(note->articulations.GetCount(), 2u);
    EXPECT_EQ(note->articulations.GetHead()->type, MVAccentFermata);
    EXPECT_EQ(note->GetArticulationMark(MVAccentStaccato)->note, note);
    EXPECT_EQ(note->GetArticulationMark(MVAccentTenuto), nullptr);
    // Goes through the base class and a const pointer, so the const overload is tested as well.
    const MVBaseNote* constNote = note;
    EXPECT_EQ(constNote->GetArticulationMark(MVAccentFermata), note->articulations.GetHead());
    EXPECT_STREQ(arAccentName[MVAccentStrong], "Accent Strong");
}

TEST(MVNoteMarks, AttachAndDetachReadyMarks)
{
    auto score = PairScore();
    MVNote* a = FirstNote(*score, 0);
    MVNote* b = Next(a);
    Settle(*score);

    // A slide leaves its note and keeps its note pointer, then comes back.
    ASSERT_TRUE(score->SetSlideMark(a, MVSlideInAbove, MVLineStraight));
    // Detaching hands the mark over without deleting it. A second call finds the slot empty and
    // returns null.
    MVSlideMark* in = score->DetachSlideInMark(a);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(a->Marks().slideIn, nullptr);
    EXPECT_EQ(in->note, a);
    EXPECT_EQ(score->DetachSlideInMark(a), nullptr);
    EXPECT_TRUE(score->AttachNoteMark(a, in));
    EXPECT_EQ(a->Marks().slideIn, in);
    // This form takes only the mark and finds the slot through the mark's own note pointer, which
    // is why that pointer has to survive a detach.
    score->DetachNoteMark(in);
    EXPECT_EQ(a->Marks().slideIn, nullptr);
    EXPECT_EQ(in->note, a);
    // A mark still held by one note cannot go to another.
    EXPECT_TRUE(score->AttachNoteMark(a, in));
    EXPECT_FALSE(score->AttachNoteMark(b, in));
    EXPECT_EQ(b->Marks().slideIn, nullptr);

    MVSlideMark* made = MVScore::CreateSlideMark(MVSlideOutDown, MVLineCurved);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->note, nullptr);
    EXPECT_TRUE(score->AttachNoteMark(b, made));
    EXPECT_EQ(b->Marks().slideOut, made);
    EXPECT_EQ(score->DetachSlideOutMark(b), made);
    // After the detach no note holds the mark, so the test has to delete it.
    delete made;

    // A pause mark replaces the one there; a null one removes it.
    ASSERT_TRUE(score->SetNoteMark(a, MVPauseMarkBreath));
    auto* caesura = new MVPauseMark(MVPauseMarkCaesura, nullptr);
    EXPECT_TRUE(score->AttachNoteMark(a, caesura));
    EXPECT_EQ(a->Marks().pauseMark, caesura);
    EXPECT_EQ(caesura->note, a);
    // The template argument is spelled out because nullptr alone can't tell which kind of mark,
    // and so which slot, is meant.
    EXPECT_TRUE(score->AttachNoteMark<MVPauseMark>(a, nullptr));
    EXPECT_EQ(a->Marks().pauseMark, nullptr);
    EXPECT_FALSE(score->AttachNoteMark<MVPauseMark>(nullptr, nullptr));
    auto* arpeggio = new MVArpeggioMark(MVArpeggioDown, nullptr);
    EXPECT_TRUE(score->AttachNoteMark(a, arpeggio));
    EXPECT_EQ(a->Marks().arpeggio, arpeggio);

    // Articulations: pushed to the front once, unlinked on detach.
    auto* tenuto = new MVArticulationMark(MVAccentTenuto, nullptr);
    ASSERT_TRUE(score->SetNoteAccent(a, MVAccentStaccato));
    EXPECT_TRUE(score->AttachNoteMark(a, tenuto));
    // Attaching a mark its note already holds succeeds and changes nothing. The count of 2 is
    // staccato plus one tenuto; linking it twice would make the list run in a circle.
    EXPECT_TRUE(score->AttachNoteMark(a, tenuto));
    EXPECT_EQ(a->articulations.GetCount(), 2u);
    EXPECT_EQ(a->articulations.GetHead(), tenuto);
    EXPECT_FALSE(score->AttachNoteMark(b, tenuto)) << "a mark of another note's list";
    Settle(*score);
    score->DetachNoteMark(tenuto);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_EQ(a->articulations.GetCount(), 1u);
    EXPECT_EQ(tenuto->next, nullptr);
    EXPECT_EQ(tenuto->note, a);
    Settle(*score);
    // The mark still points to its note, so the list itself has to be searched to see that there
    // is nothing to remove.
    score->DetachNoteMark(tenuto);
    EXPECT_FALSE(score->bLayoutDirty) << "not in the list any more";
    delete tenuto;
}

// Undo puts a mark back where it was: an articulation at its place in the
// list, a pause mark or arpeggio into its slot after a detach that keeps
// the mark's note.
TEST(MVNoteMarks, MarksBackInTheirPlaces)
{
    auto score = PairScore();
    MVNote* a = FirstNote(*score, 0);
    MVNote* b = Next(a);
    for (MVAccentType t : {MVAccentStaccato, MVAccentAccent, MVAccentTenuto})
        ASSERT_TRUE(score->SetNoteAccent(a, t));
    auto order = [a] {
        std::string text;
        for (const MVArticulationMark* m = a->articulations.GetHead(); m; m = m->next)
            text += std::to_string(m->type) + " ";
        return text;
    };
    // Newest first: staccato is 1, accent 3 and tenuto 5, set in that order, so they read back
    // reversed.
    ASSERT_EQ(order(), "5 3 1 ");
    // The rows work on one list, each starting from the result of the row before. The index counts
    // positions without the mark itself: taking 3 out of 5 3 1 leaves 5 1, so index 1 restores the
    // order and index 2 gives 5 1 3. An index past the end, such as 99, appends.
    const struct {
        MVAccentType type;
        uint32_t index;
        const char* expected;
    } rows[] = {{MVAccentAccent, 1, "5 3 1 "}, {MVAccentStaccato, 2, "5 3 1 "}, {MVAccentTenuto, 0, "5 3 1 "},
                {MVAccentStaccato, 99, "5 3 1 "}, {MVAccentAccent, 2, "5 1 3 "}};
    for (const auto& row : rows) {
        MVArticulationMark* mark = a->GetArticulationMark(row.type);
        ASSERT_NE(mark, nullptr);
        score->DetachNoteMark(mark);
        Settle(*score);
        EXPECT_TRUE(score->AttachArticulationMarkAt(a, mark, row.index));
        EXPECT_TRUE(score->bLayoutDirty);
        EXPECT_EQ(mark->note, a);
        EXPECT_EQ(order(), row.expected) << row.type << " at " << row.index;
    }
    // Already in the list: nothing moves. Another note's mark, an unknown
    // type: refused.
    EXPECT_TRUE(score->AttachArticulationMarkAt(a, a->GetArticulationMark(MVAccentTenuto), 2));
    // The requested index 2 was ignored, as the mark is still linked. To move a mark it has to be
    // detached first.
    EXPECT_EQ(order(), "5 1 3 ");
    EXPECT_FALSE(score->AttachArticulationMarkAt(b, a->GetArticulationMark(MVAccentTenuto), 1));
    MVArticulationMark unknown(static_cast<MVAccentType>(13), nullptr);
    EXPECT_FALSE(score->AttachArticulationMarkAt(a, &unknown, 1));
    // Neither refused call added or removed an entry, so the tenuto is still in its own note's
    // list.
    EXPECT_EQ(a->articulations.GetCount(), 3u);

    ASSERT_TRUE(score->SetNoteMark(a, MVPauseMarkBreath));
    ASSERT_TRUE(score->SetNoteMark(a, MVArpeggioUp));
    MVPauseMark* pause = a->Marks().pauseMark;
    MVArpeggioMark* arpeggio = a->Marks().arpeggio;
    Settle(*score);
    score->DetachNoteMark(pause);
    score->DetachNoteMark(arpeggio);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_EQ(a->Marks().pauseMark, nullptr);
    EXPECT_EQ(a->Marks().arpeggio, nullptr);
    EXPECT_EQ(pause->note, a);
    Settle(*score);
    // Detached twice: the note's slot is not this mark's any more.
    score->DetachNoteMark(pause);
    // The slot is compared with the mark before it is cleared. If the note pointer alone were
    // trusted, a second detach could empty a slot that holds another mark by then.
    EXPECT_FALSE(score->bLayoutDirty);
    EXPECT_TRUE(score->AttachNoteMark(a, pause));
    EXPECT_TRUE(score->AttachNoteMark(a, arpeggio));
    EXPECT_EQ(a->Marks().pauseMark, pause);
    EXPECT_EQ(a->Marks().arpeggio, arpeggio);
}

TEST(MVNoteMarks, OrnamentAndNoteHeadVocabularies)
{
    // The range runs past both ends of each vocabulary. 7 and 8 are the values where they differ:
    // valid for note heads, not for ornaments.
    for (int v = -2; v < 12; ++v) {
        EXPECT_EQ(MVIsValidOrnamentType(v), v >= 0 && v <= 6) << v;
        EXPECT_EQ(MVIsValidNoteHeadGroup(v), v >= 0 && v <= 8) << v;
    }
}
