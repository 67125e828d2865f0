#include "app/model/MVSystem.h"

#include <new>

#include "app/model/MVScore.h"

MVSystem::MVSystem(MVScore* owner, uint32_t staveCount) : score(owner)
{
    if (staveCount == 0)
        return;
    float* spacing = staveSpacing.SetArrayCapacity(staveCount);
    float* extra = extraSpacingMM.SetArrayCapacity(staveCount);
    bool* flags = hidden.SetArrayCapacity(staveCount);
    if (!spacing || !extra || !flags)
        return;
    for (uint32_t i = 0; i < staveCount; ++i) {
        spacing[i] = owner ? (i == 0 ? owner->systemSpacing : owner->staveSpacing) : 0;
        extra[i] = 0;
        flags[i] = false;
    }
    perStaveCount = staveCount;
}
