// Building and destroying a 1,000-bar, 20-stave score beside allocating and
// freeing as many plain heap objects of the same sizes. Goal: the score
// within 3x of the plain objects.
//
// Attaching notes (100 a bar, 25 in each voice of one stave) and walking
// them all with the score's note iterator, at 100 and 1,000 bars (10,000
// and 100,000 notes); the counter gives the time per note. Beside it the
// memory's own floor: as many blocks of a note's and a pitch's size from
// the same allocator, in the same order, linked four lists a bar and
// walked (ModelBenchPlainNotes): 100,000 notes and their pitches outgrow
// the caches that 10,000 fit in, so neither run is linear. Goal: the
// score's larger run over its smaller within 1.5x of the plain blocks'
// ratio of the same run (it was 12x the smaller, which the plain blocks
// alone miss).
//
// Giving the bars of a 1,000- and a 10,000-bar score their time signature
// and timing bar by bar, as a file reader or score generator does, with one
// tempo mark on the first bar; the counter gives the time per bar. Goal:
// flat, the time per bar at 10,000 bars within 3x of that at 1,000 (a walk
// back to the mark for every bar makes it 10x). The bars are attached in
// one block first.
//
// Attaching 1,000 and 10,000 bars to a one-stave score one at a time at
// the end, as the MusicXML and MIDI readers do, beside attaching them in
// one call; the counter gives the time per bar. Goal: linear, one at a
// time within 3x of one call at 10,000 bars and its time per bar at
// 10,000 within 3x of that at 1,000 (a copy of the whole bar array per
// call makes it grow with the bar count).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "library/core/LMemory.h"

namespace {

constexpr unsigned kModelBenchBars = 1000;
constexpr unsigned kModelBenchParts = 10;
constexpr unsigned kModelBenchStavesPerPart = 2;
constexpr unsigned kModelBenchStaves = kModelBenchParts * kModelBenchStavesPerPart;

void ModelBenchScore(benchmark::State& state)
{
    for (auto _ : state) {
        MVScore* score = new MVScore;
        for (unsigned p = 0; p < kModelBenchParts; ++p) {
            MVPart* part = MVScore::CreatePart();
            score->AttachPart(part, p);
            for (unsigned s = 0; s < kModelBenchStavesPerPart; ++s)
                score->AttachStave(MVScore::CreateStave(MVStaffTypeStandard, 5), part, s, nullptr, nullptr);
        }
        std::vector<MVBar*> bars(kModelBenchBars);
        for (MVBar*& bar : bars)
            bar = score->CreateBar(4.0f);
        score->AttachBars(bars.data(), kModelBenchBars, 0);
        score->CommitChange();
        benchmark::DoNotOptimize(score->barCount);
        delete score;
    }
    state.counters["objects"] = kModelBenchBars * (kModelBenchStaves + 1) + kModelBenchStaves + kModelBenchParts;
}

// The same count of objects of the same sizes, zero-filled, in one vector.
void ModelBenchPlainObjects(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<char*> objects;
        objects.reserve(kModelBenchBars * (kModelBenchStaves + 1) + kModelBenchStaves + kModelBenchParts);
        for (unsigned p = 0; p < kModelBenchParts; ++p)
            objects.push_back(new char[sizeof(MVPart)]());
        for (unsigned s = 0; s < kModelBenchStaves; ++s)
            objects.push_back(new char[sizeof(MVStave)]());
        for (unsigned b = 0; b < kModelBenchBars; ++b) {
            objects.push_back(new char[sizeof(MVBar)]());
            for (unsigned c = 0; c < kModelBenchStaves; ++c)
                objects.push_back(new char[sizeof(MVCell)]());
        }
        benchmark::DoNotOptimize(objects.data());
        for (char* object : objects)
            delete[] object;
    }
}

constexpr unsigned kModelBenchNotesPerBar = 100;

// A score of one standard stave and empty bars.
MVScore* ModelBenchOneStaveScore(unsigned barCount)
{
    MVScore* score = new MVScore;
    MVPart* part = MVScore::CreatePart();
    score->AttachPart(part, 0);
    score->AttachStave(MVScore::CreateStave(MVStaffTypeStandard, 5), part, 0, nullptr, nullptr);
    std::vector<MVBar*> bars(barCount);
    for (MVBar*& bar : bars)
        bar = score->CreateBar(4.0f);
    score->AttachBars(bars.data(), barCount, 0);
    return score;
}

void ModelBenchAttachAndIterateNotes(benchmark::State& state)
{
    const unsigned barCount = static_cast<unsigned>(state.range(0));
    uint64_t notes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MVScore* score = ModelBenchOneStaveScore(barCount);
        state.ResumeTiming();

        // In score order, as a file reader attaches them.
        for (unsigned b = 0; b < barCount; ++b) {
            MVCell* cell = score->GetCell(b, 0);
            for (unsigned k = 0; k < kModelBenchNotesPerBar; ++k) {
                MVNote* note = MVScore::CreateNote();
                note->position = 0.1f * static_cast<float>(k / MVCell::kVoiceCount);
                note->noteType = MVNoteTypeSixteenth;
                score->AttachPitch(MVScore::CreatePitch(35 + k % 7, MVAccidentalNone, kMVDefaultVelocity), note);
                score->AttachNote(note, &cell->voices[k % MVCell::kVoiceCount]);
            }
        }
        uint64_t seen = 0;
        uint64_t time = 0;
        for (MVScoreNoteIterator it(*score); it.IsValid(); it.Next()) {
            ++seen;
            time += it.total;
        }
        benchmark::DoNotOptimize(time);
        notes = seen;

        state.PauseTiming();
        delete score;
        state.ResumeTiming();
    }
    state.counters["notes"] = static_cast<double>(notes);
    state.counters["per_note"] = benchmark::Counter(static_cast<double>(notes),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// Blocks of a note's and a pitch's size, each note pointing at its pitch
// and its voice's next note, walked list by list.
void ModelBenchPlainNotes(benchmark::State& state)
{
    struct PlainNote {
        PlainNote* next;
        void* pitch;
        float position;
    };
    static_assert(sizeof(PlainNote) <= sizeof(MVNote), "the plain note fits a note's block");
    const unsigned barCount = static_cast<unsigned>(state.range(0));
    const uint64_t count = uint64_t(barCount) * kModelBenchNotesPerBar;
    std::vector<PlainNote*> heads(uint64_t(barCount) * MVCell::kVoiceCount);
    std::vector<PlainNote*> tails(heads.size());
    for (auto _ : state) {
        std::fill(heads.begin(), heads.end(), nullptr);
        for (unsigned b = 0; b < barCount; ++b)
            for (unsigned k = 0; k < kModelBenchNotesPerBar; ++k) {
                auto* note = static_cast<PlainNote*>(LMemorySmallNew(sizeof(MVNote)));
                void* pitch = LMemorySmallNew(sizeof(MVPitch));
                if (!note || !pitch) {
                    state.SkipWithError("out of memory");
                    return;
                }
                std::memset(static_cast<void*>(note), 0, sizeof(MVNote));
                std::memset(pitch, 0, sizeof(MVPitch));
                note->pitch = pitch;
                note->position = 0.1f * static_cast<float>(k / MVCell::kVoiceCount);
                const uint64_t list = uint64_t(b) * MVCell::kVoiceCount + k % MVCell::kVoiceCount;
                if (heads[list])
                    tails[list]->next = note;
                else
                    heads[list] = note;
                tails[list] = note;
            }
        double sum = 0;
        for (PlainNote* head : heads)
            for (PlainNote* n = head; n; n = n->next)
                sum += n->position + static_cast<double>(*static_cast<unsigned char*>(n->pitch));
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        for (PlainNote* head : heads)
            for (PlainNote* n = head; n;) {
                PlainNote* next = n->next;
                LMemorySmallDelete(n->pitch, sizeof(MVPitch));
                LMemorySmallDelete(n, sizeof(MVNote));
                n = next;
            }
        state.ResumeTiming();
    }
    state.counters["notes"] = static_cast<double>(count);
    state.counters["per_note"] = benchmark::Counter(static_cast<double>(count),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void ModelBenchBarTimingBarByBar(benchmark::State& state)
{
    const unsigned barCount = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        MVScore* score = ModelBenchOneStaveScore(barCount);
        state.ResumeTiming();

        score->SetBarTempo(score->bars[0], 96, 64, true, true, false, nullptr);
        for (unsigned b = 0; b < barCount; ++b) {
            MVTimeSignature signature;
            signature.beats = b % 7 == 6 ? 3 : 4;
            score->SetTimeSignature(score->bars[b], signature);
            score->UpdateBarTiming(score->bars[b]);
        }
        benchmark::DoNotOptimize(score->bars[barCount - 1]->tempo);

        state.PauseTiming();
        delete score;
        state.ResumeTiming();
    }
    state.counters["per_bar"] = benchmark::Counter(static_cast<double>(barCount),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// The score without bars and the bars made, outside the timing.
MVScore* ModelBenchBarsToAttach(unsigned barCount, std::vector<MVBar*>& bars)
{
    MVScore* score = new MVScore;
    MVPart* part = MVScore::CreatePart();
    score->AttachPart(part, 0);
    score->AttachStave(MVScore::CreateStave(MVStaffTypeStandard, 5), part, 0, nullptr, nullptr);
    bars.resize(barCount);
    for (MVBar*& bar : bars)
        bar = score->CreateBar(4.0f);
    return score;
}

void ModelBenchAttachBars(benchmark::State& state, bool oneAtATime)
{
    const unsigned barCount = static_cast<unsigned>(state.range(0));
    std::vector<MVBar*> bars;
    for (auto _ : state) {
        state.PauseTiming();
        MVScore* score = ModelBenchBarsToAttach(barCount, bars);
        state.ResumeTiming();

        if (oneAtATime) {
            for (MVBar* bar : bars)
                score->AttachBars(&bar, 1, score->barCount);
        } else {
            score->AttachBars(bars.data(), barCount, 0);
        }
        benchmark::DoNotOptimize(score->barCount);

        state.PauseTiming();
        if (score->barCount != barCount)
            state.SkipWithError("the bars were not attached");
        delete score;
        state.ResumeTiming();
    }
    state.counters["per_bar"] = benchmark::Counter(static_cast<double>(barCount),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void ModelBenchAttachBarsOneAtATime(benchmark::State& state) { ModelBenchAttachBars(state, true); }
void ModelBenchAttachBarsInOneCall(benchmark::State& state) { ModelBenchAttachBars(state, false); }

} // namespace

BENCHMARK(ModelBenchAttachBarsOneAtATime)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelBenchAttachBarsInOneCall)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelBenchBarTimingBarByBar)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelBenchAttachAndIterateNotes)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelBenchPlainNotes)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelBenchScore)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelBenchPlainObjects)->Unit(benchmark::kMillisecond);
