#include "app/editor/MVEditDialogs.h"

#include "app/editor/MVEditorPresenter.h"

#include <cmath>

namespace {

// Note counts and split notes a score can hold.
constexpr uint32_t kMVDialogMaxTupletCount = 64;
constexpr uint32_t kMVDialogMaxUnit = 256;
constexpr uint32_t kMVDialogMaxBeats = 99;
constexpr uint32_t kMVDialogMaxVolta = 30;

bool MVDialogIsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Lengths on the page: above this no page holds them.
constexpr float kMVDialogMaxLength = 10000.0f;

// A length or size entered: finite and above 0.
bool MVDialogPositive(float v) { return std::isfinite(v) && v > 0 && v <= kMVDialogMaxLength; }

// A font entered: a family ended within its array and a usable size.
bool MVDialogFont(LFontAttributes& font)
{
    font.szFamily[sizeof font.szFamily - 1] = 0;
    return MVDialogPositive(font.size);
}

} // namespace

bool MVTupletDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    return unitTime != 0 && unitTime <= kMVDialogMaxUnit && actual != 0 && actual <= kMVDialogMaxTupletCount &&
           normal != 0 && normal <= kMVDialogMaxTupletCount;
}

bool MVInsertMeasureDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    // A count past the cap is refused as a whole rather than cut down.
    return count > 0 && count <= kMaxCount;
}

bool MVMultiMeasureRestDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    return count <= kMaxCount;
}

bool MVVoltaBracketDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    // A set of passes (bit 31) needs at least one pass.
    if (number & 0x80000000u)
        return (number & 0x7FFFFFFFu) != 0;
    return number >= 1 && number <= kMVDialogMaxVolta;
}

bool MVSplitStaffDlg::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    return splitNote <= 127;
}

bool MVTimeSignatureDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    return beats >= 1 && beats <= kMVDialogMaxBeats && MVDialogIsPowerOfTwo(beatUnit) && beatUnit <= 64;
}

bool MVTransposeKeyDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    if (semitones < -48 || semitones > 48)
        return false;
    if (!enableSingleStaff)
        singleStaff = false;
    return true;
}

bool MVLongTextEditDlg::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    text[kTextSize - 1] = 0;
    return true;
}

bool MVChordEditorDialog::Open(MVEditorPresenter* presenter)
{
    return presenter && presenter->Present(*this);
}

bool MVSystemSpaceDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    // Closer than the smallest distance the systems would overlap.
    return MVDialogPositive(distance) && distance >= minimum;
}

bool MVStaveSpaceDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    return MVDialogPositive(distance);
}

bool MVCellSpacingDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    // A margin of 0 is a system up to the page's edge; more than the limit
    // leaves no room for the staves.
    return MVDialogPositive(limit) && std::isfinite(left) && std::isfinite(right) && left >= 0 && right >= 0 &&
           left <= limit && right <= limit;
}

bool MVTitleTextDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    text[kTextSize - 1] = 0;
    return MVDialogFont(font);
}

bool MVMetronomeMarkDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    text[kTextSize - 1] = 0;
    // A dotted beat is half again a plain one: 96 is a dotted quarter.
    const bool dotted = beatUnit % 3 == 0 && MVDialogIsPowerOfTwo(beatUnit / 3 * 2) && beatUnit / 3 * 2 <= kMVDialogMaxUnit;
    return bpm >= 1 && bpm <= kMaxBpm && ((MVDialogIsPowerOfTwo(beatUnit) && beatUnit <= kMVDialogMaxUnit) || dotted);
}

bool MVChordFontDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    return MVDialogFont(font);
}

bool MVDrumKitDlg::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    map.SanitizeEntries();
    return true;
}

bool MVTuningDlg::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    presetName[kNameSize - 1] = 0;
    newPresetName[kNameSize - 1] = 0;
    return tuning.stringCount >= 1 && tuning.stringCount <= MVStringTuningProps::kMaxStrings &&
           tuning.firstString < MVStringTuningProps::kMaxStrings;
}

bool MVLyricStyleDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    if (!MVDialogFont(defaultFont))
        return false;
    for (Line& line : lines)
        if (!line.useDefault && !MVDialogFont(line.font))
            return false;
    return true;
}
