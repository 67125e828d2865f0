/*
 * Copies to the pasteboard, then picks one deletion: selected objects come first, even when bars
 * are also given, then whole bars, then the cells of one stave. The score is only read here; each
 * change goes through the view, as a command or as DeleteSelected.
 */
#include "app/editor/MVClipboardCut.h"

#include "app/commands/MVBarExchangeCommands.h"
#include "app/commands/MVCommand.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"

bool MVClipboardCut(PPasteboard* pasteboard, MVScore& score, const MVClipboardBarSelection& bars,
                    LList<MVListableNodeLink>& selection, MVClipboardCutView& view)
{
    if (!bars.HasBars() && selection.IsEmpty())
        return false;
    bool put = false;
    // A cut deletes what it was given even when the copy had nothing to
    // put (a lone slur, an accidental): the user asked for it to go.
    MVClipboardCopy(pasteboard, score, bars, selection, put);
    if (!selection.IsEmpty()) {
        view.DeleteSelected();
        return true;
    }
    // A negative firstBar turns into a huge unsigned value, so the range check below rejects it
    // too.
    const uint32_t first = static_cast<uint32_t>(bars.firstBar);
    if (first >= score.barCount)
        return false;
    // Cuts the count to the bars left: from bar 8 of 10, a count of 5 becomes 2. Subtracting
    // cannot wrap, as first is below barCount, while first + count could.
    const uint32_t count = bars.barCount < score.barCount - first ? bars.barCount : score.barCount - first;
    if (bars.stave < 0 || score.staveCount == 1) {
        view.Deselect();
        // Swapping the range for an empty list removes the bars.
        LVector<MVBar*> none;
        MVCommand* command = MVSwapBarsExecution(&score, first, count, none);
        if (!command)
            return false;
        view.DoCommand(command);
        return true;
    }
    MVStave* stave = static_cast<uint32_t>(bars.stave) < score.staveCount ? score.staves[bars.stave] : nullptr;
    if (!stave)
        return false;
    if (stave->linkedStaves.IsEmpty()) {
        MVCommand* command = MVDeleteCellsExecution(&score, first, count, stave->index);
        if (!command)
            return false;
        view.DoCommand(command);
        return true;
    }
    // The group makes the clearing of all linked staves a single undo step.
    MVCommandStack& stack = view.GetCommandStack();
    stack.StartGroup("Clear Cell");
    view.DoCommand(MVDeleteCellsExecution(&score, first, count, stave->index));
    for (const MVStave* linked : stave->linkedStaves)
        if (linked)
            view.DoCommand(MVDeleteCellsExecution(&score, first, count, linked->index));
    stack.EndGroup();
    return true;
}
