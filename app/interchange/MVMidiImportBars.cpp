// Bars made as the import reaches them, from the song's meters, keys and
// tempos; the note value a tick length comes closest to; tick spans split
// into notes or rests at bar lines; pitches and estimated triplets.

#include <cmath>

#include "app/interchange/MVMidiImport.h"

namespace {

constexpr float kMVMidiNewBarWidth = 5.2f;
constexpr float kMVMidiNoteX = 0.65f;
constexpr float kMVMidiRestX = 0.35f;
constexpr float kMVMidiNoteGap = 0.325f;
constexpr float kMVMidiBarRoom = 1.3f;
// Beyond a beat of 256 to the whole note a bar has no length in score
// units.
constexpr uint8_t kMVMidiLargestMeterPower = 8;

const LMidiTimeSignatureEvent kMVMidiDefaultMeter(0, 4, 2, 24, 8);

MVTimeSignature MVMidiNumericSignature(const LMidiTimeSignatureEvent& meter)
{
    MVTimeSignature signature;
    signature.form = MVTimeNumbers;
    signature.beats = meter.numerator;
    signature.beatUnit = 1u << meter.denominator;
    return signature;
}

// The room a note takes from its x to where the next may stand.
float MVMidiNoteWidth(const MVBaseNote& note)
{
    return note.GetLeadSpace() + note.GetDotsSpace() + note.GetSlideOutSpace() + kMVMidiNoteGap;
}

// The note of the same stave and voice after note, across bar lines.
MVNote* MVMidiNextNoteOfVoice(MVScore& score, MVNote& note)
{
    if (note.next)
        return static_cast<MVNote*>(note.next);
    const MVVoice* voice = note.voice;
    const MVCell* cell = voice ? voice->cell : nullptr;
    if (!cell || !cell->bar || !cell->stave)
        return nullptr;
    for (uint32_t b = cell->bar->index + 1; b < score.barCount; ++b) {
        MVCell* next = score.GetCell(b, cell->stave->index);
        if (!next)
            return nullptr;
        if (MVNote* first = next->voices[voice->index].notes.GetHead())
            return first;
    }
    return nullptr;
}

} // namespace

MVMidiImport::MVMidiImport(const LMidiSong& source, MVScore& target, const MVMidiImportConfig& options)
    : song(source), score(target), config(options), division(source.timeDivision)
{
    if (!config.timeSignatures)
        return;
    for (const LMidiTimeSignatureEvent* e = song.timeSignatures.GetHead(); e; e = e->next) {
        // A meter without beats or with a beat no bar can hold is left out:
        // it would divide by zero or ask for endless bars.
        if (e->numerator == 0 || e->denominator > kMVMidiLargestMeterPower || e->tick < 0)
            continue;
        if (meters.IsEmpty() && e->tick > 0)
            meters.Add(kMVMidiDefaultMeter);
        if (!meters.IsEmpty() && e->tick <= meters[meters.GetCount() - 1].tick)
            continue;
        meters.Add(*e);
    }
    // The bars before each meter, so that a tick finds its meter at once
    // instead of walking every meter before it.
    uint64_t bars = 0;
    for (uint64_t k = 0; k < meters.GetCount(); ++k) {
        if (k > 0) {
            const LMidiTimeSignatureEvent& previous = meters[k - 1];
            const double g = static_cast<double>(static_cast<int64_t>(division) * previous.numerator * 4) /
                             static_cast<double>(1u << previous.denominator);
            const double q = g > 0 ? static_cast<double>(meters[k].tick - previous.tick) / g : 0.0;
            const double whole = std::floor(q);
            bars += static_cast<uint64_t>(whole > static_cast<double>(maxCells) ? maxCells : whole) +
                    (q - whole < 1e-9 ? 0 : 1);
        }
        // A meter past the bars any score may have is never reached.
        if (bars > maxCells) {
            meters.SetCount(k);
            break;
        }
        meterBars.Add(bars);
    }
}

MVKeyType MVMidiImport::_MidiKeyToCSKey(const LMidiKeySignatureEvent& key)
{
    const int s = key.sharpsOrFlats;
    if (s >= 1 && s <= 7)
        return static_cast<MVKeyType>(s);
    if (s >= -7 && s <= -1)
        return static_cast<MVKeyType>(7 - s);
    return MVKeyC;
}

uint32_t MVMidiImport::BarTicks(const MVTimeSignature& signature) const
{
    if (signature.beatUnit == 0)
        return 0;
    const float units = static_cast<float>(signature.beats * (256 / signature.beatUnit));
    return static_cast<uint32_t>(std::floor(static_cast<float>(division) * units * 4.0f / 256.0f + 0.5f));
}

int MVMidiImport::_AdjustBarCount(unsigned& count, int tick, const LMidiTimeSignatureEvent& signature)
{
    return AdjustBarCount(count, tick, signature, false);
}

int MVMidiImport::AdjustBarCount(unsigned& count, int tick, const LMidiTimeSignatureEvent& signature,
                                 bool completed)
{
    // The last tick before a meter already counts as that meter's first
    // bar.
    if (static_cast<int64_t>(tick) + 1 < signature.tick || bFailed)
        return -1;
    const double g = static_cast<double>(static_cast<int64_t>(division) * signature.numerator * 4) /
                     static_cast<double>(1u << signature.denominator);
    if (!(g > 0))
        return -1;
    const double q = (static_cast<double>(tick) + 1.0 - signature.tick) / g;
    const double whole = std::floor(q);
    const double fraction = q - whole;
    // A finished meter counts the bars it spans: one that ends on a bar
    // line has no bar after it that no tick could reach.
    const bool exact = fraction < 1e-9;
    const uint64_t base = count;
    const uint64_t wanted = base + static_cast<uint64_t>(whole) + (completed && exact ? 0 : 1);
    const uint64_t staves = score.staveCount ? score.staveCount : 1;
    if (whole > static_cast<double>(maxCells) || wanted * staves > maxCells) {
        Fail("track %llu: a note at tick %lld reaches bar %.0f, beyond the %llu cells (bars times staves) a score "
             "takes",
             static_cast<unsigned long long>(trackNumber), static_cast<long long>(tick),
             static_cast<double>(base) + whole + 1, static_cast<unsigned long long>(maxCells));
        return -1;
    }
    count = static_cast<unsigned>(wanted);
    if (score.barCount < count) {
        // Each new bar takes the key and tempo in force at its own start.
        const uint64_t into = score.barCount > base ? score.barCount - base : 0;
        const double start = static_cast<double>(signature.tick) + static_cast<double>(into) * g;
        _CreateBars(static_cast<int>(start), count - score.barCount, MVMidiNumericSignature(signature));
        if (score.barCount < count) {
            Fail("track %llu: out of memory for bar %u", static_cast<unsigned long long>(trackNumber), count);
            return -1;
        }
    }
    // The ticks into the bar, formed without the fraction's rounding.
    const double into = (static_cast<double>(tick) + 1.0 - signature.tick) - whole * g;
    return static_cast<int>(static_cast<int64_t>(tick) + 1 - static_cast<int64_t>(into + 1e-7));
}

int64_t MVMidiImport::MeterAt(int tick) const
{
    const uint64_t n = meters.GetCount();
    if (!config.timeSignatures || n == 0 || meterBars.GetCount() != n)
        return -1;
    // The last at or before the tick.
    uint64_t low = 0, high = n;
    while (high - low > 1) {
        const uint64_t middle = (low + high) / 2;
        if (meters[middle].tick <= tick)
            low = middle;
        else
            high = middle;
    }
    return static_cast<int64_t>(low);
}

int MVMidiImport::WalkBars(int tick, unsigned& count)
{
    count = 0;
    int start = 0;
    // A tick counts as the one after it (a note-off one tick before a bar
    // line closes the bar before it), so the tick before a meter change
    // finds the new meter, not a bar of the old one.
    const int64_t found = MeterAt(tick == INT32_MAX ? tick : tick + 1);
    if (found >= 0) {
        const uint64_t section = static_cast<uint64_t>(found);
        // The bars of the meters before it are made meter by meter, from
        // the one holding the score's last bar.
        if (score.barCount < meterBars[section]) {
            uint64_t first = 0, past = section;
            while (past - first > 1) {
                const uint64_t middle = (first + past) / 2;
                if (meterBars[middle] <= score.barCount)
                    first = middle;
                else
                    past = middle;
            }
            for (uint64_t k = first; k < section && !bFailed; ++k) {
                unsigned made = static_cast<unsigned>(meterBars[k]);
                AdjustBarCount(made, meters[k + 1].tick - 1, meters[k], true);
            }
        }
        count = static_cast<unsigned>(meterBars[section]);
        start = AdjustBarCount(count, tick, meters[section], false);
    } else {
        start = AdjustBarCount(count, tick, kMVMidiDefaultMeter, false);
    }
    if (!bFailed && score.barCount == 0) {
        _CreateBars(0, 1, MVMidiNumericSignature(kMVMidiDefaultMeter));
        if (score.barCount == 0)
            Fail("track %llu: out of memory for the first bar", static_cast<unsigned long long>(trackNumber));
    }
    if (count == 0)
        count = 1;
    return start;
}

uint64_t MVMidiImport::BarsUpTo(int tick) const
{
    const LMidiTimeSignatureEvent* meter = &kMVMidiDefaultMeter;
    uint64_t before = 0;
    const int64_t found = MeterAt(tick);
    if (found >= 0) {
        meter = &meters[static_cast<uint64_t>(found)];
        before = meterBars[static_cast<uint64_t>(found)];
    }
    const double g = static_cast<double>(static_cast<int64_t>(division) * meter->numerator * 4) /
                     static_cast<double>(1u << meter->denominator);
    if (tick < meter->tick || !(g > 0))
        return before + 1;
    const double q = (static_cast<double>(tick) - meter->tick) / g;
    return before + static_cast<uint64_t>(std::floor(q)) + 1;
}

uint32_t MVMidiImport::_GetBarIndexFromMidiTick(int tick)
{
    unsigned count = 0;
    WalkBars(tick, count);
    if (bFailed || count > score.barCount)
        return kMVIndexNone;
    return count - 1;
}

int MVMidiImport::_GetBarTickFromMidiTick(int tick)
{
    unsigned count = 0;
    const int start = WalkBars(tick, count);
    return start < 0 ? 0 : start;
}

namespace {

// A file stores whole microseconds a quarter: 70 BPM is written 857,143
// and reads back as 69.99997. A tempo within half a microsecond of a whole
// BPM is that BPM; any other is truncated.
unsigned MVMidiWholeBPM(double bpm)
{
    if (!(bpm >= 1.0 && bpm < 100000.0))
        return 120u;
    const double whole = std::round(bpm);
    if (std::fabs(60000000.0 / whole - 60000000.0 / bpm) <= 0.5)
        return static_cast<unsigned>(whole);
    return static_cast<unsigned>(bpm);
}

} // namespace

void MVMidiImport::_CreateBars(int tick, unsigned n, const MVTimeSignature& signature)
{
    if (n == 0)
        return;
    LVector<MVBar*> bars;
    for (unsigned i = 0; i < n; ++i) {
        MVBar* bar = score.CreateBar(kMVMidiNewBarWidth);
        if (!bar || !bars.Add(bar)) {
            if (bar)
                score.DestroyBar(bar);
            for (MVBar* made : bars)
                score.DestroyBar(made);
            return;
        }
        bar->endBarLine = MVBarLineStandard;
        bar->timeSignature = signature;
        // Setting the tempo below marks the bar changed again.
        if (!config.tempoChanges)
            bar->MarkChanged();
    }
    const uint32_t first = score.barCount;
    if (!score.AttachBars(bars.GetItems(), n, kMVIndexNone)) {
        for (MVBar* made : bars)
            score.DestroyBar(made);
        return;
    }
    int64_t t = tick;
    const float units = static_cast<float>(signature.beats * (signature.beatUnit ? 256 / signature.beatUnit : 0));
    const int64_t length = static_cast<int64_t>(static_cast<float>(division) * units * 4.0f * (1.0f / 256.0f));
    // The bars rise in tick: the key and tempo lists are walked once, not
    // from their heads for every bar.
    LMidiSong::Walk<LMidiKeySignatureEvent> keyAt;
    LMidiSong::Walk<LMidiTempoEvent> tempoAt;
    for (unsigned i = 0; i < n; ++i) {
        MVBar* bar = score.GetBar(first + i);
        if (!bar)
            break;
        const int at = t > INT32_MAX ? INT32_MAX : static_cast<int>(t);
        if (config.keySignatures) {
            const MVKeyType key = _MidiKeyToCSKey(song.GetKeySignatureEvent(at, keyAt));
            for (uint32_t c = 0; c < bar->cellCount; ++c)
                if (MVCell* cell = bar->cells[c])
                    score.SetKeySignature(cell, key, nullptr);
        }
        if (config.tempoChanges) {
            const unsigned tempo = MVMidiWholeBPM(song.GetBPM(at, tempoAt));
            const MVBar* before = first + i > 0 ? score.GetBar(first + i - 1) : nullptr;
            const bool mark = !before || before->tempo != tempo;
            score.SetBarTempo(bar, tempo, 64, mark, mark, false, nullptr);
        }
        t += length;
    }
}

unsigned MVMidiImport::NoteValueTicks(int type, unsigned dots, unsigned d)
{
    if (type < MVNoteTypeWhole || type > MVNoteTypeSixtyFourth)
        return 0;
    unsigned value = 256u >> type;
    unsigned add = value;
    for (unsigned n = 0; n < dots; ++n) {
        add /= 2;
        value += add;
    }
    return static_cast<unsigned>(
        std::floor(static_cast<float>(d) * static_cast<float>(value) * 4.0f / 256.0f + 0.5f));
}

bool MVMidiImport::_SetNoteTypeFromDuration(unsigned ticks, unsigned d, MVScore& score, MVNote& note, int& remainder)
{
    (void)score;
    if (d == 0)
        return false;
    const float c0 = std::floor(static_cast<float>(ticks) * 256.0f / (4.0f * static_cast<float>(d)) + 0.5f);
    if (!(c0 >= 1.0f))
        return false;
    const int64_t c = c0 > 1e9f ? 1000000000 : static_cast<int64_t>(c0);
    int64_t g = 256;
    int type = 0;
    if (c < 256) {
        while (g > c) {
            g /= 2;
            ++type;
        }
        if (type > MVNoteTypeSixtyFourth)
            return false;
    }
    unsigned dots = 0;
    int64_t e = c - g;
    if (g >= 2 && e > 0) {
        while (dots <= 2 && e >= g / 4) {
            ++dots;
            if (g < 4)
                break;
            g /= 2;
            e -= g;
            if (e <= 0)
                break;
        }
    }
    if (dots == 3 && type > 0) {
        --type;
        dots = 0;
    }
    note.noteType = static_cast<MVNoteType>(type);
    note.dots = dots;
    if (note.voice)
        note.voice->MarkChanged();
    remainder = static_cast<int>(static_cast<int64_t>(ticks) - NoteValueTicks(type, dots, d));
    return true;
}

MVNote* MVMidiImport::_CreateNote(unsigned start, unsigned ticks, unsigned stave, int& remainder, bool rest)
{
    const uint32_t bar = _GetBarIndexFromMidiTick(static_cast<int>(start));
    MVCell* cell = bar == kMVIndexNone ? nullptr : score.GetCell(bar, stave);
    if (!cell)
        return nullptr;
    MVNote* note = rest ? MVScore::CreateRest() : MVScore::CreateNote();
    if (!note)
        return nullptr;
    if (!_SetNoteTypeFromDuration(ticks, division, score, *note, remainder)) {
        // Never attached, so nothing is bound to it: the score's unbinding
        // walk over every bar would make a long song's import quadratic.
        delete note;
        return nullptr;
    }
    _AttachNote(*note, cell->voices[0]);
    return note;
}

void MVMidiImport::_AttachNote(MVNote& note, MVVoice& voice)
{
    float x = note.pitches.GetCount() == 0 ? kMVMidiNoteX : kMVMidiRestX;
    if (const MVNote* last = voice.notes.GetHead()) {
        while (last->next)
            last = static_cast<const MVNote*>(last->next);
        x += last->position + MVMidiNoteWidth(*last);
    }
    const float width = MVMidiNoteWidth(note);
    MVBar* bar = voice.cell ? voice.cell->bar : nullptr;
    if (bar && bar->bodyWidth <= x + width)
        score.SetBarBodyWidth(bar, x + width + kMVMidiBarRoom);
    note.position = x;
    score.AttachNote(&note, &voice);
}

int64_t MVMidiImport::BarEndTick(int64_t tick, const MVBar& bar)
{
    const int at = tick > INT32_MAX ? INT32_MAX : static_cast<int>(tick);
    int64_t end = static_cast<int64_t>(_GetBarTickFromMidiTick(at)) + BarTicks(bar.timeSignature);
    // A meter that starts inside the bar ends it there.
    const int64_t found = MeterAt(at);
    if (found >= 0 && static_cast<uint64_t>(found) + 1 < meters.GetCount()) {
        const int64_t next = meters[static_cast<uint64_t>(found) + 1].tick;
        if (next > tick && next < end)
            end = next;
    }
    return end;
}

void MVMidiImport::_ResolveNotes(unsigned stave, unsigned from, unsigned to, LVector<MVNote*>& notes, int& remainder,
                                 bool rest)
{
    int64_t a = from;
    const int64_t b = to;
    if (b < a || a >= b - 1)
        return;
    const uint32_t e = _GetBarIndexFromMidiTick(static_cast<int>(a));
    const uint32_t x = _GetBarIndexFromMidiTick(static_cast<int>(b));
    if (e == kMVIndexNone || x == kMVIndexNone || e > x)
        return;
    auto piece = [&](int64_t start, int64_t length) {
        if (length <= 0)
            return;
        int left = 0;
        if (MVNote* made = _CreateNote(static_cast<unsigned>(start), static_cast<unsigned>(length), stave, left, rest)) {
            notes.Add(made);
            remainder = left;
        }
    };
    for (uint32_t i = e; i <= x && !bFailed; ++i) {
        MVBar* bar = score.GetBar(i);
        MVCell* cell = bar ? bar->GetCell(stave) : nullptr;
        if (!cell)
            continue;
        if (e == x) {
            piece(a, b + 1 - a);
        } else if (i == e) {
            // Up to the bar line from where the span starts: what the voice
            // holds may be written longer than it sounds (notes of a triplet
            // not yet estimated).
            const int64_t barEnd = BarEndTick(a, *bar);
            if (b <= barEnd) {
                // The span ends on the bar line: the note-off's tick counts
                // as the bar after it, and nothing of the span is there.
                piece(a, b + 1 - a);
                a = b;
            } else {
                if (barEnd > a)
                    piece(a, barEnd - a);
                a = barEnd;
            }
        } else if (i < x && a < b) {
            // A bar crossed whole takes its own length, whatever its meter,
            // or up to a meter that starts inside it.
            const int64_t length = BarEndTick(a, *bar) - a;
            piece(a, length);
            a += length;
        } else if (a < b) {
            piece(a, b + 1 - a);
        }
    }
}

MVPitch* MVMidiImport::_SetPitchFromMidiEvent(const LMidiEvent& event, MVNote& note)
{
    MVCell* cell = note.GetCell();
    if (cell && note.pitches.GetCount() == 0) {
        const MVNote* first = note.voice ? note.voice->notes.GetHead() : nullptr;
        while (first && first->IsRest())
            first = static_cast<const MVNote*>(first->next);
        if (first == &note)
            accidentals.Init(cell->key);
    }
    const uint32_t key = event.data1 > 127 ? 127 : event.data1;
    uint32_t step = 0;
    MVAccidentalType accidental = MVAccidentalNone;
    if (!accidentals.ComputeSemitonePitch(key, step, accidental, MVAccidentalNone, true))
        return nullptr;
    MVPitch* pitch = MVScore::CreatePitch(step, accidental, event.data2 ? event.data2 : 1);
    if (!pitch)
        return nullptr;
    score.AttachPitch(pitch, &note);
    return pitch;
}

bool MVMidiImport::_EstimateTriplet(unsigned ticks, unsigned d, MVNoteType& type, unsigned& dots)
{
    const double length = ticks;
    for (unsigned n = 0; n <= 3; ++n)
        for (int j = MVNoteTypeWhole; j <= MVNoteTypeSixtyFourth; ++j) {
            const double t = NoteValueTicks(j, n, d);
            if (std::fabs(t * 2.0 / 3.0 - length) < 0.0625 * length) {
                type = static_cast<MVNoteType>(j);
                dots = n;
                return true;
            }
        }
    return false;
}

bool MVMidiImport::_CreateEstimatedTriplet(MVNote* first, MVNote* last, unsigned ticks)
{
    if (!first || !last || !first->voice || !last->voice || first->voice->index != last->voice->index)
        return false;
    MVNoteType type = MVNoteTypeQuarter;
    unsigned dots = 0;
    if (!_EstimateTriplet(ticks, division, type, dots))
        return false;
    MVNote* start = first;
    MVNote* end = last;
    MVTuplet* parent = nullptr;
    if (!score.ComputeNewTuplet(start, end, parent))
        return false;
    for (MVNote* n = first; n; n = MVMidiNextNoteOfVoice(score, *n)) {
        n->noteType = type;
        n->dots = dots;
        if (n->voice)
            n->voice->MarkChanged();
        if (n == last)
            break;
    }
    const uint32_t unit = MVNominalNoteTime(type, dots);
    MVTuplet* tuplet = unit ? MVScore::CreateTuplet(unit) : nullptr;
    if (!tuplet)
        return false;
    tuplet->actual = 3;
    tuplet->normal = 2;
    tuplet->flags &= ~MVTuplet::kPlacementSet;
    score.AttachTuplet(tuplet, start, end, parent);
    if (!tuplet->first) {
        delete tuplet;
        return false;
    }
    return true;
}
