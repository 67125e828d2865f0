// The note spacing pass of the import: the provisional positions of the
// placing give way to positions proportional to the durations, within the
// body widths the placing gave the bars.

#include <cmath>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/layout/MVPathManager.h"
#include "app/model/MVPitch.h"

namespace {

struct MVMusicXMLOnset {
    float time = 0;
    float left = 0;
    float right = 0;
    float x = 0;
};

// Times closer than this are one onset (tuplets add up in floats).
constexpr float kMVMusicXMLOnsetTolerance = 0.01f;

// Keeps the onsets in time order; false when memory ran out.
bool MVMusicXMLAddOnset(LVector<MVMusicXMLOnset>& onsets, float time, float left, float right)
{
    uint64_t i = 0;
    while (i < onsets.GetCount() && onsets[i].time < time - kMVMusicXMLOnsetTolerance)
        ++i;
    if (i < onsets.GetCount() && std::fabs(onsets[i].time - time) <= kMVMusicXMLOnsetTolerance) {
        onsets[i].left = onsets[i].left > left ? onsets[i].left : left;
        onsets[i].right = onsets[i].right > right ? onsets[i].right : right;
        return true;
    }
    MVMusicXMLOnset onset;
    onset.time = time;
    onset.left = left;
    onset.right = right;
    if (!onsets.Add(onset))
        return false;
    for (uint64_t k = onsets.GetCount() - 1; k > i; --k)
        onsets[k] = onsets[k - 1];
    onsets[i] = onset;
    return true;
}

float MVMusicXMLOnsetX(const LVector<MVMusicXMLOnset>& onsets, float time)
{
    for (const MVMusicXMLOnset& o : onsets)
        if (std::fabs(o.time - time) <= kMVMusicXMLOnsetTolerance)
            return o.x;
    return onsets.GetCount() ? onsets[onsets.GetCount() - 1].x : 0.65f;
}

} // namespace

void MVMusicXMLToScore::AdjustNoteLayout(MVScore& s)
{
    if (s.staveCount == 0)
        return;
    LVector<MVNote*> notes;
    LVector<float> positions;
    for (uint32_t i = 0; i < s.barCount; ++i) {
        MVBar* bar = s.bars[i];
        // The body alone: the systems' leftover room is shared out once
        // the widths are final (SpreadSystems), so that a system's last bar
        // keeps the room of its own last note like every other.
        const float free = bar->bodyWidth - 0.4f;
        if (!(free > 0))
            continue;
        // The unit: a beat, or the shortest note when shorter.
        float unit = bar->timeSignature.beatUnit ? 256.0f / static_cast<float>(bar->timeSignature.beatUnit) : 64.0f;
        bool complete = true;
        for (uint32_t c = 0; c < bar->cellCount && complete; ++c) {
            const MVCell* cell = bar->cells[c];
            if (!cell) {
                complete = false;
                break;
            }
            for (const MVVoice& voice : cell->voices)
                for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
                    const float d = s.ComputeNoteDuration(n);
                    if (d > 0 && d < unit)
                        unit = d;
                }
        }
        if (!complete || !(unit > 0))
            continue;
        // The bar's onsets over every voice of every stave, each with the
        // widest room its notes ask for: notes struck together share a place
        // whatever their voice or stave, and a voice that fills only part of
        // the bar is not stretched over all of it.
        LVector<MVMusicXMLOnset> onsets;
        float end = 0;
        bool ok = true;
        for (uint32_t c = 0; c < bar->cellCount && ok; ++c)
            for (MVVoice& voice : bar->cells[c]->voices) {
                const MVNote* head = voice.notes.GetHead();
                if (!head || (!head->next && head->IsRest() && head->noteType == MVNoteTypeWhole))
                    continue;
                float at = 0;
                for (const MVNote* n = head; n && ok; n = static_cast<const MVNote*>(n->next)) {
                    ok = MVMusicXMLAddOnset(onsets, at, MVMusicXMLLeftRoom(*n), MVMusicXMLRightRoom(*n));
                    at += s.ComputeNoteDuration(n);
                }
                end = end > at ? end : at;
            }
        if (!ok)
            return;
        float total = 0;
        for (const MVMusicXMLOnset& o : onsets)
            total += o.left + o.right + 0.65f;
        float slots = std::ceil(end / unit);
        if (slots < 1)
            slots = 1;
        // A bar whose onsets ask for more room than it has gets none to
        // share, never less: places stay in time order, which the voices'
        // note order is read back from.
        const float share = free > total ? (free - total) / slots : 0.0f;
        float e = 0.65f;
        for (uint64_t i = 0; i < onsets.GetCount(); ++i) {
            onsets[i].x = e + onsets[i].left;
            const float next = i + 1 < onsets.GetCount() ? onsets[i + 1].time : end;
            e = onsets[i].x + (next - onsets[i].time) / unit * share + 0.65f + onsets[i].right;
        }
        for (uint32_t c = 0; c < bar->cellCount; ++c)
            for (MVVoice& voice : bar->cells[c]->voices) {
                MVNote* head = voice.notes.GetHead();
                if (!head)
                    continue;
                if (!head->next && head->IsRest() && head->noteType == MVNoteTypeWhole) {
                    if (!notes.Add(head) || !positions.Add(0.5f * free))
                        return;
                    continue;
                }
                float at = 0;
                for (MVNote* n = head; n; n = static_cast<MVNote*>(n->next)) {
                    if (!notes.Add(n) || !positions.Add(MVMusicXMLOnsetX(onsets, at)))
                        return;
                    at += s.ComputeNoteDuration(n);
                }
            }
    }
    const uint32_t count = static_cast<uint32_t>(notes.GetCount());
    if (count == 0)
        return;
    LArray<MVNote*> noteArray;
    LArray<float> positionArray;
    MVNote** a = noteArray.SetArrayCapacityLarge(count);
    float* b = positionArray.SetArrayCapacityLarge(count);
    if (!a || !b)
        return;
    for (uint32_t k = 0; k < count; ++k) {
        a[k] = notes[k];
        b[k] = positions[k];
    }
    s.SetNotePosition(noteArray, positionArray, count);
}

namespace {

// Stave heights between a rest's glyph and a head it must clear.
constexpr float kMVMusicXMLRestAir = 0.05f;
constexpr int kMVMusicXMLMostRestSteps = 12;

struct MVMusicXMLTimedNote {
    const MVNote* note;
    double from;
    double to;
};

} // namespace

void MVMusicXMLToScore::MoveRestsClearOfVoices(MVScore& s)
{
    const MVPathManager& paths = MVPathManager::GetInstance();
    LVector<MVMusicXMLTimedNote> timed[MVCell::kVoiceCount];
    for (uint32_t b = 0; b < s.barCount; ++b) {
        MVBar* bar = s.bars[b];
        for (uint32_t c = 0; bar && c < bar->cellCount; ++c) {
            MVCell* cell = bar->cells[c];
            if (!cell || !cell->stave || cell->stave->staffType != MVStaffTypeStandard)
                continue;
            uint32_t voices = 0;
            for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v) {
                timed[v].SetCount(0);
                double t = 0;
                for (const MVNote* n = cell->voices[v].notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
                    const double d = s.ComputeNoteDuration(n);
                    if (!timed[v].Add(MVMusicXMLTimedNote{n, t, t + d}))
                        return;
                    t += d;
                }
                voices += cell->voices[v].notes.IsEmpty() ? 0 : 1;
            }
            if (voices < 2)
                continue;
            for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
                for (const MVMusicXMLTimedNote& r : timed[v]) {
                    MVNote* rest = const_cast<MVNote*>(r.note);
                    if (!rest->IsRest() || rest->IsInvisibleRest() || rest->pitches.IsEmpty())
                        continue;
                    // The heads of the other voices sounding with it.
                    float highest = 1e9f, lowest = -1e9f;
                    for (uint32_t w = 0; w < MVCell::kVoiceCount; ++w)
                        for (const MVMusicXMLTimedNote& o : timed[w]) {
                            if (w == v || o.note->IsRest() || o.to <= r.from + 1e-6 || o.from >= r.to - 1e-6)
                                continue;
                            for (const MVPitch* p : o.note->pitches) {
                                const float y = MVPitchStaveHeightFromPosition(p);
                                highest = std::fmin(highest, y - 0.125f);
                                lowest = std::fmax(lowest, y + 0.125f);
                            }
                        }
                    if (highest > 1e8f)
                        continue;
                    MVPitch& pitch = *rest->pitches[0];
                    const int32_t start = pitch.staffPosition;
                    const bool up = v % 2 == 0;
                    // The rest glyphs are drawn for the middle line and
                    // moved by the position's distance from it.
                    const float middle = cell->stave->GetStaveHeightFromPosition(4);
                    auto clear = [&]() {
                        const LBoundingBox2T<float>& g =
                            paths.GetPath(MVRestPath(rest->noteType, pitch.staffPosition)).bounds;
                        const float shift = MVPitchStaveHeightFromPosition(&pitch) - middle;
                        return shift + g.bottom + kMVMusicXMLRestAir <= highest ||
                               shift + g.top - kMVMusicXMLRestAir >= lowest;
                    };
                    int steps = 0;
                    while (!clear() && steps++ < kMVMusicXMLMostRestSteps)
                        pitch.staffPosition += up ? 2 : -2;
                    if (!clear())
                        pitch.staffPosition = start;
                    if (pitch.staffPosition != start && rest->voice)
                        rest->voice->MarkChanged();
                }
        }
    }
}
