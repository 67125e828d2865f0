/*
 * Picks a tempo mark's tooltip, either from the mark itself or from a fixed table of names.
 */
#include "app/editor/MVTempoToolTip.h"

#include "app/model/MVScoreElements.h"

const char* MVGetTempoToolTip(const MVDynamicTempo& tempo)
{
    static const char* const kGradual[] = {
        "Ritardando",       "Rallentando",       "Accelerando",       "Poco Ritardando", "Poco Rallentando",
        "Poco Accelerando", "Molto Ritardando",  "Molto Rallentando", "Molto Accelerando",
    };
    switch (tempo.type) {
    case MVDynamicTempoATempo:
    case MVDynamicTempoTempoPrimo:
        return tempo.properties.text;
    default:
        break;
    }
    // The table follows the enum from MVDynamicTempoRit on; a type before it gives a negative
    // index and ends in null.
    const int index = static_cast<int>(tempo.type) - static_cast<int>(MVDynamicTempoRit);
    if (index >= 0 && index < static_cast<int>(sizeof kGradual / sizeof kGradual[0]))
        return kGradual[index];
    return nullptr;
}
