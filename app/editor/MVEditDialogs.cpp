#include "app/editor/MVEditDialogs.h"

#include "app/editor/MVEditorPresenter.h"

namespace {

// Note counts and split notes a score can hold.
constexpr uint32_t kMVDialogMaxTupletCount = 64;
constexpr uint32_t kMVDialogMaxUnit = 256;
constexpr uint32_t kMVDialogMaxBeats = 99;
constexpr uint32_t kMVDialogMaxVolta = 30;

bool MVDialogIsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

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
