#include <gtest/gtest.h>

#include <memory>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// The type's defaults unless a value is given.
constexpr int32_t kDefault = -0x7FFFFFFF;

} // namespace

TEST(MVDynamicTempo, TargetsOfEachKind)
{
    const MVTempoData before{100, 32};
    struct Row {
        int32_t type;
        bool percent;
        int32_t value;
        MVTempoData current;
        unsigned tempo;
        unsigned beatUnit;
    };
    const Row rows[] = {
        // Percentages of the tempo in force, rounded half up.
        {MVDynamicTempoRit, true, kDefault, {120, 64}, 90, 64},
        {MVDynamicTempoMoltoRit, true, kDefault, {121, 64}, 61, 64},
        {MVDynamicTempoAccel, true, kDefault, {90, 64}, 120, 64},
        {MVDynamicTempoPocoAccel, true, kDefault, {100, 128}, 110, 128},
        {MVDynamicTempoMoltoAccel, true, kDefault, {0, 64}, 0, 64},
        // Beats per minute as they stand.
        {MVDynamicTempoRall, false, 70, {120, 64}, 70, 64},
        // "A Tempo" goes back to the tempo before.
        {MVDynamicTempoATempo, true, kDefault, {60, 64}, 100, 32},
        // "Tempo Primo" outside a score also goes back.
        {MVDynamicTempoTempoPrimo, true, kDefault, {60, 64}, 100, 32},
        // A custom change and an unknown type name no target.
        {MVDynamicTempoCustom, true, kDefault, {120, 64}, 0, 0},
        {12, true, kDefault, {120, 64}, 0, 0},
        {-3, true, kDefault, {120, 64}, 0, 0},
        // A hostile percentage neither wraps nor overflows.
        {MVDynamicTempoRit, true, -50, {120, 64}, 0, 64},
        {MVDynamicTempoRit, false, -5, {120, 64}, 0, 64},
        {MVDynamicTempoAccel, true, 2147483647, {4000000000u, 64}, 0xFFFFFFFFu, 64},
    };
    for (const Row& row : rows) {
        MVDynamicTempo change(static_cast<MVDynamicTempoType>(row.type));
        if (row.value != kDefault) {
            change.properties.bPercent = row.percent;
            change.properties.value = row.value;
        }
        const MVTempoData target = change.CalculateTargetTempo(before, row.current);
        EXPECT_EQ(target.tempo, row.tempo) << row.type << " " << change.properties.value;
        EXPECT_EQ(target.beatUnit, row.beatUnit) << row.type;
    }
}

TEST(MVDynamicTempo, TempoPrimoReturnsToTheFirstBar)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(3).Tempo(0, 72, 96).Systems(3).Build();
    MVDynamicTempo* primo = MVScore::CreateDynamicTempo(MVDynamicTempoTempoPrimo, nullptr);
    score->AttachDynamicTempo(primo, score->GetCell(2, 0));
    const MVTempoData target = primo->CalculateTargetTempo({100, 32}, {140, 64});
    EXPECT_EQ(target.tempo, 72u);
    EXPECT_EQ(target.beatUnit, 96u);
}

TEST(MVDynamicTempo, TempoOnTheWayToTheTarget)
{
    struct Row {
        MVTempoData start;
        MVTempoData target;
        unsigned total;
        unsigned elapsed;
        unsigned tempo;
    };
    const Row rows[] = {
        {{120, 64}, {60, 64}, 100, 50, 90},
        {{120, 64}, {60, 64}, 100, 0, 120},
        {{120, 64}, {60, 64}, 100, 100, 60},
        // Without a span the target itself, rounded half up.
        {{120, 64}, {60, 64}, 0, 0, 60},
        {{120, 64}, {45, 96}, 0, 0, 68},
        // The target counted in the start's beat: 60 halves are 120 quarters.
        {{100, 64}, {60, 128}, 4, 2, 110},
        // An unknown beat on either side takes the tempo as it stands.
        {{100, 0}, {60, 128}, 4, 2, 80},
        {{100, 64}, {60, 0}, 4, 2, 80},
        // Rounded half away from zero.
        {{100, 64}, {101, 64}, 2, 1, 101},
        {{101, 64}, {100, 64}, 2, 1, 101},
        // A result of 0 or less keeps the start.
        {{10, 64}, {0, 64}, 10, 10, 10},
        {{10, 64}, {0, 64}, 10, 40, 10},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MVDynamicTempo::CalculateTempo(row.start, row.target, row.total, row.elapsed), row.tempo)
            << row.start.tempo << " to " << row.target.tempo << " at " << row.elapsed << "/" << row.total;
}

TEST(MVDynamicTempo, BindingsToNotesAreResetAndCollected)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeHalf, {{4}})
                     .Note(0, 0, 0, 2.0f, MVNoteTypeHalf, {{5}})
                     .Systems(2)
                     .Build();
    MVNote* first = score->GetCell(0, 0)->voices[0].notes.GetHead();
    MVNote* second = static_cast<MVNote*>(first->next);
    MVDynamicTempo* onFirst = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    MVDynamicTempo* onSecond = MVScore::CreateDynamicTempo(MVDynamicTempoAccel, nullptr);
    MVDynamicTempo* free = MVScore::CreateDynamicTempo(MVDynamicTempoATempo, nullptr);
    MVDynamicTempo* later = MVScore::CreateDynamicTempo(MVDynamicTempoRall, nullptr);
    onFirst->binding.note = first;
    onSecond->binding.note = second;
    score->AttachDynamicTempo(onFirst, score->GetCell(0, 0));
    score->AttachDynamicTempo(onSecond, score->GetCell(0, 0));
    score->AttachDynamicTempo(free, score->GetCell(0, 1));
    score->AttachDynamicTempo(later, score->GetCell(1, 0));

    LVector<MVDynamicTempo*> unbound;
    score->UnbindDynamicTempoFromNote(unbound, first);
    ASSERT_EQ(unbound.GetCount(), 1u);
    EXPECT_EQ(unbound[0], onFirst);
    EXPECT_EQ(onFirst->binding.note, nullptr);
    EXPECT_TRUE(onFirst->link.IsDirty());
    EXPECT_EQ(onSecond->binding.note, second);
    score->UnbindDynamicTempoFromNote(unbound, nullptr);
    EXPECT_EQ(unbound.GetCount(), 1u);

    // Every change of every bar, with its note; all stand in stave 0.
    LVector<MVDynamicTempoBindingNote> saved;
    saved.Add(MVDynamicTempoBindingNote{});
    score->ResetAllDynamicTempoBinding(saved);
    ASSERT_EQ(saved.GetCount(), 4u) << "out is emptied first";
    int withNote = 0;
    for (const MVDynamicTempoBindingNote& entry : saved) {
        if (entry.tempo == onSecond) {
            EXPECT_EQ(entry.note, second);
            ++withNote;
        } else {
            EXPECT_EQ(entry.note, nullptr);
        }
        EXPECT_EQ(entry.tempo->binding.note, nullptr);
        EXPECT_EQ(entry.tempo->cell, entry.tempo->bar->GetCell(0));
    }
    EXPECT_EQ(withNote, 1);
    EXPECT_EQ(free->cell, score->GetCell(0, 0));
    EXPECT_EQ(score->bars[0]->dynamicTempos.GetCount(), 3u);
    score->ResetBarDynamicTempoBinding(saved, nullptr);
    EXPECT_EQ(saved.GetCount(), 4u);

    // Restoring gives back each note and cell, the free change's too.
    score->RestoreDynamicTempoBinding(saved);
    EXPECT_EQ(saved.GetCount(), 0u);
    EXPECT_EQ(onFirst->binding.note, nullptr) << "unbound before the reset";
    EXPECT_EQ(onSecond->binding.note, second);
    EXPECT_EQ(free->binding.note, nullptr);
    EXPECT_EQ(free->cell, score->GetCell(0, 1));
    EXPECT_EQ(later->cell, score->GetCell(1, 0));
}

TEST(MVDynamicTempo, MarksOfACellSortByTime)
{
    // Voice 0: quarters at 0, 1, 2 (fine time 2048 each); voice 1: a half
    // at 0.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(2)
                     .Note(0, 0, 0, 0.0f, MVNoteTypeQuarter, {{4}})
                     .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {{5}})
                     .Note(0, 0, 0, 2.0f, MVNoteTypeQuarter, {{6}})
                     .Note(0, 0, 1, 0.0f, MVNoteTypeHalf, {{1}})
                     .Systems(2)
                     .Build();
    MVCell* cell = score->GetCell(0, 0);
    MVNote* third = static_cast<MVNote*>(cell->voices[0].notes.GetHead()->next->next);
    MVNote* half = cell->voices[1].notes.GetHead();

    struct Place {
        float x;
        MVBaseNote* note;
        uint32_t time;
    };
    const Place places[] = {
        {2.5f, nullptr, 6144},  // after three quarters
        {0.0f, third, 4096},    // at its note, wherever x says
        {1.5f, nullptr, 4096},  // the half note outlasts two quarters
        {-1.0f, nullptr, 0},    // before every note
        {0.5f, half, 0},        // the start of the half note's voice
    };
    for (const Place& p : places) {
        MVCellBinding binding;
        binding.x = p.x;
        binding.note = p.note;
        EXPECT_EQ(MVGetTimePositionInCell(*cell, binding), p.time) << p.x;
    }

    for (const Place& p : places) {
        MVDynamics* mark = MVScore::CreateDynamics(MVDynamicsP);
        mark->binding.x = p.x;
        mark->binding.note = p.note;
        score->MoveDynamics(mark, cell, 0);
    }
    LVector<MVTimedBindingItemRef<MVDynamics>> sorted;
    MVCell::GetSortedBindingItems(cell->dynamics, sorted);
    ASSERT_EQ(sorted.GetCount(), 5u);
    for (uint64_t i = 1; i < sorted.GetCount(); ++i)
        EXPECT_LE(sorted[i - 1].time, sorted[i].time);
    EXPECT_EQ(sorted[0].time, 0u);
    // At one time the mark further left comes first (it is the earlier one
    // drawn, and the later one is in force after it).
    EXPECT_FLOAT_EQ(sorted[0].item->binding.x, -1.0f);
    EXPECT_EQ(sorted[1].item->binding.note, half);
    EXPECT_FLOAT_EQ(sorted[2].item->binding.x, 1.5f);
    EXPECT_EQ(sorted[3].item->binding.note, third);
    EXPECT_EQ(sorted[4].time, 6144u);
    EXPECT_FLOAT_EQ(sorted[4].item->binding.x, 2.5f);

    // Tempo changes of a bar take the time in their own cell.
    MVDynamicTempo* late = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    late->binding.x = 2.5f;
    MVDynamicTempo* early = MVScore::CreateDynamicTempo(MVDynamicTempoAccel, nullptr);
    early->binding.x = 0.5f;
    score->AttachDynamicTempo(early, cell);
    score->AttachDynamicTempo(late, cell);
    LVector<MVTimedBindingItemRef<MVDynamicTempo>> tempos;
    MVCell::GetSortedBindingItems(score->bars[0]->dynamicTempos, tempos);
    ASSERT_EQ(tempos.GetCount(), 2u);
    EXPECT_EQ(tempos[0].item, early);
    EXPECT_EQ(tempos[0].time, 4096u);
    EXPECT_EQ(tempos[1].item, late);
    EXPECT_EQ(tempos[1].time, 6144u);

    MVDynamicTempo detached;
    LList<MVDynamicTempo> lone;
    lone.AddHead(&detached);
    MVCell::GetSortedBindingItems(lone, tempos);
    EXPECT_EQ(tempos.GetCount(), 2u) << "a change without cell is left out";
    LListIterator<MVDynamicTempo> it(lone.GetHead());
    lone.Detach(it);
}
