#include "app/model/MVScore.h"

// Stands in for the layout engine until it is built: the only result of a
// layout the model relies on now is that every voice has been laid out
// again, so its changed flag is cleared.
void MVScore::ComputeLayout()
{
    for (uint32_t b = 0; b < barCount; ++b) {
        MVBar* bar = bars[b];
        for (uint32_t c = 0; c < bar->cellCount; ++c)
            for (MVVoice& voice : bar->cells[c]->voices)
                voice.bChanged = false;
    }
}

// Notes only until the marks carry their bar positions.
float MVScore::ComputeBarBodyWidth(const MVBar* bar) const
{
    if (!bar)
        return 0;
    float m = 0;
    for (uint32_t s = 0; s < staveCount && s < bar->cellCount; ++s) {
        const MVCell* cell = bar->cells[s];
        if (!cell)
            continue;
        for (const MVVoice& voice : cell->voices) {
            const MVNote* last = voice.notes.GetHead();
            while (last && last->next)
                last = static_cast<const MVNote*>(last->next);
            if (last && last->position > m)
                m = last->position;
        }
    }
    return m + 0.4f;
}
