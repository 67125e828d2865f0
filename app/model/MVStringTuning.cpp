/*
 * Keeps a tablature tuning as a window of stringCount places, starting at firstString, inside a
 * fixed array of 12 pitches. Changing the string count mostly moves the window, while
 * GetStringPitch translates a string number into a place for the other methods. The methods that
 * change pitches or the window end with UpdateRising, because the fret search relies on bRising to
 * stop early. The preset functions at the end build a tuning from fixed tables or copy one from
 * the preset store.
 */
#include "app/model/MVStringTuning.h"

#include <cstring>
#include <new>

#include "app/model/MVPitch.h"
#include "library/core/LString.h"

MVStringTuningProps::MVStringTuningProps(uint8_t program, uint8_t variant, uint8_t count, uint8_t frets,
                                         uint8_t extra, const uint8_t* notes)
    : instrument(program), setting(variant), highestFret(frets), lowestFret(extra)
{
    // Without notes stringCount stays 0, so GetStringPitch gives 0 for any index.
    if (!notes)
        return;
    const unsigned n = count > kMaxStrings ? kMaxStrings : count;
    for (unsigned i = 0; i < n; ++i)
        pitches[i] = notes[i] > 127 ? 127 : notes[i];
    stringCount = static_cast<uint8_t>(n);
    UpdateRising();
}

bool MVStringTuningProps::operator==(const MVStringTuningProps& other) const
{
    if (stringCount != other.stringCount || highestFret != other.highestFret ||
        lowestFret != other.lowestFret)
        return false;
    // Compared string by string through the window, so tunings with different firstString can be
    // equal and hidden strings do not count.
    for (unsigned i = 0; i < stringCount; ++i)
        if (GetStringPitch(i) != other.GetStringPitch(i))
            return false;
    return true;
}

uint8_t MVStringTuningProps::GetStringPitch(unsigned i) const
{
    // The fields are public, so the place is checked against the array as well as the index
    // against the count.
    const unsigned place = firstString + i;
    if (i >= stringCount || place >= kMaxStrings)
        return 0;
    return pitches[place];
}

void MVStringTuningProps::UpdateRising()
{
    // Equal neighbours still count as rising, and so do fewer than two strings.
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
    // Zero-filled and copied back whole below, so places past the new count become 0 and hidden
    // strings are forgotten.
    uint8_t result[kMaxStrings] = {};
    const unsigned oldCount = stringCount <= kMaxStrings ? stringCount : kMaxStrings;
    for (unsigned i = 0; i < count; ++i) {
        // Added strings climb in steps of 5 from the old top one: going from 6 to 8 strings above
        // a top of 64 gives 69 and 74.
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

void MVStringTuningProps::SetStringTuning(uint8_t index, uint8_t note)
{
    if (index >= stringCount || note > 127)
        return;
    // Index 0 is the top string, the reverse of GetStringPitch: with firstString 2 and 4 strings,
    // index 0 is place 5 and index 3 is place 2.
    const unsigned place = firstString + stringCount - 1u - index;
    if (place >= kMaxStrings)
        return;
    pitches[place] = note;
    UpdateRising();
}

void MVStringTuningProps::SetStrings(uint8_t count)
{
    if (count < 1 || count > kMaxStrings)
        return;
    // A window that no longer fits the array (a record set by hand) is
    // pulled back inside first.
    if (stringCount > kMaxStrings)
        stringCount = kMaxStrings;
    if (firstString + stringCount > kMaxStrings)
        firstString = static_cast<uint8_t>(kMaxStrings - stringCount);
    if (count <= stringCount) {
        // Dropping from 6 to 4 strings moves firstString from 0 to 2; the two lowest notes stay in
        // places 0 and 1.
        firstString = static_cast<uint8_t>(firstString + (stringCount - count));
        stringCount = count;
        UpdateRising();
        return;
    }
    // Going from 4 strings at firstString 2 to 7 needs 3 more: 2 come back from hiding and 1 is
    // new.
    unsigned more = count - stringCount;
    const unsigned back = more < firstString ? more : firstString;
    firstString = static_cast<uint8_t>(firstString - back);
    stringCount = static_cast<uint8_t>(stringCount + back);
    more -= back;
    if (more) {
        // firstString is 0 here: the window moves up to make room below.
        for (unsigned i = stringCount; i-- > 0;)
            pitches[i + more] = pitches[i];
        // Runs downward because a new string takes its pitch from the one above it: below 40 come
        // 35, then 30. With no strings at all the new ones are 0.
        for (unsigned i = more; i-- > 0;) {
            const int above = stringCount ? pitches[i + 1] : 5;
            pitches[i] = static_cast<uint8_t>(above >= 5 ? above - 5 : 0);
        }
        stringCount = static_cast<uint8_t>(stringCount + more);
    }
    UpdateRising();
}

void MVStringTuningProps::GetNoteSequenceInSPN(LStringShortTemplate<char>& out, bool sharp) const
{
    char* text = out.GetBuffer();
    uint64_t length = std::strlen(text);
    for (unsigned i = 0; i < stringCount; ++i) {
        char note[260] = {};
        MVSemitoneScientificPitchNotation(note, GetStringPitch(i), sharp);
        const uint64_t n = std::strlen(note);
        if (!n)
            continue;
        // A note that does not fit with its space ends the list, so no note name is cut in half.
        if (length + 1 + n > LStringShortTemplate<char>::kLimit)
            break;
        text[length++] = ' ';
        std::memcpy(text + length, note, n + 1);
        length += n;
    }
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
    // Fewer strings take the table from its low end: 4 strings are 40, 45, 50, 55.
    if (n <= 6) {
        props.SetTuning(n, kStandard);
    } else if (n <= 8) {
        props.SetTuning(n, kEightString);
    } else {
        props.SetTuning(8, kEightString);
        // Needs the eight strings set just before: the null pitches keep them and add the rest
        // above 64.
        props.SetTuning(n, nullptr);
    }
    return props;
}

void MVStringTuningPresets::MakeDefaultTuning(uint8_t instrument, uint8_t count,
                                              LPtr<MVStringTuningProps>& tuning)
{
    // An existing tuning object is overwritten in place; if a new one cannot be allocated, the
    // pointer stays null.
    if (!tuning) {
        MVStringTuningProps* created = new (std::nothrow) MVStringTuningProps;
        if (!created)
            return;
        tuning.Assign(created);
    }
    unsigned n = count == 0 ? 1 : count;
    if (n > MVStringTuningProps::kMaxStrings)
        n = MVStringTuningProps::kMaxStrings;
    const MVStringTuningPreset* preset = GetInstance().GetDefaultTuning(instrument, static_cast<uint8_t>(n));
    *tuning = preset ? preset->tuning : GetInitialTuning(instrument, count);
}
