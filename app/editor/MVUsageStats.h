#pragma once

// One more successful use of a feature, counted in the settings section
// "UsageStats" under the name.
void LAppUsageStatsSuccess(const char* name);
// The count so far; 0 when none was counted.
int LAppUsageStatsCount(const char* name);
