/*
 * Runs the tools that set a clef, key, time signature, bar line or marker, showing the change in
 * the score while the pointer moves. The shared preview owns one executed command: entering
 * another cell undoes it, builds a new one through the property's CreateCommand and lays the score
 * out once. On release the property's handler may ask a question and rebuild the command, then
 * passes it to the view as an undo step or takes it back. Key and time changes may be previewed
 * only up to a bar beyond the shown pages, so they must be completed before they are handed over.
 * The click operations at the end just open a menu for the clicked place.
 */
#include "app/tools/MVCellPropertyOperations.h"

#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVCommand.h"
#include "app/commands/MVSignatureCommands.h"
#include "app/tools/MVToolAppHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/tools/MVToolHost.h"
#include "mac/dialogs/LAlert.h"
#include "mac/drawing/LGuiCursor.h"

const char* const kMVClefQuestionHeading = "Changing clef";
const char* const kMVClefQuestionText =
    "Do you like notes which are automatically transposed resulting from clef change to keep the same pitch?";
const char* const kMVClefKeepPitch = "Yes, keep them";
const char* const kMVClefKeepPositions = "No, just change clef";

namespace {

MVScore* MVCellToolScore(MVToolHost* view) { return view ? view->GetScore() : nullptr; }

MVCell* MVCellToolCellUnderCursor(MVToolHost* view)
{
    MVScore* score = MVCellToolScore(view);
    return score ? score->ComputeLocationCell(view->GetCursor()) : nullptr;
}

float MVCellToolBarEnd(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth + bar.repeatMargin;
}

} // namespace

// --- What every property tool shares ------------------------------------------

MVCellPropertyPreview::~MVCellPropertyPreview()
{
    // A set flag means the score was changed or restored without the scene following, so that is
    // caught up here. The command is deleted without an undo: taking a preview back is the job of
    // Cancel, which has to run earlier.
    MVScore* score = MVCellToolScore(pView);
    if (needsRefresh && score) {
        score->CommitChange();
        pView->UpdateScene();
    }
    delete command;
}

// Neither undoes the old command nor executes the new one. The caller must have undone the old one
// first, as EvMouseMove does with Revert, or its change would stay in the score with nothing to
// take it back.
void MVCellPropertyPreview::ReplaceCommand(MVCommand* replacement)
{
    delete command;
    command = replacement;
    if (command)
        needsRefresh = true;
}

void MVCellPropertyPreview::HandOver()
{
    // Ownership leaves the members before the view gets the command, so the destructor has nothing
    // left to delete. The command is passed on already executed. With no command this does nothing
    // but reset the state.
    MVCommand* done = command;
    command = nullptr;
    cell = nullptr;
    needsRefresh = false;
    if (done && pView)
        pView->AddCommand(done);
    else
        delete done;
}

void MVCellPropertyPreview::Cancel() { Revert(true); }

// Finds where a long preview can stop, to spare work on pages out of sight. The stop is the first
// bar of the page two after the last shown one: with page 3 shown last, the bar that starts page
// 5. It is used only if same holds for each bar up to and including it; otherwise the run ends
// earlier by itself and kMVIndexNone means no cut.
template <class F>
uint32_t MVCellPropertyPreview::PreviewEnd(const MVCell& target, F same)
{
    bCutShort = false;
    MVScore* score = MVCellToolScore(pView);
    const MVBar* bar = target.bar;
    if (m_fullRun || !score || !bar || bar->index >= score->barCount)
        return kMVIndexNone;
    const uint32_t page = pView->ComputeLastShownPage() + 2;
    if (page >= score->pageCount)
        return kMVIndexNone;
    const MVPage* next = score->pages[page];
    if (!next || next->firstSystem >= score->systemCount)
        return kMVIndexNone;
    const uint32_t end = score->systems[next->firstSystem]->firstBar;
    // A stop at or before the next bar would leave nothing to cut.
    if (end <= bar->index + 1 || end >= score->barCount)
        return kMVIndexNone;
    bool reaches = true;
    for (uint32_t b = bar->index + 1; b <= end && reaches; ++b)
        reaches = same(*score->bars[b]);
    bCutShort = reaches;
    // Meaningful only while bCutShort is set; the early returns above leave an older value in it.
    m_previewEnd = reaches ? end : kMVIndexNone;
    return m_previewEnd;
}

void MVCellPropertyPreview::CompleteRun()
{
    MVScore* score = MVCellToolScore(pView);
    if (!bCutShort || !command || !cell || !score)
        return;
    // The undo has to come before CreateCommand, which compares the cell's present value with the
    // new one. With the preview still applied they would be equal and no command would be built.
    command->Undo();
    delete command;
    command = nullptr;
    // Makes PreviewEnd return kMVIndexNone, so the rebuilt command has no stop bar.
    m_fullRun = true;
    CreateCommand(cell);
    m_fullRun = false;
    bCutShort = false;
    if (command)
        command->Execute();
    score->CommitChange();
    pView->UpdateScene();
    needsRefresh = false;
}

void MVCellPropertyPreview::Revert(bool commit)
{
    // A cell without a preview is forgotten too, so that the next move
    // looks at it again after an undo changed it.
    cell = nullptr;
    bCutShort = false;
    if (!command)
        return;
    command->Undo();
    delete command;
    command = nullptr;
    if (MVScore* score = MVCellToolScore(pView); score && commit)
        score->CommitChange();
    // Set even after a commit, because only the layout was done: the scene update is left to the
    // next move or the destructor.
    needsRefresh = true;
}

MVOperationState MVCellPropertyPreview::EvMouseMove()
{
    MVScore* score = MVCellToolScore(pView);
    if (!score)
        return MVOperationContinue;
    MVCell* found = score->ComputeLocationCell(pView->GetCursor());
    // Moving within one cell keeps its preview. Outside the cells found is null, which goes on to
    // the revert below.
    if (found && found == cell)
        return MVOperationContinue;
    // One layout for the revert and the next preview together.
    Revert(false);
    if (found) {
        cell = found;
        CreateCommand(found);
        if (command)
            command->Execute();
    }
    // Still false when there was no preview to revert and the new cell needs no change, which
    // saves a layout.
    if (!needsRefresh)
        return MVOperationContinue;
    score->CommitChange();
    pView->UpdateScene();
    needsRefresh = false;
    // A layout that brought the end of a cut preview onto a shown page
    // shows the whole run instead.
    if (bCutShort) {
        // The preview's own layout can shift bars between pages, so the stop bar is looked up
        // again. A stop bar without a system or page also leads to the full run.
        const MVBar* end = score->GetBar(m_previewEnd);
        const MVSystem* system = end ? end->system : nullptr;
        if (!system || !system->page || system->page->index <= pView->ComputeLastShownPage())
            CompleteRun();
    }
    return MVOperationContinue;
}

MVOperationState MVCellPropertyPreview::EvLButtonDown(bool& handled)
{
    // A press where there is no preview, as over a cell that already has the value, is reported as
    // not handled.
    handled = command != nullptr;
    return MVOperationContinue;
}

// --- Clef ----------------------------------------------------------------------

namespace {

// Tablature, percussion and numbered staves count as their clef kind.
MVClefType MVCellToolShownClef(const MVCell& cell)
{
    const MVStaffType type = cell.stave ? cell.stave->staffType : MVStaffTypeStandard;
    // The cast relies on both enums listing these kinds in the same order, with the clef value
    // four above the stave type.
    if (type >= MVStaffTypeTablature && type <= MVStaffTypeNumbered)
        return static_cast<MVClefType>(4 + static_cast<int>(type));
    return cell.clef;
}

bool MVCellToolIsNormalClef(MVClefType clef) { return clef >= MVClefTreble && clef <= MVClefTreble8vb; }

} // namespace

template <>
void MVSetCellPropertyOperation<MVClefType>::CreateCommand(MVCell* target)
{
    MVScore* score = MVCellToolScore(pView);
    if (!score || !target)
        return;
    // Recorded before the comparison because EvLButtonUp uses it to tell whether there was
    // anything to change.
    previousValue = MVCellToolShownClef(*target);
    if (previousValue == value)
        return;
    // The last argument chooses what the notes keep: false their pitch, true their staff
    // positions.
    ReplaceCommand(MVSetClefExecution(score, target, value, false));
}

template <>
MVOperationState MVSetCellPropertyOperation<MVClefType>::EvLButtonUp()
{
    MVScore* score = MVCellToolScore(pView);
    if (!score || !cell || value == previousValue)
        return MVOperationFinished;
    // Kept aside because Cancel clears cell, and the second command needs the same target.
    MVCell* target = cell;
    if (MVCellToolIsNormalClef(value) && target->stave && target->stave->staffType == MVStaffTypeStandard &&
        !score->IsEmptyStaffFromCell(*target)) {
        // The preview already shows the notes at their pitch; the other
        // answer puts them back on their staff positions.
        PView* parent = pView->GetMainDialog() ? pView->GetMainDialog()->GetHostView() : nullptr;
        const bool keepPitch = LAlertWithButtonText::DisplayYesNo(parent, kMVClefQuestionText, kMVClefQuestionHeading,
                                                                  kMVClefKeepPitch, kMVClefKeepPositions);
        if (!keepPitch) {
            // The pitch-keeping preview is undone first, so the replacement starts from the
            // original notes and not from moved ones.
            Cancel();
            command = MVSetClefExecution(score, target, value, true);
            if (command) {
                command->Execute();
                needsRefresh = true;
            }
            score->CommitChange();
            pView->UpdateScene();
            needsRefresh = false;
        }
    }
    HandOver();
    return MVOperationFinished;
}

template <>
bool MVSetCellPropertyOperation<MVClefType>::ChangeCursor()
{
    // Indexed by the clef value, so a clef added to the range in MVCellToolIsNormalClef needs an
    // entry here too.
    static const int cursors[5] = {705, 707, 708, 709, 710};
    if (MVCellToolIsNormalClef(value))
        LGuiCursor::SetResource(cursors[value], -1, -1);
    return true;
}

// --- Key -----------------------------------------------------------------------

template <>
void MVSetCellPropertyOperation<MVKeyType>::CreateCommand(MVCell* target)
{
    MVScore* score = MVCellToolScore(pView);
    if (!score || !target || !target->stave || !target->bar || target->stave->staffType == MVStaffTypePercussion)
        return;
    previousValue = target->key;
    // With one stave, or the single-staff setting, just the target's stave changes, and the
    // preview may be cut where that stave still has the old key.
    if (score->staveCount < 2 || pView->IsKeySingleStaffOnly()) {
        if (target->key == value)
            return;
        const MVKeyType old = target->key;
        const uint32_t s = target->stave->index;
        const uint32_t end = PreviewEnd(*target, [old, s](const MVBar& bar) {
            const MVCell* c = bar.GetCell(s);
            return c && c->key == old;
        });
        MVCell* stop = end != kMVIndexNone ? score->GetCell(end, s) : nullptr;
        ReplaceCommand(new (std::nothrow) MVSetKeyCommand(score, target, value, true, 0, stop));
        return;
    }
    // When the bar's staves have different keys there is no single previous key; -1 stands for
    // that. The change then goes ahead even if the target's own stave already has the new key.
    const bool same = target->bar->HasSameKeySignature(target->key);
    if (!same)
        previousValue = static_cast<MVKeyType>(-1);
    if (same && target->key == value)
        return;
    // Some stave's run still holds at the bar: the keys it starts from.
    const MVBar& first = *target->bar;
    const MVKeyType key = value;
    // The run counts as going on while at least one stave that needs the change still has the key
    // it shows in the first bar. Capturing that bar by reference is fine, since the predicate is
    // called only inside PreviewEnd.
    const uint32_t end = PreviewEnd(*target, [&first, key](const MVBar& bar) {
        for (uint32_t s = 0; s < first.cellCount; ++s) {
            const MVCell* from = first.GetCell(s);
            const MVCell* c = bar.GetCell(s);
            if (from && c && from->key != key && c->key == from->key)
                return true;
        }
        return false;
    });
    ReplaceCommand(MVSetKeyExecution(*score, *target->bar, value, true, 0, end));
}

template <>
MVOperationState MVSetCellPropertyOperation<MVKeyType>::EvLButtonUp()
{
    MVScore* score = MVCellToolScore(pView);
    if (!score || !cell || !cell->bar)
        return MVOperationCancelled;
    MVCell* target = cell;
    // The question is asked only if a change is previewed and there is music from this bar on. It
    // starts from the view's single-staff setting and may alter all three answers.
    if (command && !score->IsEmptyFromBar(*target->bar)) {
        bool singleStaff = pView->IsKeySingleStaffOnly();
        bool changeNotation = true;
        int shift = 0;
        if (!pView->AskKeyChangeAdjustment(static_cast<int>(previousValue), static_cast<int>(value),
                                           score->staveCount > 1, singleStaff, changeNotation, shift)) {
            // After a refusal command is null, so the two calls at the end have nothing to
            // complete or hand over.
            Cancel();
        } else if (!(changeNotation && shift == 0 &&
                     (score->staveCount < 2 || singleStaff == pView->IsKeySingleStaffOnly()))) {
            Cancel();
            // A shift counts only together with a change of notation: a shift of 2 without it
            // becomes 0. The rebuilt commands get no stop bar, and Cancel has cleared bCutShort,
            // so CompleteRun leaves them alone.
            const int semitones = changeNotation ? shift : 0;
            if (score->staveCount < 2 || singleStaff)
                command = new (std::nothrow) MVSetKeyCommand(score, target, value, changeNotation, semitones);
            else
                command = MVSetKeyExecution(*score, *target->bar, value, changeNotation, semitones);
            if (command)
                command->Execute();
            score->CommitChange();
            pView->UpdateScene();
            needsRefresh = false;
        }
    }
    // The order matters: HandOver gives the command away, and a cut one would leave the rest of
    // the run in the old key.
    CompleteRun();
    HandOver();
    return MVOperationFinished;
}

template <>
bool MVSetCellPropertyOperation<MVKeyType>::ChangeCursor()
{
    // Value 1 selects resource 711; a value outside the range leaves the cursor as it is.
    if (value >= 1 && value <= MVKeyLastFlat)
        LGuiCursor::SetResource(710 + static_cast<int>(value), -1, -1);
    return true;
}

// --- Time signature ------------------------------------------------------------

template <>
void MVSetCellPropertyOperation<MVTimeSignature>::CreateCommand(MVCell* target)
{
    MVScore* score = MVCellToolScore(pView);
    if (!score || !target || !target->bar)
        return;
    previousValue = target->bar->timeSignature;
    if (previousValue == value)
        return;
    const MVTimeSignature old = previousValue;
    // The change runs on as long as bars have the old signature, so the preview is cut only if all
    // bars up to the stop still have it.
    const uint32_t end = PreviewEnd(*target, [old](const MVBar& bar) { return bar.timeSignature == old; });
    ReplaceCommand(new (std::nothrow) MVSetTimeSignatureCommand(score, target->bar, value, end));
}

template <>
MVOperationState MVSetCellPropertyOperation<MVTimeSignature>::EvLButtonUp()
{
    // The release counts only over a bar; elsewhere the preview is undone.
    MVCell* under = MVCellToolCellUnderCursor(pView);
    if (under && under->bar) {
        CompleteRun();
        HandOver();
    } else {
        // Not left half done without an undo step.
        Cancel();
    }
    return MVOperationFinished;
}

template <>
bool MVSetCellPropertyOperation<MVTimeSignature>::ChangeCursor()
{
    int resource = 730;
    // The form is tested before the numbers, so common or cut time is never taken for 4/4 or 2/2.
    // Signatures without a cursor of their own, such as 5/8, keep 730.
    if (value.form == MVTimeCommon)
        resource = 731;
    else if (value.form == MVTimeCut)
        resource = 732;
    else if (value.form == MVTimeFree)
        resource = 733;
    else if (value.beats == 2 && value.beatUnit == 4)
        resource = 725;
    else if (value.beats == 3 && value.beatUnit == 4)
        resource = 726;
    else if (value.beats == 4 && value.beatUnit == 4)
        resource = 727;
    else if (value.beats == 2 && value.beatUnit == 2)
        resource = 728;
    else if (value.beats == 6 && value.beatUnit == 8)
        resource = 729;
    LGuiCursor::SetResource(resource, -1, -1);
    return true;
}

// --- Repeat bar lines ----------------------------------------------------------

template <>
void MVSetCellPropertyOperation<MVBarLineType>::CreateCommand(MVCell* target)
{
    MVScore* score = MVCellToolScore(pView);
    if (!score || !target || !target->bar)
        return;
    MVBar* bar = target->bar;
    bool start = false;
    // Over bar 5 the repeat is set as the end line of bar 4. Bar 0 has no bar before it, so its
    // own start line is used and start tells the command so.
    if (value == MVBarLineBeginRepeat) {
        // A repeat begins where the bar before ends, or at the score's start.
        MVBar* previous = bar->index > 0 ? score->GetBar(bar->index - 1) : nullptr;
        if (previous) {
            bar = previous;
        } else {
            start = true;
        }
    }
    previousValue = start ? bar->startBarLine : bar->endBarLine;
    if (previousValue == value)
        return;
    ReplaceCommand(pView->CreateBarLineChangeCommand(bar, value, start));
}

template <>
MVOperationState MVSetCellPropertyOperation<MVBarLineType>::EvLButtonUp()
{
    // If the bar line already had this value there is no command, and HandOver adds no undo step.
    HandOver();
    return MVOperationFinished;
}

template <>
bool MVSetCellPropertyOperation<MVBarLineType>::ChangeCursor()
{
    return false;
}

// --- Bar markers ---------------------------------------------------------------

template <>
void MVSetCellPropertyOperation<MVBarLineRepeat>::CreateCommand(MVCell* target)
{
    MVScore* score = MVCellToolScore(pView);
    if (!score || !target || !target->bar)
        return;
    MVBar* bar = target->bar;
    previousValue = bar->repeatMark;
    if (previousValue == value)
        return;
    // The segno stands 0.4 stave units from the bar's left edge, the other markers 0.4 before its
    // right end: in a bar 6.0 wide, at 5.6.
    const float place = value == MVBarRepeatSegno ? 0.4f : MVCellToolBarEnd(*bar) - 0.4f;
    ReplaceCommand(new (std::nothrow) MVSetBarLineRepeatCommand(score, bar, value, place));
}

template <>
MVOperationState MVSetCellPropertyOperation<MVBarLineRepeat>::EvLButtonUp()
{
    HandOver();
    return MVOperationFinished;
}

template <>
bool MVSetCellPropertyOperation<MVBarLineRepeat>::ChangeCursor()
{
    return false;
}


// --- Clicks on what is there ---------------------------------------------------

template <>
MVOperationState MVChangeCellPropertyOperation<MVClefType>::EvLButtonUp()
{
    if (pView && cell)
        pView->OpenRadialMenu(cell, true);
    return MVOperationFinished;
}

template <>
MVOperationState MVChangeCellPropertyOperation<MVTimeSignature>::EvLButtonUp()
{
    if (!pView || !cell)
        return MVOperationFinished;
    // The stave under the pointer, when it lies in the clicked bar.
    MVCell* under = MVCellToolCellUnderCursor(pView);
    // A time signature spans the bar, so the menu goes to the stave being pointed at; a pointer
    // that has left the bar falls back to the clicked cell.
    pView->OpenRadialMenu(under && under->bar == cell->bar ? under : cell, false);
    return MVOperationFinished;
}

template <>
MVOperationState MVChangeCellPropertyOperation<MVBarLineType>::EvLButtonUp()
{
    if (pView && cell && cell->bar)
        pView->OpenRadialMenu(cell->bar);
    return MVOperationFinished;
}

