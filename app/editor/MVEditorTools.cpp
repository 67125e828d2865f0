// Tool selection: the tool id becomes a fresh operation, with the view's
// own copies of the chord and tempo-change records kept for restarting
// the tool later (after panning).

#include <new>

#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "app/editor/MVToolOperations.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "app/tools/MVOperation.h"
#include "mac/drawing/LGuiCursor.h"

namespace {

bool MVIsShortNoteTool(MVToolID tool) { return tool == 16 || tool == 18 || tool == 20 || tool == 22; }

} // namespace

// The meaning of extra depends on the tool: a chord record, a tempo-change record, or a value
// passed straight on to MVCreateOperationForTool. The old operation is cancelled before the tool
// id changes.
void MVEditorView::SetTool(MVToolID tool, long extra)
{
    CancelOperation();
    nToolID = tool;
    // The flag is only ever set here; choosing another tool does not clear it.
    if (MVIsShortNoteTool(tool))
        bShortNoteToolUsed = true;
    // The selection tool has no operation and returns before Deselect, so choosing it does not
    // clear the selection here.
    if (tool == kMVToolSelection) {
        CancelOperation();
        LGuiCursor::SetCursorTypeArrow();
        return;
    }
    if (tool == kMVToolChord) {
        const auto* given = reinterpret_cast<const MVChordInfo*>(extra);
        // When a tool is restarted, extra can be the view's own record. Replacing it then would
        // delete the object that extra still points to when the operation is created below.
        if (given && given != pChordToolInfo) {
            // The old copy stays when no new one can be made.
            if (auto* copy = new (std::nothrow) MVChordInfo(*given)) {
                delete pChordToolInfo;
                pChordToolInfo = copy;
            }
        }
    } else if (tool >= kMVToolTempoFirst && tool <= kMVToolTempoLast) {
        const auto* given = reinterpret_cast<const MVDynamicTempoProp*>(extra);
        // Null drops the kept tempo record, whereas a null chord record leaves the last chord in
        // place.
        if (!given) {
            delete pTempoToolProp;
            pTempoToolProp = nullptr;
        } else if (given != pTempoToolProp) {
            if (auto* copy = new (std::nothrow) MVDynamicTempoProp(*given)) {
                delete pTempoToolProp;
                pTempoToolProp = copy;
            }
        }
    }
    Deselect(false);
    MVOperation* operation = MVCreateOperationForTool(nToolID, extra, pPresenter);
    if (!operation) {
        // No tool id stays without its operation, in any view. The main
        // window's tool is the focused view's: only that one tells it.
        nToolID = kMVToolSelection;
        LGuiCursor::SetCursorTypeArrow();
        if (pMainDialog && (pMainDialog->GetFocusedView() == this || !pMainDialog->GetFocusedView()))
            pMainDialog->SetTool(kMVToolSelection, 0);
        return;
    }
    // The view holds the operation before Init and Start run, so code they call back into already
    // finds it there.
    pOperation = operation;
    operation->Init(this);
    // The preview lives until the method returns and so spans both Start and CheckOperation.
    MVScorePreview preview(pScore);
    CheckOperation(operation->Start());
}

void MVEditorView::SavePendingAutoSave()
{
    if (bAutoSavePending) {
        // Cleared before saving, so a further call during or after Save finds nothing pending.
        bAutoSavePending = false;
        Save(szAutoSavePath, false, true);
    }
}

bool MVEditorView::AskKeyChangeAdjustment(int oldKey, int newKey, bool enableSingleStaff, bool& singleStaff,
                                          bool& changeNotation, int& semitones)
{
    MVTransposeKeyDialog dialog;
    dialog.oldKey = oldKey;
    dialog.newKey = newKey;
    dialog.enableSingleStaff = enableSingleStaff;
    dialog.singleStaff = singleStaff;
    dialog.changeNotation = changeNotation;
    dialog.semitones = semitones;
    const bool confirmed = dialog.Open(pPresenter);
    // The three choices are written back even when the dialog is cancelled, so callers must check
    // the result before using them.
    singleStaff = dialog.singleStaff;
    changeNotation = dialog.changeNotation;
    semitones = dialog.semitones;
    return confirmed;
}

bool MVEditorView::AskNewCellText(const MVCellText& source, LStringLongTemplate<char>& text, LFontAttributes& font,
                                  LGuiColor& colour)
{
    MVCellTextDialog dialog;
    // The cast gives null when the root node is not pickable, and the dialog then gets no node.
    dialog.node = pRootNode ? dynamic_cast<MVPickable*>(pRootNode) : nullptr;
    dialog.score = pScore;
    dialog.source = &source;
    dialog.view = this;
    // On cancel the caller's text, font and colour keep their values, unlike the choices in
    // AskKeyChangeAdjustment.
    if (!dialog.Open(pPresenter))
        return false;
    text = dialog.text;
    font = dialog.font;
    colour = dialog.colour;
    return true;
}
