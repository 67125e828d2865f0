// The events of one note: lengths, ties, grace notes, arpeggios,
// single-note tremolos, glissandi and vibrato, each note-on and note-off
// with its playback record.

#include <cmath>
#include <new>

#include "app/model/MVNoteTime.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVRangeMark.h"
#include "app/playback/MVScoreToMidi.h"

namespace {

// Writes the note-on, note-off and pitch-bend events of single notes into a track and keeps a
// record of sounding pitches for each note event. AddNoteEvents is the centre: grace notes go
// first and take time from the note, then one pass emits note-ons or the runs and repetitions that
// stand in for them, and a second emits note-offs. The ties array, indexed by pitch step, carries
// a sounding pitch from one call to the next, so notes must arrive in playing order. A two-note
// tremolo calls AddNoteEvents repeatedly with a time scale. Once the record budget is spent,
// further note events are dropped.
const float arPlaybackSineTable[10] = {0.0f, 0.17f, 0.5f, 0.71f, 0.87f, 1.0f, 0.97f, 0.87f, 0.71f, 0.5f};

// Holds the key within MIDI's 0 to 127, since transposition can push a pitch past either end.
uint8_t MVPlaybackClampKey(int64_t key)
{
    return static_cast<uint8_t>(key < 0 ? 0 : key > 127 ? 127 : key);
}

// Such a pitch gets no note-off from its own note; the note that ends the chain sends it.
bool MVPlaybackTiedOnward(const MVPitch& pitch)
{
    const MVTie* tie = pitch.Marks().tie;
    return tie && tie->to;
}

// The notated value in score units: type and dots, no tuplets.
uint32_t MVPlaybackNotatedValue(const MVBaseNote& note)
{
    return MVNominalNoteTime(note.noteType, note.dots);
}

} // namespace

void MVScoreToMidi::EnterAccidental(MVAccidentalState& state, const MVPitch& pitch)
{
    // A pitch without an accidental leaves the state alone, so an earlier accidental on the same
    // step stays in force.
    if (pitch.accidental != MVAccidentalNone)
        state.Set(pitch.step, pitch.accidental);
}

// Adds one event and its record together. A channel above 15 or a spent budget drops both;
// m_overBudget tells loops such as the two-note tremolo to stop.
void MVScoreToMidi::AppendEvent(MVMidiEventType kind, const MVPitch* pitch, uint32_t tick, uint8_t channel,
                                uint8_t key, uint8_t velocity, LMidiTrack& track)
{
    if (channel > 15)
        return;
    if (m_recordCount >= kMVScoreToMidiMaxRecords) {
        m_overBudget = true;
        return;
    }
    if (m_recordCount + 1 > m_recordCapacity) {
        // Grows geometrically (at least 128 records): a step of 128 alone
        // copies the whole array over and over on a long score.
        const uint32_t grow = m_recordCapacity < 128 ? 128 : m_recordCapacity;
        const uint32_t capacity = m_recordCapacity + grow;
        MVMidiEventData* block = new (std::nothrow) MVMidiEventData[capacity];
        if (!block) {
            m_overBudget = true;
            return;
        }
        // The pitch lists are handed over as rvalues. The old block is read here, so Adopt may
        // replace it only after the last record has been carried over.
        for (uint32_t i = 0; i < m_recordCount; ++i) {
            block[i].kind = m_records[i].kind;
            block[i].pitches = static_cast<LVector<MVPitch*>&&>(m_records[i].pitches);
        }
        m_records.Adopt(block);
        m_recordCapacity = capacity;
    }
    MVMidiEventData& record = m_records[m_recordCount];
    record.kind = kind;
    record.pitches.SetCount(0);
    record.pitches.Add(const_cast<MVPitch*>(pitch));
    ++m_recordCount;
    // The status byte joins the kind and the channel: a note-on for channel 3 is 0x93. The masks
    // keep both data bytes within seven bits.
    LMidiEvent event(static_cast<int32_t>(tick), static_cast<uint8_t>((kind == MVMidiEventNoteOn ? 0x90 : 0x80) | channel),
                     key & 0x7F, velocity & 0x7F);
    // The count has already been raised, so the link from event to record is 1-based: the first
    // event carries 1 and refers to record 0. Tie slots hold 0-based indexes instead.
    event.userValue = m_recordCount;
    track.AppendEvent(event);
}

// Lets a tied pitch join the record of the note that began the chain without a new event. An index
// out of range or a record of the other kind is ignored, which covers a start event that was
// dropped.
void MVScoreToMidi::AppendTiedPitch(MVMidiEventType kind, const MVPitch* pitch, int64_t record)
{
    if (record < 0 || static_cast<uint64_t>(record) >= m_recordCount)
        return;
    MVMidiEventData& data = m_records[static_cast<uint64_t>(record)];
    if (data.pitches.IsEmpty() || data.kind != kind)
        return;
    data.pitches.Add(const_cast<MVPitch*>(pitch));
}

float MVScoreToMidi::GetArticulationPlaybackScale(const MVBaseNote& note)
{
    // The factors multiply: staccato with a fermata gives 0.5 * 1.5 = 0.75, and staccato with
    // staccatissimo 0.125.
    float scale = note.GetArticulationMark(MVAccentStaccato) ? 0.5f : 1.0f;
    if (note.GetArticulationMark(MVAccentStaccatissimo))
        scale *= 0.25f;
    if (note.GetArticulationMark(MVAccentFermata))
        scale *= 1.5f;
    return scale;
}

const MVPitch* MVScoreToMidi::GetFirstTiePitch(const MVPitch& pitch)
{
    // Back along the ties that end on each pitch; a chain longer than any
    // score holds is a loop.
    const MVPitch* first = &pitch;
    for (uint32_t guard = 0; guard < 1000000; ++guard) {
        const MVTie* in = first->Marks().tieIn;
        // The chain ends where no tie comes in or the link does not point back at this pitch. Null
        // means that the pitch begins its own chain, or that the guard ran out.
        if (!in || !in->from || in->to != first)
            return first == &pitch ? nullptr : first;
        first = in->from;
    }
    return nullptr;
}

// The sounding key: the written pitch, shifted by the octave transposition at the note's position
// and then by the stave's. Without a stave, neither the stave shift nor the clamp is applied.
uint32_t MVScoreToMidi::GetPitchValue(const MVPitch& pitch) const
{
    const MVBaseNote* note = pitch.note;
    const MVCell* cell = note ? note->GetCell() : nullptr;
    const int octave = cell ? m_score.GetTransposingOctaves(cell, note->GetBarPosition()) : 0;
    int64_t key = MVComputePitchSemitone(&pitch, octave);
    const MVStave* stave = cell ? cell->stave : nullptr;
    if (!stave)
        return static_cast<uint32_t>(key);
    return MVPlaybackClampKey(key + StaveTransposition(*stave));
}

int64_t MVScoreToMidi::StaveTransposition(const MVStave& stave)
{
    int64_t semitones = 0;
    if (stave.transposeOctaves)
        semitones += (stave.bTransposeUp ? 12 : -12) * static_cast<int64_t>(stave.transposeOctaves);
    // Keys outside 1 to 14 add nothing, which also keeps the table index in range.
    if (stave.transposeKey >= 1 && stave.transposeKey <= 14)
        semitones += arKeyMajorTonicSemitone[stave.transposeKey];
    return semitones;
}

// Filled by AddGlissandoedPitchEvents and read when note-offs are written, because a run has
// already closed its own notes.
bool MVScoreToMidi::GlissandoPlayed(const MVGlissando* glissando) const
{
    for (const MVGlissando* g : m_playedGlissandi)
        if (g == glissando)
            return true;
    return false;
}

// Plays the graces from the note's start and returns the tick where the main note may begin. The
// time comes out of the main note; returning start unchanged means that no grace was played.
uint32_t MVScoreToMidi::AddEventsForGraceNotes(const MVNote& note, uint32_t start, MVAccidentalState& accidentals,
                                               int octaveShift, uint8_t channel, LMidiTrack& track,
                                               float timeScale)
{
    if (!note.graceNotes)
        return start;
    const MVGraceNote* graces[64];
    uint32_t count = 0;
    for (const MVBaseNote* g = note.graceNotes; g && count < 64; g = g->graceNotes)
        graces[count++] = static_cast<const MVGraceNote*>(g);
    // Leftmost first.
    for (uint32_t i = 0; i < count / 2; ++i) {
        const MVGraceNote* t = graces[i];
        graces[i] = graces[count - 1 - i];
        graces[count - 1 - i] = t;
    }
    // The main note's length under the same scale, so graces shrink along with a note played
    // inside a two-note tremolo.
    const uint32_t f = static_cast<uint32_t>(MVComputeNoteDuration(&note) * timeScale);
    // Graces sound in the part's transposition like the note they lead to.
    const MVCell* cell = note.GetCell();
    const int64_t transposition = cell && cell->stave ? StaveTransposition(*cell->stave) : 0;
    auto sound = [&](const MVGraceNote& grace, uint32_t from, uint32_t length) {
        for (const MVPitch* p : grace.pitches) {
            if (p->velocity == 0 || p->step >= kMVStepCount)
                continue;
            // A grace without an accidental takes the one in force on its step, and entering its
            // own lets later graces on that step inherit it.
            const MVAccidentalType acc =
                p->accidental != MVAccidentalNone ? p->accidental : accidentals.Get(p->step);
            EnterAccidental(accidentals, *p);
            const uint8_t key = MVPlaybackClampKey(MVNoteSemitone(p->step, acc, octaveShift) + transposition);
            const uint8_t velocity = static_cast<uint8_t>(p->velocity > 127 ? 127 : p->velocity);
            AppendEvent(MVMidiEventNoteOn, p, from, channel, key, velocity, track);
            AppendEvent(MVMidiEventNoteOff, p, from + length, channel, key, velocity, track);
        }
    };
    if (count == 1 && graces[0]->graceType == MVGraceAppoggiatura) {
        // A single appoggiatura takes half the note, or two thirds if it is dotted: 1024 of 2048
        // ticks, or 2048 of 3072. If the first pitch is tied to a note whose type is one higher,
        // it takes the whole length, and the main pitch sounds from the tied note on.
        uint32_t length = note.dots ? 2 * f / 3 : f / 2;
        if (!note.pitches.IsEmpty()) {
            const MVTie* tie = note.pitches[0]->Marks().tie;
            const MVBaseNote* target = tie && tie->to ? tie->to->note : nullptr;
            if (target && target->noteType == note.noteType + 1)
                length = f;
        }
        if (!length)
            return start;
        sound(*graces[0], start, length);
        return start + length;
    }
    // The divisor stays above the number of graces, so the main note keeps some time. Three graces
    // on 2048 ticks get 512 each and the note starts 1536 later; four get 256 each and it starts
    // 1024 later. A note shorter than h ticks would give graces of zero length, so they are left
    // out.
    const uint32_t h = 4 * (count / 4 + 1);
    if (f < h)
        return start;
    const uint32_t each = f / h;
    uint32_t at = start;
    for (uint32_t i = 0; i < count; ++i) {
        sound(*graces[i], at, each);
        at += each;
    }
    return at;
}

// Emits all repetitions but the last and returns true; the caller then places the last as the
// note's own note-on. On false nothing was emitted, and the pitch is played plainly.
bool MVScoreToMidi::AddTremoloPitchEvents(const MVBaseNote& note, uint32_t start, uint32_t length, uint8_t key,
                                          uint8_t velocity, uint8_t channel, LMidiTrack& track, bool tiedOnward)
{
    const MVCell* cell = note.GetCell();
    const MVTremolo* tremolo = note.Marks().tremolo;
    if (!tremolo || (cell && cell->stave && cell->stave->staffType == MVStaffTypeNumbered))
        return false;
    MVNoteType playedType = MVNoteTypeQuarter;
    uint32_t p = MVTremolo::GetPlayTimes(tremolo->type, playedType);
    if (p <= 1 || playedType < 0 || playedType > 6)
        return false;
    float tuplet = 1.0f;
    if (note.GetNoteClassType() == MVNoteClassNote)
        tuplet = static_cast<const MVNote&>(note).GetTupletScale();
    // The ticks of one stroke: a playedType of 4 gives 16 * 32 = 512 before tuplet scaling. A long
    // note gets more strokes than the mark asks for, so 4096 ticks hold 8. AddNoteEvents repeats
    // this calculation to place the last stroke, so the two must change together.
    const uint32_t r = static_cast<uint32_t>(std::lround((256u >> playedType) * 32.0 * tuplet));
    if (r > 0 && length / r > p)
        p = length / r;
    if (length < p)
        return false;
    const uint32_t step = length / p;
    const MVPitch* pitch = note.pitches.IsEmpty() ? nullptr : note.pitches[0];
    for (uint32_t i = 0; i + 1 < p; ++i) {
        AppendEvent(MVMidiEventNoteOn, pitch, start + i * step, channel, key, velocity, track);
        AppendEvent(MVMidiEventNoteOff, pitch, start + (i + 1) * step, channel, key, velocity, track);
    }
    // The last repetition is the note's own note-on, whose note-off the
    // caller leaves out when the pitch is tied onward.
    (void)tiedOnward;
    return true;
}

// Called for either note of the pair. Each fills its own duration with the alternation of both, so
// the effect runs on through the two notes. False means that the note should be played in the
// ordinary way.
bool MVScoreToMidi::AddTwoNoteTremoloPitchEvents(const MVNote& note, uint32_t start, uint32_t position,
                                                 uint8_t channel, LMidiTrack& track, MVAccidentalState& accidentals,
                                                 TieState* ties)
{
    const MVCell* cell = note.GetCell();
    if (cell && cell->stave && cell->stave->staffType == MVStaffTypeNumbered)
        return false;
    auto isTwoNote = [](const MVTremolo* t) {
        return t && t->type >= MVTremolo::kFirstTwoNoteType && t->type <= MVTremolo::kFirstTwoNoteType + 3;
    };
    // A fermata counts here as half as much time again, so that the partner's position is worked
    // out from the time the first note occupies.
    auto occupiedOf = [](const MVBaseNote& n) {
        uint32_t d = static_cast<uint32_t>(MVComputeNoteDuration(&n));
        return n.GetArticulationMark(MVAccentFermata) ? static_cast<uint32_t>(d * 1.5) : d;
    };
    const MVNoteMarks& marks = note.Marks();
    const MVBaseNote* first = nullptr;
    const MVBaseNote* second = nullptr;
    const MVTremolo* tremolo = nullptr;
    uint32_t firstPosition = 0;
    uint32_t secondPosition = 0;
    if (isTwoNote(marks.tremolo) && marks.tremolo->note == &note) {
        tremolo = marks.tremolo;
        first = &note;
        second = MVTremolo::FindTwoNoteTremoloTarget(note);
        firstPosition = position;
        secondPosition = position + occupiedOf(note);
    } else if (isTwoNote(marks.partnerTremolo) && marks.partnerTremolo->note) {
        tremolo = marks.partnerTremolo;
        first = tremolo->note;
        // The layout's link may be stale: the pair holds only while the
        // mark's note still reaches this one.
        if (MVTremolo::FindTwoNoteTremoloTarget(*first) != &note)
            return false;
        second = &note;
        secondPosition = position;
        const uint32_t before = occupiedOf(*first);
        // The first note's position is found by going back from the second, stopping at 0 so the
        // unsigned value cannot wrap.
        firstPosition = position >= before ? position - before : 0;
    } else {
        return false;
    }
    if (!second || first->GetNoteClassType() != MVNoteClassNote || second->GetNoteClassType() != MVNoteClassNote ||
        second->IsRest() || first->IsRest())
        return false;
    // A partner that starts a pair of its own breaks this one.
    if (const MVTremolo* own = second->Marks().tremolo; isTwoNote(own) && own->note == second)
        return false;
    const uint32_t g = static_cast<uint32_t>(MVComputeNoteDuration(&note));
    MVNoteType playedType = MVNoteTypeQuarter;
    const uint32_t p = MVTremolo::GetPlayTimes(tremolo->type, playedType);
    if (!g || p < 2 || playedType < 0 || playedType > 6)
        return false;
    // Half the stroke count gives the number of pairs, raised for long notes. With g = 4096 and r
    // = 512 there are 8 pairs of 512 ticks, each note sounding for 256.
    uint32_t times = p / 2;
    const uint32_t r = static_cast<uint32_t>((256u >> playedType) * 32.0 * note.GetTupletScale());
    if (r > 0 && g / r > times)
        times = g / r;
    if (times < 1)
        times = 1;
    const uint32_t step = g / times;
    if (step < 2)
        return false;
    const uint32_t half = step / 2;
    const MVNote& a = static_cast<const MVNote&>(*first);
    const MVNote& b = static_cast<const MVNote&>(*second);
    // Each velocity is taken once, at the note's written position, so it stays the same through
    // all repetitions.
    const uint8_t va = GetNoteVelocity(a, firstPosition);
    const uint8_t vb = GetNoteVelocity(b, secondPosition);
    // Passed on as the time scale: 256 / 4096 = 0.0625 shrinks a partner as long as this note to
    // 256 ticks.
    const float scale = static_cast<float>(half) / static_cast<float>(g);
    uint32_t tick = start;
    for (uint32_t i = 0; i < times && !m_overBudget; ++i) {
        AddNoteEvents(a, tick, va, channel, track, accidentals, ties, scale);
        AddNoteEvents(b, tick + half, vb, channel, track, accidentals, ties, scale);
        // Advances by two halves rather than by step, so an odd step loses a tick instead of
        // opening a gap between pairs.
        tick += 2 * half;
    }
    return true;
}

bool MVScoreToMidi::AddShiftSlidePitchEvents(const MVPitch& pitch, uint32_t start, uint32_t length, uint8_t key,
                                             uint8_t velocity, uint8_t channel, LMidiTrack& track)
{
    const MVShiftSlide* slide = pitch.Marks().shiftSlide;
    // The slide is played from its starting pitch; any other pitch carrying the mark is refused.
    if (!slide || slide->start != &pitch || !slide->end)
        return false;
    const MVCell* cell = pitch.note ? pitch.note->GetCell() : nullptr;
    if (!cell || !cell->bar || !cell->bar->system)
        return false;
    return AddChromaticRun(pitch, *slide->end, start, length, key, velocity, channel, track);
}

// Walks in semitones from the note's key to the one before the target, which is left for the
// target note to sound. From 60 to 64 in 4000 ticks it plays 60, 61, 62 and 63 for 1000 each.
// Every step has its own note-off, so the caller must not add another. False means that nothing
// was emitted.
bool MVScoreToMidi::AddChromaticRun(const MVPitch& pitch, const MVPitch& target, uint32_t start, uint32_t length,
                                    uint8_t key, uint8_t velocity, uint8_t channel, LMidiTrack& track)
{
    if (target.velocity == 0 || !length)
        return false;
    const int32_t to = static_cast<int32_t>(GetPitchValue(target));
    const int32_t from = key;
    if (to == from)
        return false;
    const uint32_t n = static_cast<uint32_t>(to > from ? to - from : from - to);
    // With fewer ticks than semitones each step would last zero ticks.
    if (length < n)
        return false;
    const uint32_t each = length / n;
    const int32_t direction = to > from ? 1 : -1;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t k = MVPlaybackClampKey(from + direction * static_cast<int32_t>(i));
        AppendEvent(MVMidiEventNoteOn, &pitch, start + i * each, channel, k, velocity, track);
        AppendEvent(MVMidiEventNoteOff, &pitch, start + (i + 1) * each, channel, k, velocity, track);
    }
    return true;
}

bool MVScoreToMidi::AddGlissandoedPitchEvents(const MVPitch& pitch, uint32_t start, uint32_t length, uint8_t key,
                                              uint8_t velocity, uint8_t channel, LMidiTrack& track)
{
    const MVGlissando* glissando = pitch.Marks().glissando;
    if (!glissando || glissando->start != &pitch || !glissando->end)
        return false;
    if (!AddChromaticRun(pitch, *glissando->end, start, length, key, velocity, channel, track))
        return false;
    // Entered only after the run was played, so a refused glissando still gets its plain note-on
    // and note-off.
    m_playedGlissandi.Add(glissando);
    return true;
}

// Plays the whole note and returns its sounding length after graces, gaps and articulations. ties
// needs kMVStepCount entries and must be kept by the caller between notes, as an open tie waits
// there for its end.
uint32_t MVScoreToMidi::AddNoteEvents(const MVNote& note, uint32_t start, uint8_t velocity, uint8_t channel,
                                      LMidiTrack& track, MVAccidentalState& accidentals, TieState* ties,
                                      float timeScale)
{
    const uint32_t d = static_cast<uint32_t>(MVComputeNoteDuration(&note) * timeScale);
    const MVCell* cell = note.GetCell();
    const int octave = cell ? m_score.GetTransposingOctaves(cell, note.position) : 0;
    const uint32_t u = AddEventsForGraceNotes(note, start, accidentals, octave, channel, track, timeScale);
    uint32_t length = start + d > u ? start + d - u : 0;
    // Outside a slur the note stops a little early to separate it from the next: 2048 ticks become
    // 1945. A staccato then halves that, rounding up, to 973.
    if (!m_score.IsInSlur(note))
        length = static_cast<uint32_t>(length * 0.95);
    if (note.articulations.GetHead())
        length = static_cast<uint32_t>(std::ceil(length * static_cast<double>(GetArticulationPlaybackScale(note))));

    const MVTremolo* tremoloMark = note.Marks().tremolo;
    const int32_t tremolo = tremoloMark && tremoloMark->type >= 1 && tremoloMark->type <= 5 ? tremoloMark->type : 0;
    const uint64_t n = note.pitches.GetCount();
    const MVArpeggioMark* arpeggioMark = note.Marks().arpeggio;
    const bool arpeggio = arpeggioMark && arpeggioMark->type >= MVArpeggioNoArrow &&
                          arpeggioMark->type <= MVArpeggioDown && n >= 2 && tremolo == 0;
    uint32_t stepTicks = 0;
    uint32_t steps = 0;
    if (arpeggio) {
        // An eighth of the written value, at most 512 ticks: a value of 64 units gives 256. The
        // length less one keeps the last onset before the note-off, so 1000 ticks allow 999 / 256
        // = 3 steps.
        stepTicks = static_cast<uint32_t>(std::floor(MVPlaybackNotatedValue(note) * 0.125 * 32 + 0.5));
        if (stepTicks > 512)
            stepTicks = 512;
        steps = stepTicks && length ? (length - 1) / stepTicks : 0;
    }
    // Spreads the onsets as far as the steps allow. With six pitches and three steps, an upward
    // arpeggio starts pitches 0 to 3 together, pitch 4 at 256 and pitch 5 at 512; downward,
    // pitches 2 to 5 start together, pitch 1 at 256 and pitch 0 at 512.
    auto onsetOf = [&](uint64_t i) -> uint32_t {
        if (!arpeggio || !stepTicks)
            return u;
        if (arpeggioMark->type != MVArpeggioDown) {
            // The lowest b pitches at once, then one higher each step.
            const uint64_t b = steps < n ? n - steps + 1 : 1;
            return i < b ? u : u + static_cast<uint32_t>(i - b + 1) * stepTicks;
        }
        uint64_t g = steps < n ? steps : n;
        if (g < 1)
            g = 1;
        // The highest n - g + 1 pitches at once, then one lower each step.
        if (i + 1 >= g)
            return u;
        return u + static_cast<uint32_t>(g - 1 - i) * stepTicks;
    };

    // Note-ons. Each pitch keeps the key it sounded: two pitches of one
    // step (C and C sharp) share a tie slot.
    uint64_t slid = 0;  // pitches whose shift slide played, by index
    LVector<uint8_t> keys;
    keys.SetSize(n);
    const bool keysKept = keys.GetCount() == n;
    for (uint64_t i = 0; i < n; ++i) {
        const MVPitch& pitch = *note.pitches[i];
        if (pitch.step >= kMVStepCount)
            continue;
        TieState& tie = ties[pitch.step];
        const uint32_t at = onsetOf(i);
        // A pitch already sounding from an earlier note is not struck again; it is added to the
        // record of the note-on that began the chain.
        if (tie.pitch) {
            AppendTiedPitch(MVMidiEventNoteOn, &pitch, tie.record);
            continue;
        }
        uint8_t key;
        if (pitch.IsTieTarget()) {
            const MVPitch* first = GetFirstTiePitch(pitch);
            key = first ? static_cast<uint8_t>(GetPitchValue(*first)) : 0;
        } else {
            key = static_cast<uint8_t>(GetPitchValue(pitch));
        }
        if (keysKept)
            keys[i] = key;
        bool tremoloPlayed = false;
        if (tremolo)
            tremoloPlayed = AddTremoloPitchEvents(note, at, length, key, velocity, channel, track, MVPlaybackTiedOnward(pitch));
        uint32_t onAt = at;
        if (tremoloPlayed) {
            // The last repetition is the plain note-on below.
            MVNoteType playedType = MVNoteTypeQuarter;
            uint32_t p = MVTremolo::GetPlayTimes(tremolo, playedType);
            const uint32_t r = static_cast<uint32_t>(std::lround((256u >> playedType) * 32.0 * note.GetTupletScale()));
            if (r > 0 && length / r > p)
                p = length / r;
            // Puts the last stroke after the p - 1 already emitted: with 4096 ticks and p = 8 it
            // falls 3584 after the onset.
            onAt = at + (p - 1) * (length / p);
        }
        if (MVPlaybackTiedOnward(pitch)) {
            tie.pitch = &pitch;
            // Taken before AppendEvent, while m_recordCount is still the index that the new record
            // will receive.
            tie.record = m_recordCount;
            tie.key = key;
            AppendEvent(MVMidiEventNoteOn, &pitch, onAt, channel, key, velocity, track);
            continue;
        }
        if (!tremoloPlayed && !arpeggio && pitch.Marks().glissando && pitch.Marks().glissando->start == &pitch &&
            AddGlissandoedPitchEvents(pitch, at, length, key, velocity, channel, track))
            continue;
        // A slide's run starts on the note's own key, so it stands in for
        // the plain note: the same key twice at one tick would cut itself.
        if (!tremoloPlayed && !arpeggio && i < 64 && pitch.Marks().shiftSlide &&
            AddShiftSlidePitchEvents(pitch, at, length, key, velocity, channel, track)) {
            // Remembers by bit which pitches were replaced by a slide, so the second pass leaves
            // out their note-offs. The mask explains the limit of 64 pitches.
            slid |= 1ull << i;
            continue;
        }
        AppendEvent(MVMidiEventNoteOn, &pitch, onAt, channel, key, velocity, track);
        tie.key = key;
    }

    // Note-offs.
    const uint32_t off = u + length;
    {
        for (uint64_t i = 0; i < n; ++i) {
            const MVPitch& pitch = *note.pitches[i];
            // A pitch tied onward keeps its slot open and gets no note-off here.
            if (pitch.step >= kMVStepCount || MVPlaybackTiedOnward(pitch))
                continue;
            TieState& tie = ties[pitch.step];
            EnterAccidental(accidentals, pitch);
            if ((i < 64 && (slid >> i) & 1) ||
                (pitch.Marks().glissando && GlissandoPlayed(pitch.Marks().glissando))) {
                tie = TieState();
                continue;
            }
            // The note-off names the pitch that began the chain, so its record starts with the
            // same pitch as the note-on's.
            const MVPitch* first = tie.pitch ? tie.pitch : &pitch;
            const int64_t onRecord = tie.record;
            // A tie chain ends on the key it started with.
            const uint8_t key = tie.pitch || !keysKept ? tie.key : keys[i];
            AppendEvent(MVMidiEventNoteOff, first, off, channel, key, velocity, track);
            if (tie.pitch && onRecord >= 0 && static_cast<uint64_t>(onRecord) < m_recordCount && m_recordCount) {
                const MVMidiEventData& on = m_records[static_cast<uint64_t>(onRecord)];
                MVMidiEventData& offRecord = m_records[m_recordCount - 1];
                // Copies the tied pitches into the note-off's record as well. Index 0 is skipped
                // because AppendEvent has just put the first pitch there; this has to follow that
                // call directly, as it writes to the newest record.
                for (uint64_t k = 1; k < on.pitches.GetCount(); ++k)
                    offRecord.pitches.Add(on.pitches[k]);
            }
            // Frees the slot; otherwise the next note on this step would be taken for a
            // continuation and not struck.
            tie = TieState();
        }
    }
    return length;
}

// Sends one bend every 64 ticks across the note's written value, tuplets not counted. The flag for
// the channel notes that the bend may be off centre, and the next note without vibrato puts it
// back.
void MVScoreToMidi::AddVibratoEvents(const MVNote& note, uint32_t start, uint8_t channel, LMidiTrack& track)
{
    if (channel > 15)
        return;
    const MVCell* cell = note.GetCell();
    if (cell && MVScore::GetRangeMark(m_score.vibratos, cell, note.position)) {
        const uint32_t l = MVPlaybackNotatedValue(note) * 32;
        const uint32_t count = l >= 64 ? l / 64 : 0;
        for (uint32_t i = 0; i < count; ++i) {
            float s;
            if (i < 10)
                s = arPlaybackSineTable[i];
            else
                s = (i % 10) ? arPlaybackSineTable[i % 10] : 1.0f;
            // 8192 is MIDI's bend centre, so the pitch moves upward by at most an eighth of the
            // channel's bend range. A factor of 0.5 gives 8704, sent low byte first as 0 and 68.
            const uint32_t value = 8192 + static_cast<uint32_t>(1024 * s);
            LMidiEvent bend(static_cast<int32_t>(start + 1 + 64 * i), static_cast<uint8_t>(0xE0 | channel),
                            value & 0x7F, (value >> 7) & 0x7F);
            track.AppendEvent(bend);
        }
        m_vibrato[channel] = true;
    } else if (m_vibrato[channel]) {
        // Bytes 0 and 64 make 8192, the centre. It is sent one tick before the note so the new
        // pitch starts unbent; a note at tick 0 gets it at 0.
        LMidiEvent centre(static_cast<int32_t>(start ? start - 1 : 0), static_cast<uint8_t>(0xE0 | channel), 0, 64);
        track.AppendEvent(centre);
        m_vibrato[channel] = false;
    }
}
