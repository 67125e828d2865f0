/*
 * Turns note values into time and back, and uses the results to measure voices and bars.
 * MVNominalNoteTime gives the plain length of type and dots; a two-note tremolo halves it and the
 * tuplet chain scales it. ComputeNoteDuration stops there, while MVComputeActualNoteTimeFloat also
 * stretches a whole rest to its bar, and the checks for full voices rely on that.
 * MVNoteTypeFromTime and MVGetNoteType go the other way, as one value or as a series.
 * GetOverlapNotes must fill its list first; the other overlap queries read that list, which counts
 * in nominal time.
 */
#include "app/model/MVNoteTime.h"

#include <cmath>

#include "app/model/MVScore.h"

// The dotted names stand eight rows after the plain ones: the quarter is row 2 and the dotted
// quarter row 10.
const char* const arNoteTypeName[16] = {
    "Whole Note",        "Half Note",        "Quarter Note",        "Eighth Note",
    "16th Note",         "32nd Note",        "64th Note",           "",
    "Dotted Whole Note", "Dotted Half Note", "Dotted Quarter Note", "Dotted Eighth Note",
    "Dotted 16th Note",  "Dotted 32nd Note", "Dotted 64th Note",    "",
};

namespace {

// Rounds to the nearest integer, halves away from zero, so 2.5 gives 3; a bare cast would cut it
// to 2.
int32_t MVNoteTimeRound(float value)
{
    return static_cast<int32_t>(std::lround(value));
}

// Walks a tuplet chain outward, each tuplet once: a chain that runs into
// itself ends at the first repeat.
template <class F>
void MVNoteTimeForEachTuplet(const MVTuplet* first, F visit)
{
    // Number of tuplets already visited, which is how far the inner loop looks back from the
    // start. In a chain A, B, A the third step finds A again and ends, so A and B are visited once
    // each.
    uint32_t walked = 0;
    for (const MVTuplet* t = first; t; t = t->parent, ++walked) {
        const MVTuplet* seen = first;
        bool repeated = false;
        for (uint32_t i = 0; i < walked; ++i, seen = seen->parent)
            if (seen == t) {
                repeated = true;
                break;
            }
        if (repeated)
            return;
        visit(*t);
    }
}

// A triplet with actual 3 and normal 2 gives 2/3.
float MVNoteTimeTupletFactor(const MVTuplet& t)
{
    // A tuplet without an actual count scales nothing.
    return t.actual ? static_cast<float>(t.normal) / static_cast<float>(t.actual) : 1.0f;
}

float MVNoteTimeScale(const MVBaseNote& note)
{
    // Starting at 1 keeps notes outside tuplets, grace notes included, at full length. Nested
    // tuplets multiply: a triplet within a triplet gives 4/9.
    float scale = 1.0f;
    MVNoteTimeForEachTuplet(note.GetTuplet(), [&scale](const MVTuplet& t) { scale *= MVNoteTimeTupletFactor(t); });
    return scale;
}

float MVNoteTimeBeforeTuplets(const MVBaseNote& note)
{
    float time = static_cast<float>(MVNominalNoteTime(note.noteType, note.dots));
    if (note.HasValidTwoNoteTremolo())
        time *= 0.5f;
    return time;
}

} // namespace

uint32_t MVNominalNoteTime(MVNoteType type, uint32_t dots)
{
    if (type > 8)
        return 0;
    // Beyond 16 whole notes a value means nothing; keep the shift defined.
    const int32_t up = type < 0 ? (-static_cast<int64_t>(type) > 4 ? 4 : -type) : 0;
    // Negative types are longer than a whole note: -1 gives two whole notes and -2 four. Each step
    // up from 0 halves the length.
    const uint32_t base = type >= 0 ? kMVWholeNoteTime >> type : kMVWholeNoteTime << up;
    uint32_t time = base;
    uint32_t add = base / 2;
    // Each dot adds half of what was added before: a base of 16 with three dots gives 16 + 8 + 4 +
    // 2 = 30. The loop also ends once the half reaches 0, so a huge dot count costs few steps.
    for (uint32_t i = 0; i < dots && add; ++i, add /= 2)
        time += add;
    return time;
}

uint32_t MVBarLength(const MVBar& bar)
{
    const uint32_t unit = bar.timeSignature.beatUnit;
    if (unit == 0)
        return 0;
    return (kMVWholeNoteTime / unit) * bar.timeSignature.beats;
}

bool MVIsWholeBarRest(const MVBaseNote& note)
{
    return note.noteType == MVNoteTypeWhole && note.IsRest();
}

float MVNote::GetTupletScale() const
{
    return MVNoteTimeScale(*this);
}

// A whole rest keeps its nominal whole-note length here, even in a shorter bar;
// MVComputeActualNoteTimeFloat is the one that uses the bar's length.
float MVScore::ComputeNoteDuration(const MVBaseNote* note) const
{
    if (!note)
        return 0;
    return MVNoteTimeBeforeTuplets(*note) * MVNoteTimeScale(*note);
}

float MVComputeActualNoteTimeFloat(const MVBaseNote* note)
{
    if (!note)
        return 0;
    float time = 0;
    // A whole rest lasts as long as its bar, three quarters in 3/4. Without a bar or a beat unit
    // its time stays 0.
    if (MVIsWholeBarRest(*note)) {
        const MVCell* cell = note->GetCell();
        const MVBar* bar = cell ? cell->bar : nullptr;
        if (bar && bar->timeSignature.beatUnit)
            time = static_cast<float>(bar->timeSignature.beats * kMVWholeNoteTime) /
                   static_cast<float>(bar->timeSignature.beatUnit);
    } else {
        time = MVNoteTimeBeforeTuplets(*note);
    }
    return time * MVNoteTimeScale(*note);
}

int32_t MVComputeNoteDuration(const MVBaseNote* note)
{
    if (!note)
        return 0;
    // Rounded once, after scaling to fine units, so that fractions from tuplets are kept down to
    // one fine unit.
    return MVNoteTimeRound(MVComputeActualNoteTimeFloat(note) * static_cast<float>(kMVFineTimePerUnit));
}

double MVComputeNoteDurationExact(const MVBaseNote* note)
{
    if (!note)
        return 0;
    double time = 0;
    if (MVIsWholeBarRest(*note)) {
        const MVCell* cell = note->GetCell();
        const MVBar* bar = cell ? cell->bar : nullptr;
        if (bar && bar->timeSignature.beatUnit)
            time = static_cast<double>(bar->timeSignature.beats) * kMVWholeNoteTime / bar->timeSignature.beatUnit;
    } else {
        time = MVNominalNoteTime(note->noteType, note->dots);
        if (note->HasValidTwoNoteTremolo())
            time *= 0.5;
    }
    // Multiplies before dividing: 96 in a triplet is 192 / 3 = 64 exactly, whereas a factor of 2/3
    // would already be rounded.
    MVNoteTimeForEachTuplet(note->GetTuplet(), [&time](const MVTuplet& t) {
        if (t.actual)
            time = time * t.normal / t.actual;
    });
    return time * kMVFineTimePerUnit;
}

// On false, type and dots are left untouched.
bool MVNoteTypeFromTime(uint32_t time, MVNoteType& type, uint32_t& dots)
{
    if (time == 0)
        return false;
    uint32_t b = kMVWholeNoteTime;
    int32_t halvings = 0;
    // Halves down to the longest plain value that does not exceed the time. Anything longer than a
    // whole note stays a whole note and can gain dots alone.
    if (time < kMVWholeNoteTime) {
        while (b > time) {
            b /= 2;
            ++halvings;
        }
        if (halvings > MVNoteTypeSixtyFourth)
            return false;
    }
    type = static_cast<MVNoteType>(halvings);
    dots = 0;
    if (b >= time || b < 2)
        return true;
    // A remainder of at least a quarter of the current value counts as a
    // dot, so the conversion rounds.
    int64_t r = static_cast<int64_t>(time) - b;
    // For 1.75 times the plain value, the remainder 0.75 gives a first dot and leaves 0.25, which
    // gives the second and leaves 0. A time of 1.25 is rounded up to one dot, 1.2 down to none.
    while (r >= static_cast<int64_t>(b / 4) && dots < 3) {
        ++dots;
        if (b < 4)
            break;
        b /= 2;
        r -= b;
        if (r <= 0)
            break;
    }
    return true;
}

bool MVTimeHasMatchingNoteType(uint32_t time)
{
    MVNoteType type = MVNoteTypeQuarter;
    uint32_t dots = 0;
    // The conversion rounds, so the found value is turned back into time and compared; 1.25 times
    // a plain value returns as 1.5 and fails.
    return MVNoteTypeFromTime(time, type, dots) && MVNominalNoteTime(type, dots) == time;
}

void MVGetNoteType(uint32_t time, LVector<MVNoteType>& types, LVector<uint32_t>& dots, bool rest)
{
    types.SetCount(0);
    dots.SetCount(0);
    if (time < 4)
        return;
    int64_t left = time;
    while (left > 0) {
        // A remainder too short for any value keeps these defaults: it is rounded up to one
        // sixty-fourth, which brings left below zero and ends the loop.
        int32_t type = MVNoteTypeSixtyFourth;
        uint32_t dotCount = 0;
        bool found = false;
        for (int32_t t = MVNoteTypeWhole; t <= MVNoteTypeSixtyFourth && !found; ++t)
            for (int32_t d = 3; d >= 0; --d)
                if (MVNominalNoteTime(static_cast<MVNoteType>(t), static_cast<uint32_t>(d)) <= left) {
                    type = t;
                    dotCount = static_cast<uint32_t>(d);
                    found = true;
                    break;
                }
        if (!types.Add(static_cast<MVNoteType>(type)))
            return;
        // Rests are written without dots, so the part a dot would cover stays in left for the next
        // round. Three quarters become a half and a quarter rest, where a note would become one
        // dotted half.
        if (rest) {
            dots.Add(0u);
            left -= MVNominalNoteTime(static_cast<MVNoteType>(type), 0);
        } else {
            dots.Add(dotCount);
            left -= MVNominalNoteTime(static_cast<MVNoteType>(type), dotCount);
        }
    }
    // Found longest first; callers want the shortest first.
    const uint64_t n = types.GetCount();
    // Both lists are reversed in step, so that an index still names a type and its own dots.
    for (uint64_t i = 0; i < n / 2; ++i) {
        const MVNoteType t = types[i];
        types[i] = types[n - 1 - i];
        types[n - 1 - i] = t;
        const uint32_t d = dots[i];
        dots[i] = dots[n - 1 - i];
        dots[n - 1 - i] = d;
    }
}

void MVGetRestNoteType(uint32_t time, LVector<MVNoteType>& types)
{
    LVector<uint32_t> dots;
    MVGetNoteType(time, types, dots, true);
}

float MVScore::GetMinimumNoteTime(const MVBar* bar) const
{
    if (!bar || bar->timeSignature.beatUnit == 0)
        return 0;
    // Starts from one beat, so the result is the beat or the shortest note, whichever is shorter.
    float minimum = static_cast<float>(kMVWholeNoteTime) / static_cast<float>(bar->timeSignature.beatUnit);
    for (uint32_t s = 0; s < staveCount && s < bar->cellCount; ++s) {
        const MVCell* cell = bar->cells[s];
        if (!cell)
            break;
        for (const MVVoice& voice : cell->voices)
            for (const MVNote* note = voice.notes.GetHead(); note; note = static_cast<const MVNote*>(note->next)) {
                const float d = ComputeNoteDuration(note);
                if (d < minimum)
                    minimum = d;
            }
    }
    return minimum;
}

float MVScore::GetTotalNoteTime(const MVVoice* voice) const
{
    if (!voice)
        return 0;
    const MVNote* first = voice->notes.GetHead();
    // A whole rest standing alone fills its bar. Beside other notes it is added below with its
    // nominal length.
    if (first && !first->next && MVIsWholeBarRest(*first) && voice->cell && voice->cell->bar)
        return static_cast<float>(MVBarLength(*voice->cell->bar));
    float total = 0;
    for (const MVNote* note = first; note; note = static_cast<const MVNote*>(note->next))
        total += ComputeNoteDuration(note);
    return total;
}

bool MVScore::IsFullRest(const MVVoice* voice) const
{
    const MVNote* first = voice ? voice->notes.GetHead() : nullptr;
    return first && !first->next && MVIsWholeBarRest(*first);
}

uint32_t MVScore::ComputeAvailableNoteTime(const MVVoice* voice) const
{
    // Without a bar the answer is kMVIndexNone, since 0 already means that no room is left.
    if (!voice || !voice->cell || !voice->cell->bar)
        return kMVIndexNone;
    const int64_t length = MVBarLength(*voice->cell->bar);
    int64_t sum = 0;
    for (const MVNote* note = voice->notes.GetHead(); note; note = static_cast<const MVNote*>(note->next)) {
        // Each note is rounded before it is added, so three notes of 21.33 sum to 63, not 64.
        sum += MVNoteTimeRound(MVComputeActualNoteTimeFloat(note));
        if (sum >= length)
            return 0;
    }
    return static_cast<uint32_t>(length - sum);
}

bool MVScore::IsVoiceFull(const MVVoice* voice) const
{
    if (!voice || !voice->cell || !voice->cell->bar)
        return false;
    const int64_t length = MVBarLength(*voice->cell->bar);
    // A bar without length is not full, though the comparison below would accept its first note.
    if (length == 0)
        return false;
    int64_t sum = 0;
    for (const MVNote* note = voice->notes.GetHead(); note; note = static_cast<const MVNote*>(note->next)) {
        sum += MVNoteTimeRound(MVComputeActualNoteTimeFloat(note));
        // The slack accepts a voice that rounding of the single notes leaves slightly short. An
        // empty voice does not get here and is not full.
        if (sum >= length || length - sum <= kMVFullVoiceSlack)
            return true;
    }
    return false;
}

bool MVScore::IsBarFull(const MVBar* bar) const
{
    if (!bar)
        return false;
    for (uint32_t s = 0; s < staveCount && s < bar->cellCount; ++s) {
        const MVCell* cell = bar->cells[s];
        if (!cell)
            continue;
        // One full voice on any stave makes the bar full.
        for (const MVVoice& voice : cell->voices)
            if (IsVoiceFull(&voice))
                return true;
    }
    return false;
}

void MVScore::GetOverlapNotes(int32_t time, MVNote* note, LVector<MVAutoFormatNoteData>& list) const
{
    list.SetCount(0);
    if (time <= 0 || !note || !note->voice)
        return;
    int64_t left = time;
    for (MVNote* current = note; current; current = static_cast<MVNote*>(current->next)) {
        MVAutoFormatNoteData record;
        record.note = current;
        record.nominalTime = static_cast<int32_t>(MVNominalNoteTime(current->noteType, current->dots));
        // The last note is covered in part. With time 96 over two notes of 64, the first is fully
        // covered, 32 is left, and the second is recorded with 32 remaining.
        if (left < record.nominalTime) {
            record.remainingTime = static_cast<int32_t>(record.nominalTime - left);
            list.Add(record);
            return;
        }
        record.remainingTime = 0;
        if (!list.Add(record))
            return;
        left -= record.nominalTime;
        if (left <= 0)
            return;
    }
}

namespace {

const MVAutoFormatNoteData* MVNoteTimeFindRecord(const LVector<MVAutoFormatNoteData>& list, const MVNote* note)
{
    for (const MVAutoFormatNoteData& record : list)
        if (record.note == note)
            return &record;
    return nullptr;
}

} // namespace

bool MVScore::IsNoteOverlapped(const LVector<MVAutoFormatNoteData>& list, const MVNote* note) const
{
    return note && MVNoteTimeFindRecord(list, note);
}

bool MVScore::IsNoteFullOverlapped(const LVector<MVAutoFormatNoteData>& list, const MVNote* note) const
{
    if (!note)
        return false;
    for (const MVAutoFormatNoteData& record : list)
        if (record.note == note && record.remainingTime <= 0)
            return true;
    return false;
}

int32_t MVScore::GetOverlapTotalNoteTime(const LVector<MVAutoFormatNoteData>& list) const
{
    int32_t total = 0;
    for (const MVAutoFormatNoteData& record : list)
        if (record.remainingTime < record.nominalTime)
            total += record.nominalTime - record.remainingTime;
    return total;
}

bool MVScore::IsNormalOverlap(const LVector<MVAutoFormatNoteData>& list) const
{
    if (list.IsEmpty())
        return false;
    const MVNote* firstNote = list[0].note;
    const MVNote* lastNote = list[list.GetCount() - 1].note;
    if (!firstNote || !lastNote)
        return false;
    const MVTuplet* a = firstNote->tuplet;
    const MVTuplet* b = lastNote->tuplet;
    if (!a && !b)
        return true;
    // One end inside a tuplet and the other outside is refused.
    if (!a || !b)
        return false;
    if (!a->first || !a->last || a->parent)
        return false;
    // The tuplet must be covered from end to end or touched at neither end: in a triplet the
    // middle note alone passes, the first two notes do not.
    const bool hasFirst = MVNoteTimeFindRecord(list, a->first) != nullptr;
    const bool hasLast = MVNoteTimeFindRecord(list, a->last) != nullptr;
    if (hasFirst && hasLast)
        return IsNoteFullOverlapped(list, a->first) && IsNoteFullOverlapped(list, a->last);
    return !hasFirst && !hasLast;
}

void MVAutoFormatNoteData::Save(MVNote* n, bool withPitches)
{
    // Stored even when null; the other fields then keep their values.
    note = n;
    if (!n)
        return;
    noteType = n->noteType;
    dots = n->dots;
    barPosition = n->position;
    voice = n->voice;
    if (withPitches)
        SavePitch();
}

void MVAutoFormatNoteData::SavePitch()
{
    if (!note)
        return;
    // Appends to what is already saved, so a second call lists the pitches again.
    pitches.SetArrayCapacity(pitches.GetCount() + note->pitches.GetCount());
    for (MVPitch* pitch : note->pitches)
        if (pitch)
            pitches.Add(pitch);
}
