// Tool selection of the main window: the families of tools with their
// ribbon items and images, and the single way a tool becomes current.

#include "app/mainwindow/MVMainDialogTools.h"

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"

namespace {

struct MVToolFamily {
    int index; // into MainDialog::nGroupTools
    int item;  // the ribbon item that shows the family
};

// -1 in index: the tool is of no family.
MVToolFamily MVFamilyOfTool(MVToolID tool)
{
    const unsigned t = tool;
    if (t >= 10 && t <= 22 && t % 2 == 0)
        return {1, 1073};
    if (t == 0 || (t >= 11 && t <= 23 && t % 2 == 1))
        return {2, 1074};
    if ((t >= 37 && t <= 44) || t == 50 || t == 51)
        return {3, 1077};
    if (t >= 45 && t <= 49)
        return {4, 1079};
    if (t >= 118 && t <= 121)
        return {5, 1180};
    if (t >= 123 && t <= 127)
        return {6, 1190};
    if (t == 1 || t == 24 || t == 25)
        return {7, 1131};
    if (t >= 52 && t <= 56)
        return {8, 1137};
    return {-1, 0};
}

} // namespace

int GetToolBarIDFromTool(MVToolID tool)
{
    const unsigned t = tool;
    const MVToolFamily family = MVFamilyOfTool(tool);
    if (family.index >= 0)
        return family.item;
    if (t == 4 || t == 7 || t == 8)
        return 4004;
    if ((t >= 58 && t <= 64) || (t >= 66 && t <= 80) || (t >= 82 && t <= 91))
        return 1123;
    if (t >= 93 && t <= 106)
        return 1134;
    if (t == 114 || (t >= 129 && t <= 131) || (t >= 133 && t <= 144) || (t >= 146 && t <= 164))
        return 0;
    return kMainDialogToolCommandBase + int(t);
}

int GetResourceFromToolId(MVToolID tool)
{
    const unsigned t = tool;
    static const int kDynamics[] = {444, 443, 428, 442, 429, 441, 430, 440}; // 37-44
    if (t == 0)
        return 426;
    if (t == 1 || t == 24)
        return 438;
    if (t == 25)
        return 439;
    if (t >= 10 && t <= 22 && t % 2 == 0)
        return 412 + int(t - 10) / 2;
    if (t >= 11 && t <= 23 && t % 2 == 1)
        return 419 + int(t - 11) / 2;
    if (t >= 37 && t <= 44)
        return kDynamics[t - 37];
    if (t >= 45 && t <= 51)
        return 431 + int(t - 45);
    if (t >= 52 && t <= 56)
        return 446 + int(t - 52);
    if (t >= 118 && t <= 121)
        return 452 + int(t - 118);
    if (t >= 123 && t <= 127)
        return 456 + int(t - 123);
    return 414;
}

int GetGuitarNoteResourceFromToolId(MVToolID tool)
{
    const unsigned t = tool;
    return t >= 10 && t <= 22 && t % 2 == 0 ? 466 + int(t - 10) / 2 : 468;
}

int GetDrumNoteResourceFromToolId(MVToolID tool)
{
    const unsigned t = tool;
    return t >= 10 && t <= 22 && t % 2 == 0 ? 475 + int(t - 10) / 2 : 477;
}

void MainDialog::SetDefaultNotation(MVToolID tool)
{
    const MVToolFamily family = MVFamilyOfTool(tool);
    if (family.index < 0)
        return;
    nGroupTools[family.index] = int(tool);
    SetToolBarItemImage(family.item, GetResourceFromToolId(tool));
    if (family.item == 1073) {
        SetToolBarItemImage(2026, GetGuitarNoteResourceFromToolId(tool));
        SetToolBarItemImage(2029, GetDrumNoteResourceFromToolId(tool));
    }
}

bool MainDialog::IsNoteToolbarItemCheck(int item, bool check)
{
    if (item != 1073 && item != 2026 && item != 2029)
        return false;
    for (int id : {1073, 2026, 2029})
        SetToolBarItemCheck(id, check);
    return true;
}

void MainDialog::SetTool(MVToolID tool, long extra)
{
    SetDefaultNotation(tool);
    // No guidance line is kept across tool changes yet.
    if (bInfoBarShown) {
        infoBar.Hide();
        bInfoBarShown = false;
    }
    // The focused score window's view stands for the window. Without one
    // the choice is only recorded: a view that falls back to the selection
    // tool tells the window so.
    if (!pFocusedView) {
        nToolID = tool;
        return;
    }
    if (tool == 35) {
        if (!pFocusedView->pScore || pFocusedView->pScore->CountNotes(1) == 0) {
            ShowInfoBar("Please add notes to your score to use the lyrics tool. Lyrics are attached to notes.", nullptr,
                        -1);
            SetToolBarItemCheck(4035, false);
            return;
        }
        if (LUserSettingGet<int>("Settings", "Runs", 0) <= 4)
            ShowInfoBar("Click beneath a note to start lyrics mode, then use spacebar or hyphen to advance to the next "
                        "note.",
                        "More Info", 2055);
    }
    if (nCheckedToolBarItem > 0 && !IsNoteToolbarItemCheck(nCheckedToolBarItem, false))
        SetToolBarItemCheck(nCheckedToolBarItem, false);
    const int item = GetToolBarIDFromTool(tool);
    if (item > 0 && !IsNoteToolbarItemCheck(item, true))
        SetToolBarItemCheck(item, true);
    nCheckedToolBarItem = item;
    nToolID = tool;
    pFocusedView->SetTool(tool, extra);
}
