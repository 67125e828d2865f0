/*
 * Turns a pitch into a place on a stave: string and fret for tablature, staff position for
 * percussion. GetStringFretFromSemitone searches the stave's tuning, and GetTabSemitoneStrings
 * calls it with one string after another to learn which of them take the note. Both percussion
 * lookups choose their map through the same helper, so they agree on the map for a given score.
 */
#include <cstdint>

#include "app/model/MVDrumKitMap.h"
#include "app/model/MVScore.h"

namespace {

int32_t MVStaveStringsFret(uint32_t semitone, uint32_t open)
{
    const int64_t fret = static_cast<int64_t>(semitone) - static_cast<int64_t>(open);
    // Out-of-range semitones must not wrap into a plausible fret.
    return fret > INT32_MAX ? INT32_MAX : static_cast<int32_t>(fret);
}

const MVDrumKitMap& MVStaveStringsDrumKitMap(const MVScore& score, uint32_t id)
{
    // Ids below 256 go straight to the default map, as does an id that no map of the score
    // carries.
    if (id >= 256)
        for (const MVDrumKitMap* map : score.drumKitMaps)
            if (map && static_cast<uint32_t>(map->id) == id)
                return *map;
    return mapDefaultDrumKit;
}

} // namespace

void MVStave::GetTabSemitoneStrings(uint32_t semitone, LVector<int>& positions) const
{
    for (int32_t i = static_cast<int32_t>(lineCount) - 1; i >= 0; --i) {
        int32_t string = i;
        // The lookup may move the note to another string, so only a string that comes back
        // unchanged is listed.
        GetStringFretFromSemitone(semitone, string);
        if (string == i)
            positions.Add(i * 2);
    }
}

const MVDrumKitMap& MVStave::GetDrumKitMap(const MVScore& score) const
{
    return MVStaveStringsDrumKitMap(score, drumKitMapId);
}

int32_t MVStave::GetStringFretFromSemitone(uint32_t semitone, int32_t& string) const
{
    if (static_cast<int64_t>(string) >= static_cast<int64_t>(lineCount))
        string = -1;
    const MVStringTuningProps* props = tuning.Get();
    if (!props || props->stringCount == 0)
        return 0;
    const int64_t a = semitone;
    // The requested string wins if it reaches the pitch: on open 55, pitch 60 gives fret 5, even
    // if a string at 59 would give fret 1.
    if (string >= 0 && string < props->stringCount) {
        const int64_t open = props->GetStringPitch(static_cast<unsigned>(string));
        if (open <= a && a <= open + props->highestFret)
            return MVStaveStringsFret(semitone, static_cast<uint32_t>(open));
    }
    // The string with the smallest usable fret; on a rising tuning the first
    // one found from the top is it.
    int32_t found = -1;
    int64_t best = INT64_MAX;
    for (int32_t i = props->stringCount - 1; i >= 0; --i) {
        const int64_t open = props->GetStringPitch(static_cast<unsigned>(i));
        const int64_t fret = a - open;
        if (open <= a && fret >= props->lowestFret && fret < best) {
            best = fret;
            found = i;
            if (props->bRising)
                break;
        }
    }
    // With no usable string the answer is string 0, and the fret can be negative: pitch 38 on open
    // 40 gives -2.
    string = found >= 0 ? found : 0;
    return MVStaveStringsFret(semitone, props->GetStringPitch(static_cast<unsigned>(string)));
}

bool MVStave::MatchPercussionStavePositionFromSemitone(const MVScore* score, uint32_t semitone,
                                                       int32_t& position) const
{
    // Set before the checks, so a failed match leaves position 0.
    position = 0;
    if (!score || semitone > 127)
        return false;
    const MVUnpitchedInstrument& entry = MVStaveStringsDrumKitMap(*score, drumKitMapId).instruments[semitone];
    if (entry.IsEmpty() || entry.soundKey >= 128)
        return false;
    position = entry.staffPosition;
    return true;
}
