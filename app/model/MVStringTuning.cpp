#include "app/model/MVStringTuning.h"

#include <new>

bool MVStringTuningProps::operator==(const MVStringTuningProps& other) const
{
    if (stringCount != other.stringCount || highestFret != other.highestFret ||
        lowestFret != other.lowestFret)
        return false;
    for (unsigned i = 0; i < stringCount; ++i)
        if (GetStringPitch(i) != other.GetStringPitch(i))
            return false;
    return true;
}

uint8_t MVStringTuningProps::GetStringPitch(unsigned i) const
{
    const unsigned place = firstString + i;
    if (i >= stringCount || place >= kMaxStrings)
        return 0;
    return pitches[place];
}

void MVStringTuningProps::UpdateRising()
{
    bRising = true;
    for (unsigned i = 1; i < stringCount; ++i)
        if (GetStringPitch(i) < GetStringPitch(i - 1))
            bRising = false;
}

void MVStringTuningProps::SetTuning(unsigned count, const uint8_t* newPitches)
{
    if (count == 0)
        return;
    if (count > kMaxStrings)
        count = kMaxStrings;
    uint8_t result[kMaxStrings] = {};
    const unsigned oldCount = stringCount <= kMaxStrings ? stringCount : kMaxStrings;
    for (unsigned i = 0; i < count; ++i) {
        unsigned pitch = 0;
        if (newPitches)
            pitch = newPitches[i];
        else if (oldCount == 0)
            pitch = 0;
        else if (i < oldCount)
            pitch = pitches[i];
        else
            pitch = pitches[oldCount - 1] + 5 * (i - oldCount + 1);
        result[i] = static_cast<uint8_t>(pitch > 127 ? 127 : pitch);
    }
    for (unsigned i = 0; i < kMaxStrings; ++i)
        pitches[i] = result[i];
    stringCount = static_cast<uint8_t>(count);
    firstString = 0;
    UpdateRising();
}

MVStringTuningProps MVStringTuningPresets::GetInitialTuning(uint8_t instrument, uint8_t count)
{
    static const uint8_t kStandard[6] = {40, 45, 50, 55, 59, 64};
    static const uint8_t kEightString[8] = {30, 35, 40, 45, 50, 55, 59, 64};
    unsigned n = count == 0 ? 1 : count;
    if (n > MVStringTuningProps::kMaxStrings)
        n = MVStringTuningProps::kMaxStrings;
    MVStringTuningProps props;
    props.instrument = instrument;
    if (n <= 6) {
        props.SetTuning(n, kStandard);
    } else if (n <= 8) {
        props.SetTuning(n, kEightString);
    } else {
        props.SetTuning(8, kEightString);
        props.SetTuning(n, nullptr);
    }
    return props;
}

void MVStringTuningPresets::MakeDefaultTuning(uint8_t instrument, uint8_t count,
                                              LPtr<MVStringTuningProps>& tuning)
{
    if (!tuning) {
        MVStringTuningProps* created = new (std::nothrow) MVStringTuningProps;
        if (!created)
            return;
        tuning.Assign(created);
    }
    *tuning = GetInitialTuning(instrument, count);
}
