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
