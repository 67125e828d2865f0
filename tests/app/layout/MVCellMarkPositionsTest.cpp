#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

constexpr float kTolerance = 0.0001f;

// Two staves, two bars to a system; bar 0, 10 stave heights wide, has
// quarter notes at 1, 3, 5 and 7 in voice 0 of the top stave.
std::unique_ptr<MVScore> FourQuarters()
{
    auto builder = mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Standard()}).Bars(2).Systems(2);
    for (float x : {1.0f, 3.0f, 5.0f, 7.0f})
        builder.Note(0, 0, 0, x, MVNoteTypeQuarter, {35});
    auto score = builder.Build();
    score->SetBarBodyWidth(score->bars[0], 10.0f);
    score->CommitChange();
    return score;
}

MVDynamics* AddDynamics(MVScore& score, MVCell* cell, float x)
{
    MVDynamics* mark = MVScore::CreateDynamics(MVDynamicsMF);
    score.MoveDynamics(mark, cell, x);
    return mark;
}

MVCellText* AddText(MVScore& score, MVCell* cell, float x, MVBaseNote* boundTo = nullptr)
{
    MVCellText* text = MVScore::CreateCellText();
    text->binding.x = x;
    text->binding.note = boundTo;
    score.AttachCellText(text, cell);
    return text;
}

MVChord* AddChord(MVScore& score, MVCell* cell, float x)
{
    MVChord* chord = score.CreateChord(MVChordInfo());
    score.MoveChord(chord, cell, x);
    return chord;
}

std::vector<MVNote*> Notes(const MVVoice& voice)
{
    std::vector<MVNote*> notes;
    for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
        notes.push_back(n);
    return notes;
}

std::vector<float> Positions(const MVVoice& voice)
{
    std::vector<float> positions;
    for (const MVNote* n : Notes(voice))
        positions.push_back(n->position);
    return positions;
}

// Every note of the bar moved by factor, in one batch as automatic spacing
// hands them over, then the bar made wide enough and laid out again.
void Respace(MVScore& score, MVBar& bar, float factor)
{
    std::vector<MVNote*> all;
    for (uint32_t s = 0; s < bar.cellCount; ++s)
        for (const MVVoice& voice : bar.cells[s]->voices)
            for (MVNote* n : Notes(voice))
                all.push_back(n);
    LArray<MVNote*> notes;
    LArray<float> positions;
    ASSERT_TRUE(notes.SetArrayCapacity(all.size()));
    ASSERT_TRUE(positions.SetArrayCapacity(all.size()));
    for (size_t i = 0; i < all.size(); ++i) {
        notes[i] = all[i];
        positions[i] = all[i]->position * factor;
    }
    const float body = bar.bodyWidth;
    score.SetNotePosition(notes, positions, static_cast<uint32_t>(all.size()));
    score.SetBarBodyWidth(&bar, body * factor);
    score.CommitChange();
}

} // namespace

TEST(MVCellMarkPositions, FreeMarksKeepTheirPlaceAmongRespacedNotes)
{
    auto score = FourQuarters();
    MVBar& bar = *score->bars[0];
    MVCell* cell = bar.GetCell(0);
    const std::vector<MVNote*> notes = Notes(cell->voices[0]);
    ASSERT_EQ(notes.size(), 4u);
    const float body = bar.bodyWidth;
    ASSERT_FLOAT_EQ(body, 10.0f);

    MVDynamics* halfway = AddDynamics(*score, cell, 2.0f);           // between the notes at 1 and 3
    MVDynamics* pastLast = AddDynamics(*score, cell, 7.5f);          // towards the end of the body
    MVChord* beforeFirst = AddChord(*score, cell, 0.25f);            // before the first note
    MVCellText* bound = AddText(*score, cell, 0.0f, notes[2]);       // follows its note
    MVCellText* freeText = AddText(*score, cell, 6.5f);
    score->CommitChange();
    ASSERT_FLOAT_EQ(bar.bodyWidth, body);

    MVCellMarkRelativeLayout relative;
    cell->CaptureCellMarkRelativeLayout(relative);
    ASSERT_EQ(relative.dynamics.GetCount(), 2u);
    ASSERT_EQ(relative.chords.GetCount(), 1u);
    ASSERT_EQ(relative.cellTexts.GetCount(), 1u) << "the bound text is not captured";
    EXPECT_EQ(relative.cellTexts[0].mark, freeText);
    EXPECT_TRUE(relative.tempoMarks.IsEmpty());

    Respace(*score, bar, 1.5f);
    const float wide = bar.bodyWidth;
    ASSERT_FLOAT_EQ(wide, 1.5f * body);
    ASSERT_FLOAT_EQ(notes[1]->position, 4.5f);
    score->LayoutAllCellMarksByRelativePosition(relative, wide);

    EXPECT_NEAR(halfway->binding.x, 3.0f, kTolerance);
    EXPECT_NEAR(beforeFirst->binding.x, 0.375f, kTolerance);
    EXPECT_NEAR(freeText->binding.x, 9.75f, kTolerance);
    // No note stands after it: it keeps its share of the body.
    EXPECT_NEAR(pastLast->binding.x, 7.5f / body * wide, kTolerance);
    EXPECT_FLOAT_EQ(bound->binding.x, 0.0f);
    EXPECT_FLOAT_EQ(bound->GetBarPosition(), notes[2]->position);
    EXPECT_TRUE(halfway->link.IsDirty());

    // Narrowed back through the real layout, the marks come back too.
    Respace(*score, bar, 1.0f / 1.5f);
    score->LayoutAllCellMarksByRelativePosition(relative, bar.bodyWidth);
    EXPECT_NEAR(halfway->binding.x, 2.0f, kTolerance);
    EXPECT_NEAR(pastLast->binding.x, 7.5f / body * bar.bodyWidth, kTolerance);
}

TEST(MVCellMarkPositions, WithoutANoteAfterTheNextInTheVoiceLeads)
{
    auto score = FourQuarters();
    MVBar& bar = *score->bars[0];
    MVCell* cell = bar.GetCell(0);
    const std::vector<MVNote*> notes = Notes(cell->voices[0]);

    MVRelativePosition position;
    ASSERT_TRUE(cell->CaptureMarkRelativePosition(4.0f, position));
    EXPECT_EQ(position.before, notes[1]);
    EXPECT_EQ(position.after, notes[2]);
    EXPECT_NEAR(position.ratioToAfter, 0.5f, kTolerance);
    EXPECT_NEAR(position.ratioToNext, 0.5f, kTolerance);

    // The note after is gone from the record: the note following the one
    // before, in its own voice and bar, takes its part; without one the
    // body's end does.
    position.after = nullptr;
    position.ratioToAfter = 0.25f;
    notes[2]->position = 6.0f;
    EXPECT_NEAR(score->ComputeCellMarkPositionX(position, 10.0f), 4.5f, kTolerance);
    position.before = notes[3];
    EXPECT_NEAR(score->ComputeCellMarkPositionX(position, 10.0f), 7.75f, kTolerance);

    // Past the last note nothing is before or after: the body is the span.
    ASSERT_TRUE(cell->CaptureMarkRelativePosition(8.0f, position));
    EXPECT_EQ(position.before, nullptr);
    EXPECT_EQ(position.after, nullptr);
    EXPECT_NEAR(position.ratioToAfter, 0.8f, kTolerance);

    // A cell outside a bar has nothing to measure against.
    MVCell loose;
    EXPECT_FALSE(loose.CaptureMarkRelativePosition(1.0f, position));
}

TEST(MVCellMarkPositions, PositionsStayWithinTheBody)
{
    MVScore score;
    auto note = std::unique_ptr<MVNote>(MVScore::CreateNote());
    note->position = 2.0f;
    struct Case {
        MVNote* before;
        float ratio;
        float width;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Case c : {Case{nullptr, 0.5f, 10.0f, 5.0f}, Case{nullptr, 1.5f, 10.0f, 10.0f}, Case{nullptr, -0.2f, 10.0f, 0.0f},
                   Case{nullptr, nan, 10.0f, 0.0f}, Case{note.get(), 2.0f, 10.0f, 10.0f},
                   Case{note.get(), -3.0f, 10.0f, 0.0f}, Case{note.get(), 0.25f, 10.0f, 4.0f},
                   Case{note.get(), 0.5f, -1.0f, 0.0f}}) {
        MVRelativePosition position;
        position.before = c.before;
        position.ratioToAfter = c.ratio;
        EXPECT_FLOAT_EQ(score.ComputeCellMarkPositionX(position, c.width), c.expected)
            << "ratio " << c.ratio << " width " << c.width;
    }
    // Captured where no note stands between the mark and the body's end,
    // from a mark outside the body: the result is still inside.
    auto built = FourQuarters();
    MVBar& bar = *built->bars[0];
    MVRelativePosition far;
    ASSERT_TRUE(bar.GetCell(0)->CaptureMarkRelativePosition(bar.bodyWidth + 5.0f, far));
    EXPECT_FLOAT_EQ(built->ComputeCellMarkPositionX(far, bar.bodyWidth), bar.bodyWidth);
}

TEST(MVCellMarkPositions, CellLayoutRoundTrip)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(2)
                     .Systems(2)
                     .Note(0, 0, 0, 1.0f, MVNoteTypeHalf, {35})
                     .Note(0, 0, 0, 5.0f, MVNoteTypeHalf, {37})
                     .Note(0, 0, 1, 1.0f, MVNoteTypeHalf, {30})
                     .Note(0, 0, 1, 5.0f, MVNoteTypeHalf, {28})
                     .Note(0, 1, 0, 2.0f, MVNoteTypeWhole, {28})
                     .Build();
    MVBar& bar = *score->bars[0];
    MVCell* top = bar.GetCell(0);
    MVCell* lower = bar.GetCell(1);
    MVCellText* text = AddText(*score, top, 2.0f);
    MVDynamics* dynamics = AddDynamics(*score, top, 3.0f);
    MVChord* chord = AddChord(*score, top, 4.0f);
    MVDynamicTempo* tempo = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    tempo->binding.x = 4.5f;
    score->AttachDynamicTempo(tempo, top);
    score->CommitChange();

    MVCellLayout layout;
    score->CaptureCellLayout(*top, layout);
    EXPECT_EQ(std::vector<float>(layout.notes[0].begin(), layout.notes[0].end()), (std::vector<float>{1, 5}));
    EXPECT_TRUE(layout.notes[2].IsEmpty());
    ASSERT_EQ(layout.tempoMarks.GetCount(), 1u);
    EXPECT_FLOAT_EQ(layout.tempoMarks[0], 4.5f);
    MVCellLayout lowerLayout;
    score->CaptureCellLayout(*lower, lowerLayout);
    EXPECT_TRUE(lowerLayout.tempoMarks.IsEmpty()) << "tempo marks belong to the first stave's cell";

    // Everything moves; voice 1 also gains a note.
    Respace(*score, bar, 2.0f);
    text->binding.x = 6.0f;
    dynamics->binding.x = 7.0f;
    chord->binding.x = 8.0f;
    tempo->binding.x = 9.0f;
    mvtest::AddNote(*score, 0, 0, 1, 12.0f, MVNoteTypeQuarter, {29});
    score->CommitChange();
    const std::vector<float> voice1 = Positions(top->voices[1]);
    ASSERT_EQ(voice1.size(), 3u);
    const std::vector<MVNote*> voice0 = Notes(top->voices[0]);

    score->RestoreCellLayout(*top, layout);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_TRUE(top->voices[0].bChanged);
    EXPECT_FALSE(top->voices[1].bChanged) << "a voice that gained a note is left alone";
    EXPECT_EQ(Positions(top->voices[0]), (std::vector<float>{1, 5}));
    EXPECT_EQ(Notes(top->voices[0]), voice0);
    EXPECT_EQ(Positions(top->voices[1]), voice1);
    EXPECT_FLOAT_EQ(text->binding.x, 2.0f);
    EXPECT_FLOAT_EQ(dynamics->binding.x, 3.0f);
    EXPECT_FLOAT_EQ(chord->binding.x, 4.0f);
    EXPECT_FLOAT_EQ(tempo->binding.x, 4.5f);

    // A list whose count changed keeps its marks where they are.
    AddText(*score, top, 9.5f);
    text->binding.x = 6.0f;
    score->RestoreCellLayout(*top, layout);
    EXPECT_FLOAT_EQ(text->binding.x, 6.0f);
    EXPECT_FLOAT_EQ(dynamics->binding.x, 3.0f);

    // Restored positions out of order come back sorted.
    MVCellLayout swapped;
    score->CaptureCellLayout(*top, swapped);
    swapped.notes[0][0] = 6.0f;
    score->RestoreCellLayout(*top, swapped);
    EXPECT_EQ(Notes(top->voices[0]), (std::vector<MVNote*>{voice0[1], voice0[0]}));
    EXPECT_EQ(Positions(top->voices[0]), (std::vector<float>{5, 6}));
}

// Positions go back to the notes and marks they were taken from, whatever
// order their lists took since: a voice re-sorted, a mark moved to the
// front of its list, a range mark registered again.
TEST(MVCellMarkPositions, CellLayoutRestoresByIdentity)
{
    auto score = FourQuarters();
    MVCell* cell = score->GetCell(0, 0);
    const std::vector<MVNote*> notes = Notes(cell->voices[0]);
    MVDynamics* soft = AddDynamics(*score, cell, 2.0f);
    MVDynamics* loud = AddDynamics(*score, cell, 6.0f);
    MVPedalLine* early = score->CreateRangeMark(MVPedalLineWithLine);
    MVPedalLine* late = score->CreateRangeMark(MVPedalLineWithLine);
    early->GetStart()->binding.x = 1.5f;
    early->GetEnd()->binding.x = 2.5f;
    late->GetStart()->binding.x = 6.5f;
    late->GetEnd()->binding.x = 7.5f;
    score->AttachRangeMark(early, cell, cell);
    score->AttachRangeMark(late, cell, cell);
    score->CommitChange();
    MVCellLayout layout;
    score->CaptureCellLayout(*cell, layout);

    // The first note moves past the last and the voice sorts it there; the
    // soft dynamics and the early line are listed again at the end.
    notes[0]->position = 9.0f;
    cell->voices[0].SortNotes();
    ASSERT_EQ(Notes(cell->voices[0]).back(), notes[0]);
    score->MoveDynamics(soft, cell, 1.0f);
    ASSERT_EQ(cell->dynamics.GetHead(), soft);
    score->DetachRangeMark(early);
    score->AttachRangeMark(early, cell, cell);
    early->GetStart()->binding.x = 0.5f;

    score->RestoreCellLayout(*cell, layout);
    EXPECT_EQ(Notes(cell->voices[0]), notes);
    EXPECT_EQ(Positions(cell->voices[0]), (std::vector<float>{1, 3, 5, 7}));
    EXPECT_FLOAT_EQ(soft->binding.x, 2.0f);
    EXPECT_FLOAT_EQ(loud->binding.x, 6.0f);
    EXPECT_FLOAT_EQ(early->GetStart()->binding.x, 1.5f);
    EXPECT_FLOAT_EQ(late->GetStart()->binding.x, 6.5f);

    // Another note in place of a captured one: the voice is not the one
    // captured and keeps its places.
    MVNote* gone = notes[1];
    score->_DetachNote(gone);
    MVNote* other = mvtest::AddNote(*score, 0, 0, 0, 4.0f, MVNoteTypeQuarter, {33});
    score->RestoreCellLayout(*cell, layout);
    EXPECT_FLOAT_EQ(other->position, 4.0f);
    score->DestroyNote(gone);
}
