// The main window's command switch, its keys and the tool commands.

#include <cstring>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/tools/MVOperation.h"
#include "library/core/LProgram.h"
#include "mac/LKeyHandler.h"

namespace {

bool IsToolWithoutCase(int tool)
{
    switch (tool) {
    case 2:
    case 9:
    case 28:
    case 33:
    case 36:
    case 57:
    case 65:
    case 81:
    case 92:
    case 107:
    case 113:
    case 114:
    case 115:
    case 116:
    case 117:
    case 122:
        return true;
    default:
        return false;
    }
}

} // namespace

void MainDialog::Command(int id, int extra)
{
    if (id == 1133) {
        if (pFocusedScoreWindow && pFocusedView && pFocusedView->GetView())
            _SetFocus(pFocusedView->GetView());
        return;
    }
    // A transient message goes with every command.
    if (bInfoBarShown) {
        infoBar.Hide();
        bInfoBarShown = false;
    }
    switch (id) {
    case 1000:
    case 2091:
        CmNew(true, MVStaffTypeStandard, nullptr);
        return;
    case 1001:
        CmNew(false, MVStaffTypeStandard, nullptr);
        return;
    case 1151:
        CmNew(false, MVStaffTypeTablature, nullptr);
        return;
    case 1155:
        CmNew(false, MVStaffTypePercussion, nullptr);
        return;
    case 2171:
        CmNew(false, MVStaffTypeNumbered, nullptr);
        return;
    case 1156: {
        LSizedArray<MVClefType> clefs;
        if (!clefs.SetArrayCapacity(2))
            return;
        clefs.SetSize(2);
        clefs[0] = MVClefTreble;
        clefs[1] = MVClefBass;
        CmNew(false, MVStaffTypeStandard, &clefs);
        return;
    }
    case 1002:
    case 2175:
        CmOpen();
        return;
    case 1003:
        CmClose();
        return;
    case 1004:
        CmSave();
        return;
    case 1005:
        CmSaveAs(false);
        return;
    case 2172:
        CmSaveScore();
        return;
    case 1102:
        CmExportPDF();
        return;
    case 1106:
        CmExport();
        return;
    case 1107:
        CmExportMenu();
        return;
    case 2012:
        if (szLastExportedFile[0])
            LOpenFolder(szLastExportedFile);
        szLastExportedFile[0] = 0;
        return;
    case 1011:
        CmPaste();
        return;
    case 1012:
        CmUndo();
        return;
    case 1013:
        CmRedo();
        return;
    case 1017:
        CmDelete();
        return;
    case 1043:
        CmTabSelect();
        return;
    case 1044:
        CmTabClose();
        return;
    case 1119:
        CmTabCloseCurrent();
        return;
    case 1120:
        CmTabNext();
        return;
    case 1121:
        CmTabPrevious();
        return;
    case 1049:
        return;
    case 4003:
        SetTool(kMVToolSelection, 0);
        return;
    case 4005:
        SetTool(static_cast<MVToolID>(5), 0);
        return;
    case 4006:
        SetTool(static_cast<MVToolID>(6), 0);
        return;
    case 1073:
    case 2026:
    case 2029:
        SetTool(static_cast<MVToolID>(nGroupTools[1]), 0);
        return;
    case 1074:
        SetTool(static_cast<MVToolID>(nGroupTools[2]), 0);
        return;
    default:
        break;
    }
    if (id >= kMainDialogToolCommandBase && id <= kMainDialogToolCommandBase + 127 &&
        !IsToolWithoutCase(id - kMainDialogToolCommandBase)) {
        SetTool(static_cast<MVToolID>(id - kMainDialogToolCommandBase), 0);
        return;
    }
    LMainWindow::Command(id, extra);
}

void MainDialog::CmUndo()
{
    if (pFocusedView)
        pFocusedView->Undo();
}

void MainDialog::CmRedo()
{
    if (pFocusedView)
        pFocusedView->Redo();
}

void MainDialog::CmDelete()
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore) {
        ShowDialogOpenScore("Delete");
        return;
    }
    const bool any = view->nSelectionCount != 0 || (view->nBarSelectionStart != -1 && view->CanCopy());
    if (any && !view->IsEndBarlineSelected())
        view->DeleteSelected();
    else
        ShowEditButtonInfo(1017);
}

bool MainDialog::EvKeyDown(LKey key)
{
    if (pFocusedView) {
        if (pFocusedView->pRadialMenu && pFocusedView->RadialMenuKeyDown(key))
            return true;
        if (pFocusedView->EvKeyDown(key))
            return true;
    }
    return LKeyHandler::MapKeyToCommand(*this, key, keyMap, 88);
}

bool MainDialog::EvChar(const char* text) { return pFocusedView && pFocusedView->EvChar(text); }

bool MainDialog::IMEControlHasFocus()
{
    return pFocusedView && pFocusedView->pOperation && pFocusedView->pOperation->IsCapturingKeys();
}

void MainDialog::EvIMEChanged(const LKeyIMEEventData& data)
{
    if (pFocusedView && pFocusedView->pOperation)
        pFocusedView->CheckOperation(pFocusedView->pOperation->IMEChanged(data));
}
