#include <cstdint>

#include "app/model/MVDrumKitMap.h"
#include "app/model/MVScore.h"

// The user drum kit maps of a score: ids from 256 up, kept in ascending
// order, owned by the score while attached.

namespace {

constexpr uint32_t kMVFirstUserDrumKitMapId = 256;
// Ids are signed in the map: the last one a map can carry.
constexpr uint32_t kMVLastUserDrumKitMapId = INT32_MAX;

int64_t MVScoreDrumKitIndex(const LVector<MVDrumKitMap*>& maps, uint32_t id)
{
    for (uint64_t i = 0; i < maps.GetCount(); ++i)
        if (maps[i] && static_cast<uint32_t>(maps[i]->id) == id)
            return static_cast<int64_t>(i);
    return -1;
}

void MVScoreDrumKitSortLast(LVector<MVDrumKitMap*>& maps)
{
    for (uint64_t i = maps.GetCount(); i-- > 1;) {
        if (maps[i - 1]->id <= maps[i]->id)
            break;
        MVDrumKitMap* t = maps[i];
        maps[i] = maps[i - 1];
        maps[i - 1] = t;
    }
}

} // namespace

bool MVScore::AttachCustomizedDrumKitMap(MVDrumKitMap* map, bool loaded)
{
    if (!map)
        return false;
    for (const MVDrumKitMap* own : drumKitMaps)
        if (own == map)
            return false;
    // Only -1 and 256 up are ids of user maps; two maps of one id would
    // make the staves' choice ambiguous.
    const bool bNew = map->id == -1;
    if (!bNew && (map->id < static_cast<int32_t>(kMVFirstUserDrumKitMapId) ||
                  MVScoreDrumKitIndex(drumKitMaps, static_cast<uint32_t>(map->id)) >= 0))
        return false;
    if (bNew && lastDrumKitMapId >= kMVLastUserDrumKitMapId)
        return false;
    if (!drumKitMaps.Add(map))
        return false;
    map->SanitizeEntries();
    if (bNew) {
        map->id = static_cast<int32_t>(++lastDrumKitMapId);
    } else {
        if (loaded) {
            for (LVector<signed char>& list : map->shared)
                list.SetCount(0);
            map->UpdateShare();
        }
        // Also for a map given back after a detach: no later new map may
        // take its id.
        if (static_cast<uint32_t>(map->id) > lastDrumKitMapId)
            lastDrumKitMapId = static_cast<uint32_t>(map->id);
    }
    MVScoreDrumKitSortLast(drumKitMaps);
    return true;
}

MVDrumKitMap* MVScore::UpdateCustomizedDrumKitMap(MVDrumKitMap* replacement)
{
    if (!replacement || replacement->id < static_cast<int32_t>(kMVFirstUserDrumKitMapId))
        return nullptr;
    const uint32_t id = static_cast<uint32_t>(replacement->id);
    const int64_t at = MVScoreDrumKitIndex(drumKitMaps, id);
    // The score's own map handed back would be owned twice.
    if (at < 0 || drumKitMaps[static_cast<uint64_t>(at)] == replacement)
        return nullptr;
    replacement->SanitizeEntries();
    MVDrumKitMap* old = drumKitMaps[static_cast<uint64_t>(at)];
    drumKitMaps[static_cast<uint64_t>(at)] = replacement;
    LVector<unsigned> users;
    GetStavesUsingCustomizedDrumKitMap(users, id);
    MarkStaveVoiceChanged(users.GetItems(), users.GetCount());
    return old;
}

void MVScore::GetStavesUsingCustomizedDrumKitMap(LVector<unsigned>& out, unsigned id) const
{
    for (uint32_t i = 0; i < staveCount; ++i)
        if (staves[i] && staves[i]->drumKitMapId == id)
            out.Add(i);
}

MVDrumKitMap* MVScore::DetachCustomizedDrumKitMap(unsigned id)
{
    const int64_t at = MVScoreDrumKitIndex(drumKitMaps, id);
    if (at < 0)
        return nullptr;
    MVDrumKitMap* map = drumKitMaps[static_cast<uint64_t>(at)];
    for (uint64_t k = static_cast<uint64_t>(at) + 1; k < drumKitMaps.GetCount(); ++k)
        drumKitMaps[k - 1] = drumKitMaps[k];
    drumKitMaps.SetCount(drumKitMaps.GetCount() - 1);
    return map;
}

bool MVScore::RenameCustomizedDrumKitMap(unsigned id, const char* name)
{
    const int64_t at = MVScoreDrumKitIndex(drumKitMaps, id);
    if (at < 0)
        return false;
    drumKitMaps[static_cast<uint64_t>(at)]->SetName(name);
    return true;
}
