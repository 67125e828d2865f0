#pragma once

// Made-up quality-play tables for the DS2 decoder: its real ones are not
// published, so these exercise the mode's unpacking, lags, pulses and
// filter, not its sound. Reflection coefficients (i - 128) / spread, pitch
// gains i / pitchSteps, pulse gains i x pulseStep.

#include "library/sound/LSoundDS2.h"

namespace testsupport {

struct DS2MadeUpTables {
    DS2MadeUpTables(double spread, double pitchSteps, double pulseStep)
    {
        for (int r = 0; r < 16; ++r)
            for (int i = 0; i < 256; ++i)
                arcsines[r][i] = (i - 128) / spread;
        for (int i = 0; i < 64; ++i) {
            pitch[i] = i / pitchSteps;
            pulse[i] = pulseStep * i;
        }
        tables.arcsines = arcsines;
        tables.pitchGains = pitch;
        tables.pulseGains = pulse;
        tables.amplitudes = DS2StraightOne;
    }
    double arcsines[16][256];
    double pitch[64];
    double pulse[64];
    LDS2QualityTables tables;
};

} // namespace testsupport
