#include "app/editor/MVUsageStats.h"

#include "library/core/LSettings.h"

void LAppUsageStatsSuccess(const char* name)
{
    if (!name || !*name)
        return;
    const int count = LAppUsageStatsCount(name);
    // Held at the top instead of wrapping round to a negative count.
    if (count < 0x7fffffff)
        LSettingSetInt("UsageStats", name, count + 1);
}

int LAppUsageStatsCount(const char* name)
{
    return name && *name ? LUserSettingGet<int>("UsageStats", name, 0) : 0;
}
