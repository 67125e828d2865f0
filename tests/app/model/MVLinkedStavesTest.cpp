#include <gtest/gtest.h>

#include <vector>

#include "app/model/MVLinkedStaves.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddGraceNote;
using mvtest::AddNote;

constexpr unsigned kGuitar = 2; // standard, linked with the tablature
constexpr unsigned kTab = 3;

template <class T>
std::vector<T*> Items(const LList<MVLinked<T>>& list)
{
    std::vector<T*> out;
    for (MVLinked<T>* e = list.GetHead(); e; e = e->next)
        out.push_back(e->item);
    return out;
}

template <class A, class B>
std::vector<std::pair<A, B>> Pairs(const LList<MVPairListable<A, B>>& list)
{
    std::vector<std::pair<A, B>> out;
    for (MVPairListable<A, B>* e = list.GetHead(); e; e = e->next)
        out.push_back({e->first, e->second});
    return out;
}

// A list with one entry the lookups must leave alone when they find
// nothing.
template <class T>
void Preset(LList<MVLinked<T>>& list, T* sentinel)
{
    list.Clear();
    list.AddHead(new MVLinked<T>(sentinel));
}

class MVLinkedStaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mvtest::LoadGlyphs());
        score = mvtest::MakeEveryStaffTypeScore(6);
        ASSERT_EQ(score->GetStave(kGuitar)->linkedStaves.GetCount(), 1u);
    }
    MVNote* Note(unsigned bar, unsigned stave, unsigned voice, float position, std::vector<mvtest::PitchSpec> p,
                 MVNoteType type = MVNoteTypeQuarter)
    {
        MVNote* n = AddNote(*score, bar, stave, voice, position, type, std::move(p));
        EXPECT_NE(n, nullptr);
        return n;
    }
    std::unique_ptr<MVScore> score;
};

} // namespace

// The third note of voice 1 in bar 4 finds the third note of voice 1 in
// bar 4 of the tablature, whatever its time and value; the note at the
// same time on the tablature is not it.
TEST_F(MVLinkedStaves, NotesMatchByPlaceInTheVoiceNotByTime)
{
    Note(4, kGuitar, 1, 0.5f, {35});
    Note(4, kGuitar, 1, 1.5f, {36});
    MVNote* third = Note(4, kGuitar, 1, 2.5f, {37});
    Note(4, kTab, 1, 0.2f, {35}, MVNoteTypeEighth);
    Note(4, kTab, 1, 0.4f, {36}, MVNoteTypeEighth);
    MVNote* tabThird = Note(4, kTab, 1, 0.6f, {40}, MVNoteTypeHalf);
    MVNote* sameTime = Note(4, kTab, 1, 2.5f, {37});
    // Another voice and another bar with notes do not count.
    Note(4, kTab, 0, 0.5f, {30});
    Note(3, kTab, 1, 0.5f, {30});

    EXPECT_EQ(score->GetLinkedNote(*third, *score->GetCell(4, kTab)), tabThird);
    LList<MVLinked<MVBaseNote>> linked;
    score->GetLinkedNotes(*third, linked);
    EXPECT_EQ(Items(linked), std::vector<MVBaseNote*>{tabThird});
    // And back from the tablature to the standard stave.
    score->GetLinkedNotes(*tabThird, linked);
    EXPECT_EQ(Items(linked), std::vector<MVBaseNote*>{third});
    score->GetLinkedNotes(*sameTime, linked);
    EXPECT_EQ(Items(linked), std::vector<MVBaseNote*>{third}) << "the fourth has no counterpart: list kept";
}

TEST_F(MVLinkedStaves, ShorterLinkedVoiceGivesNothingAndKeepsTheList)
{
    Note(4, kGuitar, 1, 0.5f, {35});
    Note(4, kGuitar, 1, 1.5f, {36});
    MVNote* third = Note(4, kGuitar, 1, 2.5f, {37});
    Note(4, kTab, 1, 0.5f, {35});
    Note(4, kTab, 1, 1.5f, {36});
    MVNote* unlinked = Note(4, 0, 0, 0.5f, {35});

    EXPECT_EQ(score->GetLinkedNote(*third, *score->GetCell(4, kTab)), nullptr);
    MVNote sentinel;
    LList<MVLinked<MVBaseNote>> linked;
    Preset<MVBaseNote>(linked, &sentinel);
    score->GetLinkedNotes(*third, linked);
    EXPECT_EQ(Items(linked), std::vector<MVBaseNote*>{&sentinel});
    // A stave without links, and a note in no voice.
    score->GetLinkedNotes(*unlinked, linked);
    EXPECT_EQ(Items(linked), std::vector<MVBaseNote*>{&sentinel});
    MVNote* loose = MVScore::CreateNote();
    EXPECT_EQ(score->GetLinkedNote(*loose, *score->GetCell(4, kTab)), nullptr);
    score->GetLinkedNotes(*loose, linked);
    EXPECT_EQ(Items(linked), std::vector<MVBaseNote*>{&sentinel});
    score->DestroyNote(loose);
}

// The first pitch of the same step in the linked chord, in the chord's
// pitch order; tablature keeps the written steps.
TEST_F(MVLinkedStaves, PitchesMatchTheFirstOfTheirStep)
{
    MVNote* source = Note(1, kGuitar, 0, 0.5f, {{37, MVAccidentalFlat}, {39}});
    MVNote* chord = Note(1, kTab, 0, 0.5f, {{35}, {37}, {37, MVAccidentalFlat}});
    ASSERT_EQ(chord->pitches.GetCount(), 3u);
    MVPitch* firstE = nullptr;
    for (MVPitch* p : chord->pitches)
        if (p->step == 37) {
            firstE = p;
            break;
        }
    ASSERT_NE(firstE, nullptr);
    MVPitch* e = source->pitches[0]->step == 37 ? source->pitches[0] : source->pitches[1];
    MVPitch* g = source->pitches[0]->step == 39 ? source->pitches[0] : source->pitches[1];

    LList<MVLinked<MVPitch>> linked;
    score->GetLinkedPitches(*e, linked);
    EXPECT_EQ(Items(linked), std::vector<MVPitch*>{firstE});
    // No step 39 in the linked chord.
    MVPitch sentinel;
    Preset<MVPitch>(linked, &sentinel);
    score->GetLinkedPitches(*g, linked);
    EXPECT_EQ(Items(linked), std::vector<MVPitch*>{&sentinel});

    EXPECT_TRUE(e->IsLinked());
    EXPECT_TRUE(firstE->IsLinked());
    EXPECT_FALSE(Note(1, 0, 0, 0.5f, {35})->pitches[0]->IsLinked());
    MVPitch loose;
    EXPECT_FALSE(loose.IsLinked());
}

// Grace notes match by their place in the chain in front of the
// counterpart of their main note.
TEST_F(MVLinkedStaves, GraceNotesMatchByPlaceInTheChain)
{
    MVNote* main = Note(2, kGuitar, 0, 1.0f, {35});
    MVGraceNote* near = AddGraceNote(*score, main, {36});
    MVGraceNote* second = AddGraceNote(*score, main, {38});
    MVNote* tabMain = Note(2, kTab, 0, 1.5f, {35});
    MVGraceNote* tabNear = AddGraceNote(*score, tabMain, {40});
    MVGraceNote* tabSecond = AddGraceNote(*score, tabMain, {41, MVAccidentalSharp});
    ASSERT_EQ(main->graceNotes, near);
    ASSERT_EQ(near->graceNotes, second);

    LList<MVLinked<MVBaseNote>> linked;
    score->GetLinkedGraceNotes(*second, linked);
    EXPECT_EQ(Items(linked), std::vector<MVBaseNote*>{tabSecond});
    score->GetLinkedGraceNotes(*near, linked);
    EXPECT_EQ(Items(linked), std::vector<MVBaseNote*>{tabNear});
    // A grace note has no place in a voice of its own.
    EXPECT_EQ(score->GetLinkedNote(*near, *score->GetCell(2, kTab)), nullptr);

    // A main note is not a grace note: nothing, the list kept.
    MVNote sentinel;
    Preset<MVBaseNote>(linked, &sentinel);
    score->GetLinkedGraceNotes(*main, linked);
    EXPECT_EQ(Items(linked), std::vector<MVBaseNote*>{&sentinel});
    // A third grace note has no counterpart in a chain of two.
    MVGraceNote* third = AddGraceNote(*score, main, {33});
    score->GetLinkedGraceNotes(*third, linked);
    EXPECT_EQ(Items(linked), std::vector<MVBaseNote*>{&sentinel});

    // The pitches of a grace note go through the chain too.
    LList<MVLinked<MVPitch>> pitches;
    score->GetLinkedPitches(*tabSecond->pitches[0], pitches);
    EXPECT_TRUE(pitches.IsEmpty()) << "no step 41 on the standard stave";
    score->GetLinkedPitches(*tabMain->pitches[0], pitches);
    EXPECT_EQ(Items(pitches), std::vector<MVPitch*>{main->pitches[0]});
    MVGraceNote* tabThird = AddGraceNote(*score, tabMain, {33});
    score->GetLinkedPitches(*third->pitches[0], pitches);
    EXPECT_EQ(Items(pitches), std::vector<MVPitch*>{tabThird->pitches[0]});
}

TEST_F(MVLinkedStaves, CellsOfTheSameBar)
{
    LList<MVLinked<MVCell>> cells;
    score->GetLinkedCells(*score->GetCell(3, kTab), cells);
    EXPECT_EQ(Items(cells), std::vector<MVCell*>{score->GetCell(3, kGuitar)});
    MVCell sentinel;
    Preset<MVCell>(cells, &sentinel);
    score->GetLinkedCells(*score->GetCell(3, 0), cells);
    EXPECT_EQ(Items(cells), std::vector<MVCell*>{&sentinel});
    MVCell loose;
    score->GetLinkedCells(loose, cells);
    EXPECT_EQ(Items(cells), std::vector<MVCell*>{&sentinel});

    LList<MVPairListable<MVCell*, MVCell*>> pairs;
    score->GetLinkedCellPairs(*score->GetCell(1, kGuitar), *score->GetCell(4, kGuitar), pairs);
    using CellPair = std::pair<MVCell*, MVCell*>;
    EXPECT_EQ(Pairs(pairs), (std::vector<CellPair>{{score->GetCell(1, kTab), score->GetCell(4, kTab)}}));
    // Cells of different staves: the list stays.
    score->GetLinkedCellPairs(*score->GetCell(1, kGuitar), *score->GetCell(4, kTab), pairs);
    EXPECT_EQ(Pairs(pairs), (std::vector<CellPair>{{score->GetCell(1, kTab), score->GetCell(4, kTab)}}));
}

TEST_F(MVLinkedStaves, PairsOfNotesPitchesAndGraceNotes)
{
    MVNote* a = Note(1, kGuitar, 0, 0.5f, {35, 39});
    MVNote* b = Note(2, kGuitar, 0, 0.5f, {37});
    MVNote* ta = Note(1, kTab, 0, 0.5f, {39, 35});
    MVNote* tb = Note(2, kTab, 0, 0.5f, {37});
    MVNote* other = Note(2, 0, 0, 0.5f, {37});
    using NotePair = std::pair<MVBaseNote*, MVBaseNote*>;

    LList<MVPairListable<MVBaseNote*, MVBaseNote*>> notes;
    score->GetLinkedNotePair(*a, *b, notes);
    EXPECT_EQ(Pairs(notes), (std::vector<NotePair>{{ta, tb}}));
    // Notes of different staves leave the list unchanged.
    score->GetLinkedNotePair(*a, *other, notes);
    EXPECT_EQ(Pairs(notes), (std::vector<NotePair>{{ta, tb}}));
    score->GetLinkedNotePair(*b, *a, notes);
    EXPECT_EQ(Pairs(notes), (std::vector<NotePair>{{tb, ta}}));

    // Pitches by step, each in its own note.
    MVPitch* a39 = a->pitches[0]->step == 39 ? a->pitches[0] : a->pitches[1];
    MVPitch* ta39 = ta->pitches[0]->step == 39 ? ta->pitches[0] : ta->pitches[1];
    LList<MVPairListable<MVPitch*, MVPitch*>> pitches;
    score->GetLinkedPitchPair(*a39, *b->pitches[0], pitches);
    using PitchPair = std::pair<MVPitch*, MVPitch*>;
    EXPECT_EQ(Pairs(pitches), (std::vector<PitchPair>{{ta39, tb->pitches[0]}}));
    // The second step is missing in its counterpart: no pair, list kept.
    MVNote* lone = Note(3, kGuitar, 0, 0.5f, {30});
    Note(3, kTab, 0, 0.5f, {31});
    score->GetLinkedPitchPair(*a39, *lone->pitches[0], pitches);
    EXPECT_EQ(Pairs(pitches), (std::vector<PitchPair>{{ta39, tb->pitches[0]}}));

    // Grace notes at their places in the chains of the two main notes.
    MVGraceNote* ga = AddGraceNote(*score, a, {34});
    MVGraceNote* gb1 = AddGraceNote(*score, b, {36});
    MVGraceNote* gb2 = AddGraceNote(*score, b, {35});
    MVGraceNote* tga = AddGraceNote(*score, ta, {34});
    AddGraceNote(*score, tb, {36});
    score->GetLinkedGraceNotePair(*ga, *gb2, notes);
    EXPECT_EQ(Pairs(notes), (std::vector<NotePair>{{tb, ta}})) << "second grace of tb missing: list kept";
    MVGraceNote* tgb2 = AddGraceNote(*score, tb, {35});
    score->GetLinkedGraceNotePair(*ga, *gb2, notes);
    EXPECT_EQ(Pairs(notes), (std::vector<NotePair>{{tga, tgb2}}));
    // Main notes are not grace notes.
    score->GetLinkedGraceNotePair(*a, *gb1, notes);
    EXPECT_EQ(Pairs(notes), (std::vector<NotePair>{{tga, tgb2}}));
}

// Linking puts the newest link first; the lookups push each counterpart
// on the front, so they come out in the reverse order of the list.
TEST(MVLinkedStaveList, ResultsComeInTheReverseOrderOfTheList)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard(), mvtest::Tablature(6)})
                     .Bars(2)
                     .Build();
    MVStave* s0 = score->GetStave(0);
    MVStave* s1 = score->GetStave(1);
    MVStave* s2 = score->GetStave(2);
    EXPECT_TRUE(s0->AddLinkedStave(*s2));
    EXPECT_TRUE(s0->AddLinkedStave(*s1));
    EXPECT_FALSE(s0->AddLinkedStave(*s1)) << "linked twice";
    EXPECT_FALSE(s0->AddLinkedStave(*s0)) << "linked with itself";
    ASSERT_EQ(s0->linkedStaves.GetCount(), 2u);
    EXPECT_EQ(s0->linkedStaves[0], s1);
    EXPECT_EQ(s0->linkedStaves[1], s2);
    EXPECT_EQ(s0->RemoveLinkedStave(*s1), 0u);
    EXPECT_EQ(s0->RemoveLinkedStave(*s1), kMVIndexNone) << "no longer there";
    ASSERT_EQ(s0->linkedStaves.GetCount(), 1u);
    EXPECT_EQ(s0->linkedStaves[0], s2);
    EXPECT_TRUE(s0->AddLinkedStave(*s1));

    MVNote* n = AddNote(*score, 1, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    MVNote* n1 = AddNote(*score, 1, 1, 0, 0.5f, MVNoteTypeQuarter, {35});
    MVNote* n2 = AddNote(*score, 1, 2, 0, 0.5f, MVNoteTypeQuarter, {35});
    LList<MVLinked<MVBaseNote>> notes;
    score->GetLinkedNotes(*n, notes);
    EXPECT_EQ(Items(notes), (std::vector<MVBaseNote*>{n2, n1}));
    LList<MVLinked<MVPitch>> pitches;
    score->GetLinkedPitches(*n->pitches[0], pitches);
    EXPECT_EQ(Items(pitches), (std::vector<MVPitch*>{n2->pitches[0], n1->pitches[0]}));
    LList<MVLinked<MVCell>> cells;
    score->GetLinkedCells(*score->GetCell(0, 0), cells);
    EXPECT_EQ(Items(cells), (std::vector<MVCell*>{score->GetCell(0, 2), score->GetCell(0, 1)}));
    // Grace notes keep the same order as the notes.
    MVGraceNote* g = AddGraceNote(*score, n, {36});
    MVGraceNote* g1 = AddGraceNote(*score, n1, {36});
    MVGraceNote* g2 = AddGraceNote(*score, n2, {36});
    score->GetLinkedGraceNotes(*g, notes);
    EXPECT_EQ(Items(notes), (std::vector<MVBaseNote*>{g2, g1}));

    // Only staves with a counterpart give an entry.
    score->_DetachNote(n1);
    score->GetLinkedNotes(*n, notes);
    EXPECT_EQ(Items(notes), (std::vector<MVBaseNote*>{n2}));
    score->DestroyNote(n1);

    // A stave that goes away takes its links with it, also the links made
    // one way only (s0 to s2 here), which would dangle.
    std::vector<MVCell*> kept(score->barCount);
    ASSERT_TRUE(score->DetachStave(s2, kept.data(), nullptr));
    ASSERT_TRUE(score->DestroyStave(s2));
    score->DestroyDetachedCells(kept.data(), static_cast<unsigned>(kept.size()));
    ASSERT_EQ(s0->linkedStaves.GetCount(), 1u);
    EXPECT_EQ(s0->linkedStaves[0], s1);
}
