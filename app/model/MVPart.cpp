/*
 * Sets up a stave's line layout for its type, derives heights from it and finds staves in a part.
 * Set writes lineCount and lineDistance, the two values from which the height methods compute, so
 * heights change as soon as it has run.
 */
#include "app/model/MVPart.h"

void MVStave::Set(MVStaffType type, unsigned requestedLines)
{
    switch (type) {
    case MVStaffTypeStandard:
        lineCount = 5;
        lineDistance = 1.0f;
        break;
    case MVStaffTypeTablature: {
        unsigned lines = requestedLines == 0 ? 1 : requestedLines;
        if (lines > MVStringTuningProps::kMaxStrings)
            lines = MVStringTuningProps::kMaxStrings;
        lineCount = lines;
        lineDistance = 1.5f;
        // A tuning with a usable string count is adapted to the new line count; otherwise a
        // default one is made from the stave's instrument.
        if (tuning && tuning->stringCount >= 1 && tuning->stringCount <= MVStringTuningProps::kMaxStrings)
            tuning->SetTuning(lines, nullptr);
        else
            MVStringTuningPresets::MakeDefaultTuning(instrument, static_cast<uint8_t>(lines), tuning);
        break;
    }
    case MVStaffTypePercussion:
        lineCount = (requestedLines == 1 || requestedLines == 3) ? requestedLines : 5;
        lineDistance = 1.0f;
        drumKitMapId = 0;
        break;
    case MVStaffTypeNumbered:
        // A line count past any real stave would only stall the layout.
        lineCount = requestedLines > MVStringTuningProps::kMaxStrings ? MVStringTuningProps::kMaxStrings
                                                                    : requestedLines;
        lineDistance = 1.5f;
        break;
    default:
        return;
    }
    staffType = type;
}

float MVStave::GetStaveHeight() const
{
    if (bCollapsed)
        return 0.1f;
    if (staffType == MVStaffTypeTablature && lineCount >= 2)
        return static_cast<float>(lineCount - 1) * lineDistance * 0.25f;
    return 1.0f;
}

float MVStave::GetStaveHeightFromPosition(int position) const
{
    if (lineCount == 0)
        return 0;
    // A single line has no span, and the division below would be by zero.
    if (lineCount == 1)
        return 0.5f;
    // With five lines, position 0 gives 1.0 (the bottom line) and position 8 gives 0 (the top
    // line).
    return (static_cast<float>(position) * -0.5f / static_cast<float>(lineCount - 1) + 1.0f) *
           GetStaveHeight();
}

uint32_t MVPart::FindStave(const MVStave* stave) const
{
    for (uint32_t i = 0; i < staveCount; ++i)
        if (staves[i] == stave)
            return i;
    return kMVIndexNone;
}
