/*
 * Exercises notes as members of a score's voices: creating them, attaching them in position order,
 * moving, converting and destroying them, and what those edits do to change flags, tuplets, slurs
 * and grace note chains. The helpers build loose notes and small scores and turn the linked lists
 * into vectors that compare in one line. Where flags matter, a test commits the score first, edits
 * through MVScore and then reads voices and bars directly. Ownership follows attachment: a note in
 * a voice is left to the score, while a loose one has to be deleted by its test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Walks the voice's own links from the head, so the vector shows the list order as it stands and
// not an order derived from positions. The link has a base type, hence the cast.
std::vector<MVNote*> MVNoteTestList(const MVVoice& voice)
{
    std::vector<MVNote*> out;
    for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
        out.push_back(n);
    return out;
}

// The note returned is in no voice yet. The caller owns it until it is attached, and deletes it if
// that attach is refused.
MVNote* MVNoteTestAt(float x)
{
    MVNote* note = MVScore::CreateNote();
    note->position = x;
    return note;
}

// Committing resets bChanged and bLayoutDirty, so flags read afterwards stem from the next edit
// alone. A commit also runs the layout, which may turn stems.
void MVNoteTestClearFlags(MVScore& score)
{
    score.CommitChange();
}

// Gives one entry per voice in voice order, which is why the expected vectors hold four values for
// a cell.
std::vector<bool> MVNoteTestFlags(const MVCell& cell)
{
    std::vector<bool> out;
    for (const MVVoice& v : cell.voices)
        out.push_back(v.bChanged);
    return out;
}

// Two staves in the part give each bar the cells (bar, 0) and (bar, 1), so tests can check that an
// edit on one staff leaves the other alone.
std::unique_ptr<MVScore> MVNoteTestScore(unsigned bars = 3)
{
    return mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Standard()}).Bars(bars).Build();
}

} // namespace

TEST(MVNote, Defaults)
{
    MVNote* note = MVScore::CreateNote();
    EXPECT_EQ(note->noteType, MVNoteTypeQuarter);
    EXPECT_EQ(note->fileIndex, -1);
    EXPECT_EQ(note->stemOrientation, MVOrientationDown);
    EXPECT_EQ(note->beamOrientation, MVOrientationAuto);
    EXPECT_FLOAT_EQ(note->GetStemLength(), 0.875f);
    EXPECT_TRUE(note->pitches.IsEmpty());
    EXPECT_EQ(note->GetCell(), nullptr);
    EXPECT_EQ(note->GetNoteClassType(), MVNoteClassNote);
    // This note was never attached, so no score will release it.
    delete note;

    // A rest carries a single pitch that gives its height on the staff, and that pitch points back
    // to the rest. Without an argument the step is 75; CreateRest(30) below replaces it.
    MVNote* rest = MVScore::CreateRest();
    ASSERT_EQ(rest->pitches.GetCount(), 1u);
    EXPECT_TRUE(rest->IsRest());
    EXPECT_EQ(rest->pitches[0]->step, 75u);
    EXPECT_EQ(rest->pitches[0]->accidental, MVAccidentalNone);
    EXPECT_EQ(rest->pitches[0]->staffPosition, 4);
    EXPECT_EQ(rest->pitches[0]->note, rest);
    delete rest;
    MVNote* low = MVScore::CreateRest(30);
    EXPECT_EQ(low->pitches[0]->step, 30u);
    delete low;
}

TEST(MVNote, AttachOrdersByPositionAfterEqualOnes)
{
    auto score = MVNoteTestScore();
    MVVoice& voice = score->GetCell(0, 0)->voices[0];
    MVNote* a = MVNoteTestAt(1.0f);
    MVNote* b = MVNoteTestAt(0.5f);
    MVNote* c = MVNoteTestAt(1.0f);
    MVNote* d = MVNoteTestAt(2.0f);
    // Attached in the order 1.0, 0.5, 1.0, 2.0. The second note at 1.0 goes behind the first one,
    // so c follows a and gets index 2.
    for (MVNote* n : {a, b, c, d})
        score->AttachNote(n, &voice);
    EXPECT_EQ(MVNoteTestList(voice), (std::vector<MVNote*>{b, a, c, d}));
    EXPECT_EQ(a->voice, &voice);
    EXPECT_EQ(a->GetCell(), score->GetCell(0, 0));
    EXPECT_EQ(voice.GetNoteIndex(*c), 2);
    // A voice that does not hold the note answers -1, even when the note stands in a neighbouring
    // voice of the same cell.
    EXPECT_EQ(score->GetCell(0, 0)->voices[1].GetNoteIndex(*c), -1);
    EXPECT_TRUE(score->bLayoutDirty);

    // A second attach of the same note would link it twice: refused.
    score->AttachNote(a, &score->GetCell(1, 0)->voices[0]);
    // The raw form has to refuse as well, since a note has only one next link and a second
    // insertion would corrupt the list.
    score->_AttachNote(a, &voice);
    EXPECT_EQ(MVNoteTestList(voice).size(), 4u);
    EXPECT_TRUE(score->GetCell(1, 0)->voices[0].notes.IsEmpty());

    score->AttachNote(nullptr, &voice);
    MVVoice loose;
    MVNote* e = MVNoteTestAt(0);
    score->AttachNote(e, &loose);
    EXPECT_EQ(e->voice, nullptr) << "a voice without cell takes no notes";
    // The refused attach left e without an owner, so the test still has to delete it.
    delete e;
}

TEST(MVNote, ChangedFlagsOnAttachAndDetach)
{
    // Here filled names the voices that already hold a note and voice is the one that gets the new
    // note. The whole cell is marked only when the number of voices in use goes from one to two:
    // {0} plus voice 1 marks all four, while {0, 2} plus voice 1 goes from two to three and marks
    // voice 1 alone.
    struct Case {
        const char* name;
        std::vector<unsigned> filled;
        unsigned voice;
        std::vector<bool> expected;
    } cases[] = {
        {"first note of voice 2 beside voice 1", {0}, 1, {true, true, true, true}},
        {"beside voices 1 and 3", {0, 2}, 1, {false, true, false, false}},
        {"into an empty cell", {}, 1, {false, true, false, false}},
        {"into a voice with notes", {1}, 1, {false, true, false, false}},
    };
    for (const Case& c : cases) {
        auto score = MVNoteTestScore();
        MVCell& cell = *score->GetCell(0, 0);
        for (unsigned v : c.filled)
            score->AttachNote(MVNoteTestAt(0.5f), &cell.voices[v]);
        // Filling the cell set flags of its own; without this commit they would mix with those of
        // the attach under test.
        MVNoteTestClearFlags(*score);
        MVNote* note = MVNoteTestAt(1.0f);
        score->AttachNote(note, &cell.voices[c.voice]);
        EXPECT_EQ(MVNoteTestFlags(cell), c.expected) << c.name;
        EXPECT_TRUE(score->bLayoutDirty) << c.name;

        // Detaching mirrors it: the voice empties beside exactly one other.
        MVNoteTestClearFlags(*score);
        score->_DetachNote(note);
        EXPECT_EQ(note->voice, nullptr);
        EXPECT_EQ(note->next, nullptr);
        EXPECT_EQ(MVNoteTestFlags(cell), c.expected) << c.name << " (detach)";
        // The note is out of its voice by now, which DestroyNote requires; it ignores an attached
        // note.
        score->DestroyNote(note);
    }
}

TEST(MVNote, AttachAdoptsTheTupletItLandsIn)
{
    auto score = MVNoteTestScore(4);
    MVVoice& voice = score->GetCell(1, 0)->voices[0];
    MVNote* a = MVNoteTestAt(0.5f);
    MVNote* b = MVNoteTestAt(1.5f);
    score->AttachNote(a, &voice);
    score->AttachNote(b, &voice);
    // The tuplet is wired by hand, which takes three steps: its first and last notes, the tuplet
    // pointer of each member, and the list of the voice where it starts.
    MVTuplet* t = new MVTuplet;
    t->first = a;
    t->last = b;
    a->tuplet = b->tuplet = t;
    voice.tuplets.AddHead(t);

    MVNote* raw = MVNoteTestAt(1.0f);
    score->_AttachNote(raw, &voice);
    EXPECT_EQ(raw->tuplet, nullptr) << "the raw form leaves tuplets to its caller";
    // Taking the note out again lets the same note go through the full attach. At 1.0 it lies
    // between a at 0.5 and b at 1.5, so there it joins the tuplet.
    score->_DetachNote(raw);
    MVNoteTestClearFlags(*score);
    score->AttachNote(raw, &voice);
    EXPECT_EQ(raw->tuplet, t);
    // A note after the tuplet's last note stays outside.
    MVNote* after = MVNoteTestAt(2.0f);
    score->AttachNote(after, &voice);
    EXPECT_EQ(after->tuplet, nullptr);

    // A tuplet over a bar line: the first note of an empty voice between
    // its ends joins it, and every bar the tuplet spans is marked.
    MVVoice& later = score->GetCell(3, 0)->voices[0];
    MVNote* end = MVNoteTestAt(0.5f);
    score->AttachNote(end, &later);
    // The tuplet now runs from bar 1 to bar 3, and b becomes an inner member.
    t->last = end;
    b->tuplet = end->tuplet = t;
    // With the end moved to bar 3, this note at 2.0 in bar 1 would stand between the tuplet's ends
    // without belonging to it, so it is removed before the next attach.
    score->_DetachNote(after);
    delete after;
    MVNoteTestClearFlags(*score);
    MVNote* middle = MVNoteTestAt(0.5f);
    score->AttachNote(middle, &score->GetCell(2, 0)->voices[0]);
    EXPECT_EQ(middle->tuplet, t);
    for (unsigned bar : {1u, 2u, 3u})
        EXPECT_TRUE(score->GetCell(bar, 0)->voices[0].bChanged) << bar;
    // Marking stays within the span and the staff: bar 0 lies before the tuplet, and cell (2, 1)
    // is on the other staff.
    EXPECT_FALSE(score->GetCell(0, 0)->voices[0].bChanged);
    EXPECT_FALSE(score->GetCell(2, 1)->voices[0].bChanged);

    // The first note of a voice with no earlier note anywhere joins
    // nothing.
    MVNote* first = MVNoteTestAt(0.5f);
    score->AttachNote(first, &score->GetCell(0, 0)->voices[0]);
    EXPECT_EQ(first->tuplet, nullptr);
}

TEST(MVNote, SetNotePositionResortsStably)
{
    auto score = MVNoteTestScore();
    MVVoice& voice = score->GetCell(0, 0)->voices[0];
    std::vector<MVNote*> notes;
    for (float x : {0.5f, 1.0f, 1.5f, 2.0f}) {
        notes.push_back(MVNoteTestAt(x));
        score->AttachNote(notes.back(), &voice);
    }
    // Moving the first note from 0.5 to 1.5 puts it level with notes[2]. The note at 1.0 becomes
    // the head and the one at 2.0 stays last.
    score->SetNotePosition(notes[0], 1.5f);
    const auto order = MVNoteTestList(voice);
    EXPECT_EQ(order[0], notes[1]);
    // Equal positions: the order among them is left open.
    EXPECT_EQ((std::set<MVNote*>{order[1], order[2]}), (std::set<MVNote*>{notes[0], notes[2]}));
    EXPECT_EQ(order[3], notes[3]);
    // A non-finite or negative position would leave the bar body.
    score->SetNotePosition(notes[3], std::nanf(""));
    EXPECT_FLOAT_EQ(notes[3]->position, 0.0f);
    EXPECT_EQ(MVNoteTestList(voice)[0], notes[3]);
    score->SetNotePosition(notes[1], -4.0f);
    EXPECT_FLOAT_EQ(notes[1]->position, 0.0f);

    // Without re-sorting the list keeps its order.
    score->bSortVoiceOnMove = false;
    // The position changes to 9.0 but the note remains at the head, so with this switch off the
    // list may disagree with the positions until a later sort.
    score->SetNotePosition(notes[3], 9.0f);
    EXPECT_EQ(MVNoteTestList(voice)[0], notes[3]);

    // Many at once: each voice is sorted once.
    score->bSortVoiceOnMove = true;
    // The arrays run in parallel: many[i] moves to xs[i]. After the call the positions are 0 for
    // notes[1], 0.25 for notes[3], 1.5 for notes[0] and 3.0 for notes[2], which is the order
    // checked below.
    LArray<MVNote*> many;
    LArray<float> xs;
    many.SetArrayCapacity(2);
    xs.SetArrayCapacity(2);
    many[0] = notes[3];
    xs[0] = 0.25f;
    many[1] = notes[2];
    xs[1] = 3.0f;
    MVNoteTestClearFlags(*score);
    score->SetNotePosition(many, xs, 2);
    EXPECT_EQ(MVNoteTestList(voice)[0], notes[1]);
    EXPECT_EQ(MVNoteTestList(voice)[1], notes[3]);
    EXPECT_EQ(MVNoteTestList(voice).back(), notes[2]);
    EXPECT_TRUE(voice.bChanged);
}

TEST(MVNote, SortKeepsEqualPositionsInOrder)
{
    // The voice sort is stable, so the result is the same everywhere.
    auto score = MVNoteTestScore();
    MVVoice& voice = score->GetCell(0, 0)->voices[0];
    std::vector<MVNote*> notes;
    // Forty notes share the positions 0 to 4, eight on each, so every position has ties that an
    // unstable sort could shuffle.
    for (int i = 0; i < 40; ++i) {
        notes.push_back(MVNoteTestAt(static_cast<float>(i % 5)));
        // Adding to the list directly bypasses AttachNote, which would place each note by position
        // and leave nothing to sort. The voice pointer therefore has to be set by hand.
        voice.notes.AddHead(notes.back());
        notes.back()->voice = &voice;
    }
    voice.SortNotes();
    const auto order = MVNoteTestList(voice);
    ASSERT_EQ(order.size(), 40u);
    for (size_t i = 1; i < order.size(); ++i) {
        ASSERT_LE(order[i - 1]->position, order[i]->position);
        if (order[i - 1]->position == order[i]->position) {
            // Added at the head, so later notes stood first.
            EXPECT_GT(std::find(notes.begin(), notes.end(), order[i - 1]) - notes.begin(),
                      std::find(notes.begin(), notes.end(), order[i]) - notes.begin());
        }
    }
}

TEST(MVNote, MoveNoteCarriesTuplets)
{
    auto score = MVNoteTestScore();
    MVVoice& source = score->GetCell(0, 0)->voices[0];
    MVVoice& target = score->GetCell(1, 1)->voices[2];
    MVNote* a = MVNoteTestAt(0.5f);
    MVNote* b = MVNoteTestAt(1.0f);
    score->AttachNote(a, &source);
    score->AttachNote(b, &source);
    MVTuplet* t = new MVTuplet;
    t->first = a;
    t->last = b;
    a->tuplet = b->tuplet = t;
    source.tuplets.AddHead(t);

    // The last argument is an offset and not a new position: 0.5 + 0.25 = 0.75. The tuplet's list
    // entry follows its first note, so moving a takes t from the source voice to the target.
    score->MoveNote(a, &target, 0.25f);
    EXPECT_EQ(a->voice, &target);
    EXPECT_FLOAT_EQ(a->position, 0.75f);
    EXPECT_TRUE(source.tuplets.IsEmpty());
    EXPECT_EQ(target.tuplets.GetHead(), t);
    EXPECT_EQ(MVNoteTestList(source), (std::vector<MVNote*>{b}));

    // The last note leaves the source's foreign list for the target's.
    source.foreignTuplets.Add(t);
    score->MoveNote(b, &score->GetCell(2, 0)->voices[0], 0);
    EXPECT_TRUE(source.foreignTuplets.IsEmpty());
    ASSERT_EQ(score->GetCell(2, 0)->voices[0].foreignTuplets.GetCount(), 1u);
    score->MoveNote(b, &target, 0);
    EXPECT_TRUE(target.foreignTuplets.IsEmpty()) << "the tuplet starts in the target voice";
    // A null note or a null target must be tolerated; the test asks only that these calls return.
    score->MoveNote(nullptr, &target, 0);
    score->MoveNote(a, nullptr, 0);
}

TEST(MVNote, GraceChainsStandInTimeOrder)
{
    auto score = MVNoteTestScore();
    MVNote* note = mvtest::AddNote(*score, 0, 0, 0, 2.0f, MVNoteTypeQuarter, {35});
    MVNoteTestClearFlags(*score);
    // The chain starts at the main note and runs leftwards: graceNotes leads to the next earlier
    // grace note, and host leads back towards the main note.
    MVGraceNote* g1 = MVScore::CreateGraceNote(MVGraceAcciaccatura);
    MVGraceNote* g2 = MVScore::CreateGraceNote(MVGraceAppoggiatura);
    EXPECT_EQ(score->AttachGraceNote(g1, note), note);
    // The return value is the new host. Given the main note as MVNote, the call adds at the far
    // left of the chain, so g2 hangs on g1 and not on note.
    EXPECT_EQ(score->AttachGraceNote(g2, note), g1);
    EXPECT_TRUE(note->voice->bChanged);
    EXPECT_EQ(g2->GetVoice(), note->voice);
    EXPECT_NEAR(g1->GetBarPosition(), 2.0f - 0.6825f, 1e-6f);
    // Offsets add up along the chain: g1 stands at 2.0 - 0.6825 = 1.3175, and g2 another 0.4095 to
    // the left of that, at 0.908.
    EXPECT_NEAR(g2->GetBarPosition(), 2.0f - 0.6825f - 0.4095f, 1e-6f);

    auto graces = [&] {
        LSizedArray<const MVGraceNote*> out;
        MVGetGraceNotes(note, out);
        std::vector<const MVGraceNote*> v;
        for (uint64_t i = 0; i < out.GetSize(); ++i)
            v.push_back(out[i]);
        return v;
    };
    EXPECT_EQ(graces(), (std::vector<const MVGraceNote*>{g2, g1}));
    EXPECT_EQ(MVGetNextNoteInCurrentBarVoice(*g2), g1);
    // After the last grace note the answer is null; the main note it leads to is not returned.
    EXPECT_EQ(MVGetNextNoteInCurrentBarVoice(*g1), nullptr);

    // Directly left of the note: between the note and g1.
    MVGraceNote* g3 = MVScore::CreateGraceNote(MVGraceAcciaccatura);
    // The cast selects the overload for MVBaseNote, which inserts right beside the given note.
    // Without it the MVNote overload would put g3 at the far left.
    score->AttachGraceNote(g3, static_cast<MVBaseNote*>(note));
    EXPECT_EQ(graces(), (std::vector<const MVGraceNote*>{g2, g1, g3}));
    EXPECT_EQ(g1->host, g3);

    // An attached grace note is not attached twice, nor destroyed.
    EXPECT_EQ(score->AttachGraceNote(g3, note), nullptr);
    score->DestroyNote(g3);
    EXPECT_EQ(graces().size(), 3u);

    MVNoteTestClearFlags(*score);
    // Seen from the main note the chain is g3, g1, g2. Taking out the middle one must join g2 to
    // g3 and clear g1's own link, or g1 would carry g2 along.
    score->DetachGraceNote(g1);
    EXPECT_EQ(graces(), (std::vector<const MVGraceNote*>{g2, g3}));
    EXPECT_EQ(g2->host, g3);
    EXPECT_EQ(g1->graceNotes, nullptr);
    EXPECT_TRUE(note->voice->bChanged);
    score->DetachGraceNote(g1);
    EXPECT_EQ(graces().size(), 2u) << "a second detach changes nothing";
    // A detached grace note goes back into a chain.
    EXPECT_EQ(score->AttachGraceNote(g1, note), g2);
    EXPECT_EQ(graces().front(), g1);

    LSizedArray<const MVGraceNote*> none;
    MVGetGraceNotes(nullptr, none);
    EXPECT_EQ(none.GetSize(), 0u);
}

TEST(MVNote, MarksAreMadeOnFirstEditAndGoWithTheNote)
{
    MVNote* plain = MVScore::CreateNote();
    MVNote* note = MVScore::CreateNote();
    // EditMarks creates the record on its first call and returns that same record from then on,
    // while Marks only reads.
    MVNoteMarks* marks = note->EditMarks();
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(note->EditMarks(), marks);
    EXPECT_EQ(&note->Marks(), marks);

    // Owned by the note; the slur and the partner's tremolo are not.
    MVSlur slur;
    MVTremolo partner;
    marks->slurs.Add(&slur);
    marks->arpeggio = new MVArpeggioMark;
    marks->slideIn = new MVSlideMark;
    marks->slideOut = new MVSlideMark;
    marks->tremolo = new MVTremolo;
    marks->partnerTremolo = &partner;
    marks->pauseMark = new MVPauseMark;

    // No edit was made on plain, so reading it must give an empty record rather than a null
    // reference or the marks written through the other note.
    const MVNoteMarks& none = plain->Marks();
    EXPECT_NE(&none, marks);
    EXPECT_TRUE(none.slurs.IsEmpty());
    EXPECT_EQ(none.arpeggio, nullptr);
    EXPECT_EQ(none.slideIn, nullptr);
    EXPECT_EQ(none.slideOut, nullptr);
    EXPECT_EQ(none.tremolo, nullptr);
    EXPECT_EQ(none.partnerTremolo, nullptr);
    EXPECT_EQ(none.pauseMark, nullptr);
    delete note;
    delete plain;
}

TEST(MVNote, ConvertNoteToGraceNoteAndBack)
{
    auto score = MVNoteTestScore();
    MVNote* note = mvtest::AddNote(*score, 0, 0, 0, 1.0f, MVNoteTypeEighth, {35, 39}, 1);
    MVGraceNote* front = mvtest::AddGraceNote(*score, note, {33});
    note->ornament = MVOrnamentTrill;
    note->bStemFixed = true;
    note->fixedStemOrientation = MVOrientationUp;
    MVArticulationMark* mark = new MVArticulationMark;
    mark->type = MVAccentStrong;
    note->articulations.AddHead(mark);
    MVSlur* slur = new MVSlur;
    slur->start = note;
    note->EditMarks()->slurs.Add(slur);
    MVPitch* low = note->pitches[0];

    // Conversion takes two steps. This one builds a grace note with the value, dots, ornament and
    // articulations; pitches, slurs and front grace notes stay with the old note until the relink.
    MVGraceNote* grace = score->CreateGraceNoteFromNote(note, MVGraceAppoggiatura);
    EXPECT_EQ(grace->noteType, MVNoteTypeEighth);
    EXPECT_EQ(grace->dots, 1u);
    EXPECT_EQ(grace->ornament, MVOrnamentTrill);
    EXPECT_TRUE(grace->bStemFixed);
    EXPECT_EQ(grace->fixedStemOrientation, MVOrientationDown) << "not copied";
    ASSERT_EQ(grace->articulations.GetCount(), 1u);
    EXPECT_EQ(grace->articulations.GetHead()->type, 4);
    EXPECT_EQ(grace->articulations.GetHead()->note, grace);
    EXPECT_TRUE(grace->pitches.IsEmpty());

    // Relinking hands over the same pitch objects instead of copies, so pointers such as low stay
    // valid and only their note changes. Slur ends and the host of the front grace note are
    // redirected too.
    score->RelinkGraceNote(grace, note);
    EXPECT_TRUE(note->pitches.IsEmpty());
    ASSERT_EQ(grace->pitches.GetCount(), 2u);
    EXPECT_EQ(grace->pitches[0], low);
    EXPECT_EQ(low->note, grace);
    EXPECT_EQ(slur->start, grace);
    EXPECT_EQ(grace->graceNotes, front);
    EXPECT_EQ(front->host, grace);
    EXPECT_EQ(note->graceNotes, nullptr);

    MVNote* back = score->CreateNoteFromGraceNote(grace);
    score->RelinkNote(back, grace);
    EXPECT_EQ(low->note, back);
    EXPECT_EQ(slur->start, back);
    EXPECT_EQ(front->host, back);
    delete grace;
    delete back;
    // Through both conversions the original note stayed in its voice, so it has to be detached
    // before DestroyNote will accept it.
    score->_DetachNote(note);
    score->DestroyNote(note);
    delete slur;
}

TEST(MVNote, DestroyClearsSlurEndsAndRefusesAttachedNotes)
{
    auto score = MVNoteTestScore();
    MVNote* note = mvtest::AddNote(*score, 0, 0, 0, 1.0f, MVNoteTypeQuarter, {35});
    MVGraceNote* grace = mvtest::AddGraceNote(*score, note, {36});
    MVSlur slur;
    slur.start = grace;
    slur.end = note;
    grace->EditMarks()->slurs.Add(&slur);
    note->EditMarks()->slurs.Add(&slur);

    score->DestroyNote(note);
    EXPECT_EQ(note->voice, &score->GetCell(0, 0)->voices[0]) << "still in its voice: not destroyed";
    score->_DetachNote(note);
    // With deferral on, the slur ends are cleared at once, for the grace note as well as its main
    // note, but the note itself waits in deferredNotes. It has a single entry, as the grace note
    // goes with its main note.
    score->bDeferDestruction = true;
    score->DestroyNote(note);
    EXPECT_EQ(slur.start, nullptr);
    EXPECT_EQ(slur.end, nullptr);
    ASSERT_EQ(score->deferredNotes.GetCount(), 1u);
    score->EndDeferredDestruction();
}

TEST(MVNote, Queries)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(2)
                     .Note(0, 0, 1, 0.5f, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 1, 1.4f, MVNoteTypeEighth, {35})
                     .Note(0, 0, 1, 1.6f, MVNoteTypeQuarter, {35})
                     .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Build();
    MVCell& cell = *score->GetCell(0, 0);
    const auto notes = MVNoteTestList(cell.voices[1]);
    MVNote* later = score->GetCell(1, 0)->voices[0].notes.GetHead();

    LVector<MVNote*> found;
    // Within 0.2 of 1.5 lie the notes at 1.4 and 1.6, each 0.1 away; the one at 0.5 is out of
    // reach. The list receives both, the return value only the nearest.
    EXPECT_EQ(score->FindOtherVoiceNote(found, cell, 1, 1.5f, 0.2f), notes[1]) << "equal distance: the first";
    EXPECT_EQ(found.GetCount(), 2u);
    EXPECT_EQ(score->FindOtherVoiceNote(found, cell, 4, 1.5f, 9.0f), nullptr);
    EXPECT_EQ(found.GetCount(), 2u) << "voice index 4 leaves the output alone";
    EXPECT_EQ(score->FindOtherVoiceNote(found, cell, 0, 1.5f, 9.0f), nullptr);

    EXPECT_TRUE(MVNoteLessThan(*notes[0], *notes[1]));
    EXPECT_FALSE(MVNoteLessThan(*notes[1], *notes[0]));
    // The bar counts before the position: 1.6 in bar 0 comes before 0.5 in bar 1. The next check
    // keeps the order strict, as a note is not less than itself.
    EXPECT_TRUE(MVNoteLessThan(*notes[2], *later));
    EXPECT_FALSE(MVNoteLessThan(*later, *later));

    EXPECT_EQ(score->CountNotes(100), 4u);
    // The argument limits the counting. With 100 all four notes are counted; with 0 it stops at 1,
    // the first value above the limit.
    EXPECT_EQ(score->CountNotes(0), 1u);
    EXPECT_FALSE(score->IsFirstNoteAdded());
    EXPECT_TRUE(score->IsFirstBeamableNoteAdded()) << "one eighth among quarters";

    score->bars[0]->clefWidth = 1.0f;
    score->bars[0]->keyWidth = 0.5f;
    score->bars[0]->timeWidth = 0.2f;
    score->bars[0]->repeatMargin = 0.25f;
    // The bar's header widths come first: 1.0 + 0.5 + 0.2 + 0.25 = 1.95, plus the note's 0.5 gives
    // 2.45. A note without a cell has no header to add and gives 0.
    EXPECT_FLOAT_EQ(MVComputeNoteRelativeXInCell(*notes[0]), 2.45f);
    MVNote loose;
    EXPECT_FLOAT_EQ(MVComputeNoteRelativeXInCell(loose), 0.0f);
    EXPECT_TRUE(MVScore().IsFirstNoteAdded());
}

TEST(MVNote, AttachWidensTheLastBarOfASystem)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(4).Systems(2).Build();
    MVBar* last = score->bars[1];
    MVBar* inner = score->bars[2];
    last->extraWidth = 1.0f;
    // The body grows to leave 0.4 after the note, 4.2 + 0.4 = 4.6. The 0.6 gained is taken from
    // extraWidth, so the two still add up to 5.0.
    mvtest::AddNote(*score, 1, 0, 0, 4.2f, MVNoteTypeQuarter, {35});
    EXPECT_FLOAT_EQ(last->bodyWidth, 4.6f);
    EXPECT_NEAR(last->extraWidth, 0.4f, 1e-5f);
    mvtest::AddNote(*score, 2, 0, 0, 9.0f, MVNoteTypeQuarter, {35});
    EXPECT_FLOAT_EQ(inner->bodyWidth, 4.0f) << "not the last bar of its system";

    // Moving notes widens it the same way and asks for a new layout.
    LArray<MVNote*> moved;
    LArray<float> to;
    MVNote** m = moved.SetArrayCapacity(1);
    float* p = to.SetArrayCapacity(1);
    ASSERT_TRUE(m && p);
    m[0] = last->GetCell(0)->voices[0].notes.GetHead();
    p[0] = 4.5f;
    // Cleared by hand, so that the flag checked below can only come from SetNotePosition.
    score->bLayoutDirty = false;
    score->SetNotePosition(moved, to, 1);
    EXPECT_FLOAT_EQ(last->bodyWidth, 4.9f);
    EXPECT_NEAR(last->extraWidth, 0.1f, 1e-5f);
    EXPECT_TRUE(score->bLayoutDirty);

    // A score that was never laid out has no last bar of a system: the
    // layout sizes its bars.
    mvtest::ClearLayout(*score);
    MVBar* end = score->bars[3];
    const float body = end->bodyWidth;
    m[0] = mvtest::AddNote(*score, 3, 0, 0, 1.0f, MVNoteTypeQuarter, {35});
    // This lies far beyond the body, so any widening would show in the comparison.
    p[0] = body + 6.0f;
    score->SetNotePosition(moved, to, 1);
    EXPECT_FLOAT_EQ(end->bodyWidth, body);
}

TEST(MVNote, DumpShowsNotesPitchesAndGraceNotes)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 1.0f, MVNoteTypeEighth, {39, {35, MVAccidentalSharp}}, 1)
                     .Rest(0, 0, 2, 0.5f, MVNoteTypeHalf)
                     .Build();
    mvtest::AddGraceNote(*score, score->GetCell(0, 0)->voices[0].notes.GetHead(), {36});
    const std::string dump = mvtest::DumpScore(*score);
    // The bar's system (#9) is numbered before its cell; the layout of the
    // commit turned the note's stem up (two voices in the cell).
    EXPECT_NE(dump.find("   note #15 voice=#11 pos=1 type=3 dots=1 stem=0 beamBreak=0 ornament=0 arts=0 "
                        "pitches=[#16:35/2/78 #17:39/3/78] tuplet=-\n"
                        "    grace #18 kind=0 type=3 dots=0 stem=1 beamBreak=0 ornament=0 arts=0 "
                        "pitches=[#19:36/3/78]\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("   note #20 voice=#13 pos=0.5 type=1"), std::string::npos) << dump;
}
