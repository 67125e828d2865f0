// The edits of the score's structure offered by the context menus: bars
// inserted, multi-measure rests, repeat bar lines, volta brackets, simile
// marks, the measure-number display, a staff split at a note, a staff's
// playback, empty staves hidden or shown, and the objects like the context
// item selected.

#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVBarExchangeCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVPageCommands.h"
#include "app/commands/MVSplitStaffCommand.h"
#include "app/commands/MVStaveCommands.h"
#include "app/commands/MVTupletVoltaCommands.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"

namespace {

// The starting width of ordinary inserted bars; an inserted multi-measure rest takes the body
// width of the bar it is placed at instead.
constexpr float kMVInsertedBarWidth = 5.2f;

// The new bars go in at the index as one step; bars the command refuses go
// back to the score.
void MVInsertBars(MVEditorView& view, unsigned index, LVector<MVBar*>& bars)
{
    // Swapping zero old bars for the new ones is a plain insertion. The index may equal the bar
    // count, which appends.
    MVCommand* command = MVSwapBarsExecution(view.pScore, index, 0, bars);
    if (!command) {
        for (MVBar* bar : bars)
            view.pScore->DestroyBar(bar);
        return;
    }
    view.DoCommand(command);
}

} // namespace

// --- Bars ----------------------------------------------------------------------

void MVEditorView::CmInsertBarBefore(MVBar* bar)
{
    // A bar whose index lies outside the score gives no valid place to insert at.
    if (!bar || !pScore || bar->index >= pScore->barCount)
        return;
    MVBar* added = pScore->CreateBar(kMVInsertedBarWidth);
    if (!added)
        return;
    pScore->CopyBarProperties(added, bar);
    if (bar->index + 1 == pScore->barCount) {
        // The last bar keeps the score's closing line.
        added->endBarLine = MVBarLineStandard;
        added->MarkChanged();
    }
    LVector<MVBar*> bars;
    bars.Add(added);
    // Only the first bar carries a begin repeat on its own start line; CmBeginRepeat puts it on
    // the end line of the previous bar everywhere else. Once another bar stands in front, the sign
    // has to move to that bar's end line.
    if (bar->index == 0 && bar->startBarLine == MVBarLineBeginRepeat) {
        // The repeat keeps its place before the old first bar: it becomes
        // the new bar's closing line.
        added->endBarLine = MVBarLineBeginRepeat;
        MVCommand* swap = MVSwapBarsExecution(pScore, 0, 0, bars);
        if (!swap) {
            pScore->DestroyBar(added);
            return;
        }
        // Joins the two commands into one history step, so a single undo takes back both the new
        // bar and the moved repeat. The group stays open until the return below.
        MVLinkedGroup group(commandStack, "Swap Measures");
        DoCommand(swap);
        // By now the old first bar has index 1, and its start line is cleared because the new
        // bar's end line shows the repeat.
        DoCommand(new (std::nothrow) MVSetBarLineTypeCommand(pScore, bar, MVBarLineStandard, true));
        return;
    }
    MVInsertBars(*this, bar->index, bars);
}

void MVEditorView::CmMutipleMeasures(bool after)
{
    MVCell* cell = GetContextCell();
    MVBar* bar = cell ? cell->bar : nullptr;
    if (!bar || !pScore)
        return;
    MVInsertMeasureDialog dialog;
    if (!dialog.Open(pPresenter))
        return;
    const MVBarLineType saved = bar->endBarLine;
    // The context bar's line is set to standard only while it serves as the pattern, so that no
    // copy can pick up a repeat or closing line. It must be put back before any command is built,
    // as this change is not in the history.
    bar->endBarLine = MVBarLineStandard;
    LVector<MVBar*> bars;
    for (int i = 0; i < dialog.count; ++i) {
        MVBar* added = pScore->CreateBar(kMVInsertedBarWidth);
        // A bar that was created but did not fit in the list is destroyed here, because the
        // cleanup below reaches only listed bars.
        if (!added || !bars.Add(added)) {
            if (added)
                pScore->DestroyBar(added);
            break;
        }
        pScore->CopyBarProperties(added, bar);
    }
    bar->endBarLine = saved;
    if (bars.GetCount() != static_cast<uint64_t>(dialog.count)) {
        // Out of memory part way: nothing is inserted.
        for (MVBar* b : bars)
            pScore->DestroyBar(b);
        return;
    }
    // With the context bar at index 4, the new bars start at 4 when placed before it and at 5 when
    // placed after it.
    MVInsertBars(*this, bar->index + (after ? 1 : 0), bars);
}

// --- Multi-measure rests --------------------------------------------------------

void MVEditorView::CmMultiMeasureRestEdit(MVBar* bar)
{
    if (!bar || !pScore)
        return;
    MVMultiMeasureRestDialog dialog;
    dialog.count = bar->multiRestCount;
    // A cancelled dialog or an unchanged count adds nothing to the history.
    if (!dialog.Open(pPresenter) || dialog.count == bar->multiRestCount)
        return;
    DoCommand(new (std::nothrow) MVSetMultiMeasureRestCommand(pScore, bar, dialog.count));
}

void MVEditorView::CmMultiMeasureRestInsert(MVBar* bar)
{
    if (!bar || !pScore || bar->index >= pScore->barCount)
        return;
    MVMultiMeasureRestDialog dialog;
    dialog.count = 2;
    // Zero is refused because a count of zero marks an ordinary bar, which is what
    // CmMultiMeasureRestDelete sets.
    if (!dialog.Open(pPresenter) || dialog.count == 0)
        return;
    MVBar* rest = pScore->CreateBar(bar->bodyWidth);
    if (!rest)
        return;
    pScore->CopyBarProperties(rest, bar);
    // The lines, break and repeat mark are set explicitly after the general copy, so the rest has
    // the same ones as the context bar whatever that copy covers.
    rest->endBarLine = bar->endBarLine;
    rest->startBarLine = bar->startBarLine;
    rest->layoutBreak = bar->layoutBreak;
    rest->repeatMark = bar->repeatMark;
    rest->multiRestCount = dialog.count;
    rest->MarkChanged();
    MVCommand* command = MVInsertMultiMeasureRestExecution(pScore, bar->index, rest);
    if (!command) {
        // Without a command nothing has taken over the new bar, so it goes back to the score.
        pScore->DestroyBar(rest);
        return;
    }
    DoCommand(command);
}

void MVEditorView::CmMultiMeasureRestDelete()
{
    MVBar* bar = GetContextBar();
    if (!bar || !pScore || bar->multiRestCount == 0)
        return;
    // Deleting keeps the bar and only resets its count to zero, through the same command that
    // edits the count.
    DoCommand(new (std::nothrow) MVSetMultiMeasureRestCommand(pScore, bar, 0));
    // The status line showed something of the bar: it is made afresh.
    if (bInfoTextShown && pMainDialog) {
        pMainDialog->UpdateMidiStatus();
        bInfoTextShown = false;
    }
}

// --- Repeats --------------------------------------------------------------------

void MVEditorView::CmBeginRepeat()
{
    MVCell* cell = GetContextCell();
    MVBar* bar = cell ? cell->bar : nullptr;
    if (!bar || !pScore)
        return;
    // Bar 0 has no bar before it, so its own start line takes the repeat. For any other bar it
    // goes on the end line of the previous one: a click in bar 5 changes bar 4.
    if (bar->index == 0)
        DoCommand(CreateBarLineChangeCommand(bar, MVBarLineBeginRepeat, true));
    else
        DoCommand(CreateBarLineChangeCommand(pScore->GetBar(bar->index - 1), MVBarLineBeginRepeat, false));
}

void MVEditorView::CmEndRepeat()
{
    MVCell* cell = GetContextCell();
    if (cell && cell->bar)
        DoCommand(CreateBarLineChangeCommand(cell->bar, MVBarLineEndRepeat, false));
}

void MVEditorView::CmDoubleRepeat()
{
    MVCell* cell = GetContextCell();
    // This type also opens a repeat, so at the end of a system CreateBarLineChangeCommand may
    // shrink a bar of the next system in the same step.
    if (cell && cell->bar)
        DoCommand(CreateBarLineChangeCommand(cell->bar, MVBarLineDoubleRepeat, false));
}

// --- Volta brackets ----------------------------------------------------------------

MVVoltaBracket* MVEditorView::GetContextVoltaBracket() const
{
    if (!pContextItem || !pScore)
        return nullptr;
    // The kind alone tells what the context item points to, so kind and pointer must be set
    // together. Kind 16 is a bracket itself; kind 2 is a cell, whose bar is looked up for a
    // bracket.
    if (nContextItemKind == 16)
        return static_cast<MVVoltaBracket*>(pContextItem);
    if (nContextItemKind == 2) {
        const MVBar* bar = static_cast<MVCell*>(pContextItem)->bar;
        return bar ? pScore->GetVoltaBracket(bar) : nullptr;
    }
    return nullptr;
}

MVCommand* MVEditorView::CreateVoltaBracketCommand(unsigned number, bool flag, unsigned first, unsigned last)
{
    if (!pScore)
        return nullptr;
    MVBar* firstBar = pScore->GetBar(first);
    MVBar* lastBar = pScore->GetBar(last);
    if (!firstBar || !lastBar || first > last)
        return nullptr;
    const MVVoltaBracket* a = pScore->GetVoltaBracket(firstBar);
    const MVVoltaBracket* b = pScore->GetVoltaBracket(lastBar);
    // Nothing would change when one bracket already covers both ends with the same number and open
    // flag. Two different brackets at the ends still lead to a new one.
    if (a && a == b && a->passes == number && a->bOpen == flag)
        return nullptr;
    MVVoltaBracket* bracket = pScore->CreateVoltaBracket(number, flag);
    if (!bracket)
        return nullptr;
    LList<MVVoltaAttachment> attachments;
    pScore->GetSplitVoltaBracket(first, last, attachments);
    MVCommand* command = MVCreateVoltaBracketExecution(*pScore, bracket, firstBar, lastBar, attachments);
    // The bracket was created ahead of the command, so it has to be destroyed when no command
    // takes it.
    if (!command)
        pScore->DestroyVoltaBracket(bracket);
    return command;
}

void MVEditorView::CmAddVolta()
{
    MVCell* cell = GetContextCell();
    MVBar* bar = cell ? cell->bar : nullptr;
    if (!bar || !pScore)
        return;
    unsigned number = 1;
    if (bar->index > 0) {
        const MVBar* previous = pScore->GetBar(bar->index - 1);
        const MVVoltaBracket* bracket = previous ? pScore->GetVoltaBracket(previous) : nullptr;
        // Continues the count from the previous bar: its bracket decides first, then its own volta
        // number. A bracket with 1 gives 2, and a bar with neither gives 1, as the score's first
        // bar does.
        number = (bracket ? bracket->passes : (previous ? previous->voltaNumber : 0)) + 1;
    }
    DoCommand(CreateVoltaBracketCommand(number, false, bar->index, bar->index));
}

void MVEditorView::CmVoltaBraketEdit()
{
    MVVoltaBracket* bracket = GetContextVoltaBracket();
    if (!bracket || !pScore)
        return;
    MVVoltaBracketDialog dialog;
    dialog.number = bracket->passes;
    dialog.open = bracket->bOpen;
    if (!dialog.Open(pPresenter) || (dialog.number == bracket->passes && dialog.open == bracket->bOpen))
        return;
    DoCommand(new (std::nothrow) MVSetVoltaBracketDataCommand(*pScore, *bracket, dialog.number, dialog.open));
}

void MVEditorView::CmVoltaBracketDelete()
{
    MVVoltaBracket* bracket = GetContextVoltaBracket();
    // Both end bars are passed on by reference, so each must exist before it is dereferenced.
    if (!bracket || !pScore || !bracket->startBar || !bracket->endBar)
        return;
    DoCommand(new (std::nothrow) MVDeleteVoltaBracketCommand(*pScore, *bracket, *bracket->startBar, *bracket->endBar));
}

// --- Simile marks and measure numbers ------------------------------------------------

void MVEditorView::CmAddSimileMark(MVSimileMarkType type)
{
    MVCell* cell = GetContextCell();
    if (cell && pScore)
        DoCommand(MVAddSimileMarkExecution(*pScore, cell, type));
}

void MVEditorView::CmMeasureNumber(int commandId)
{
    if (!pScore)
        return;
    // The menu's ids 305 to 307 map to modes 0 to 2, so 306 gives mode 1. Other ids, and the mode
    // already in force, are ignored.
    const int mode = commandId - 305;
    if (mode < 0 || mode > 2 || mode == pScore->measureNumberMode)
        return;
    DoCommand(new (std::nothrow) MVSetMeasureNumberDisplayModeCommand(pScore, mode));
}

// --- Staves ---------------------------------------------------------------------

void MVEditorView::CmSplitStaff()
{
    MVCell* cell = GetContextCell();
    MVStave* stave = cell ? cell->stave : nullptr;
    if (!stave || !pScore || stave->staffType != MVStaffTypeStandard)
        return;
    MVSplitStaffDlg dialog;
    if (!dialog.Open(pPresenter))
        return;
    DoCommand(MVSplitStaffExecution(pScore, stave, dialog.splitNote));
}

void MVEditorView::CmStaffPlayback()
{
    MVCell* cell = GetContextCell();
    MVStave* stave = cell ? cell->stave : nullptr;
    if (!stave || !pScore)
        return;
    // Playback is stopped before the staff's playback flag is switched.
    pMainDialog->CmStop();
    DoCommand(new (std::nothrow) MVSetStaffPlaybackCommand(pScore, stave->index, !stave->bPlayback));
}

MVCommand* MVEditorView::CreateEmptyStaffCommand(unsigned first, unsigned count, bool hide)
{
    if (!pScore || count == 0 || first >= pScore->systemCount)
        return nullptr;
    // The end is held to the number of systems, also when the sum wraps round. With 10 systems,
    // first 8 and count 5 give 13, so the end becomes 10 and the command covers 2 systems.
    const unsigned end = first + count > pScore->systemCount || first + count < first ? pScore->systemCount : first + count;
    for (unsigned s = first; s < end; ++s) {
        const MVSystem* system = pScore->systems[s];
        if (!system)
            continue;
        for (uint32_t i = 0; i < system->perStaveCount && i < pScore->staveCount; ++i) {
            // Hiding needs a staff that is both visible and empty; showing needs only one that is
            // hidden. One match is enough, as the command is then built for the whole range.
            const bool changes = hide ? !system->hidden[i] && system->IsStaffEmpty(i) : system->hidden[i];
            if (changes)
                return new (std::nothrow) MVHideEmptyStaveCommand(pScore, first, end - first, hide, kMVIndexNone);
        }
    }
    return nullptr;
}

void MVEditorView::SetEmptyStaffRangeHide(unsigned first, unsigned count, bool hide)
{
    MVCommand* command = CreateEmptyStaffCommand(first, count, hide);
    if (!command)
        return;
    // Done only once a command exists, so a request that changes nothing leaves the selection
    // alone. It precedes the command so that nothing on a staff about to be hidden stays selected.
    Deselect(false);
    DoCommand(command);
    // DoCommand repaints only the boxes collected from the scene; after hiding, the whole view is
    // asked to repaint as well.
    if (hide)
        Update();
}

void MVEditorView::CmEmptyStaff(bool hide)
{
    MVCell* cell = GetContextCell();
    const MVSystem* system = cell && cell->bar ? cell->bar->system : nullptr;
    // A score's only staff is never hidden from here.
    if (!system || !pScore || pScore->staveCount < 2)
        return;
    SetEmptyStaffRangeHide(system->index, 1, hide);
}

// --- Selecting similar objects -------------------------------------------------------

void MVEditorView::CmSelectSimilar(bool extend)
{
    if (!pContextItem)
        return;
    // Each kind fixes the type the context item is cast to, so a new case must match what is
    // stored under that number. Kinds not listed select nothing.
    switch (nContextItemKind) {
    case 4:
        SelectAllCellText(*static_cast<MVCellText*>(pContextItem), extend);
        break;
    case 5:
        SelectAllLyrics(*static_cast<MVLyric*>(pContextItem), extend);
        break;
    case 6:
        SelectAllDynamics(*static_cast<MVDynamics*>(pContextItem), extend);
        break;
    case 7:
        SelectAllNotes(*static_cast<MVPitch*>(pContextItem), extend);
        break;
    case 12:
        SelectAllChords(*static_cast<MVChord*>(pContextItem), extend);
        break;
    default:
        break;
    }
}

void MVEditorView::CmSelectSimilarInVoice()
{
    MVPitch* pitch = GetContextPitch();
    MVBaseNote* note = pitch ? pitch->note : nullptr;
    const MVVoice* own = note ? note->GetVoice() : nullptr;
    if (!own || !pScore)
        return;
    const unsigned voice = own->index;
    // Taken from the context note and passed along for every cell, so rests and sounding notes are
    // asked for separately.
    const bool rest = note->IsRest();
    for (uint32_t b = 0; b < pScore->barCount; ++b)
        for (uint32_t s = 0; s < pScore->staveCount; ++s)
            if (MVCell* cell = pScore->GetCell(b, s))
                if (voice < MVCell::kVoiceCount)
                    SelectAllNotes(cell->voices[voice], rest);
}
