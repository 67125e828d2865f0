// The note spacing pass of the import: the provisional positions of the
// placing give way to positions proportional to the durations, within the
// body widths the placing gave the bars.

#include <cmath>

#include "app/interchange/MVMusicXMLToScore.h"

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
        for (uint32_t c = 0; c < bar->cellCount; ++c)
            for (MVVoice& voice : bar->cells[c]->voices) {
                MVNote* head = voice.notes.GetHead();
                if (!head)
                    continue;
                float total = 0;
                float length = 0;
                for (const MVNote* n = head; n; n = static_cast<const MVNote*>(n->next)) {
                    total += MVMusicXMLLeftRoom(*n) + MVMusicXMLRightRoom(*n) + 0.65f;
                    length += s.ComputeNoteDuration(n);
                }
                float slots = std::ceil(length / unit);
                if (slots < 1)
                    slots = 1;
                const float share = (free - total) / slots;
                float e = !head->next && head->IsRest() && head->noteType == MVNoteTypeWhole ? 0.5f * free : 0.65f;
                for (MVNote* n = head; n; n = static_cast<MVNote*>(n->next)) {
                    const float x = e + MVMusicXMLLeftRoom(*n);
                    if (!notes.Add(n) || !positions.Add(x))
                        return;
                    e = x + s.ComputeNoteDuration(n) / unit * share + 0.65f + MVMusicXMLRightRoom(*n);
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
