#include "app/mainwindow/MainDialog.h"

#include <cstdio>
#include <cstring>
#include <sys/statvfs.h>

#include "app/editor/MVEditorView.h"
#include "library/core/LFile.h"
#include "mac/LAlert.h"

void MainDialog::UpdateControlsFromScore(MVEditorView* view)
{
    if (!view || view != pFocusedView)
        return;
    nTempoControlValue = view->nTempoControlValue;
    bKeySingleStaffOnlyChecked = view->bKeySingleStaffOnly;
}

void MainDialog::UpdateScoreWindow()
{
    if (pFocusedView)
        pFocusedView->Update();
}

void MainDialog::SetTool(MVToolID tool, long extra)
{
    nToolID = tool;
    if (pFocusedView)
        pFocusedView->SetTool(tool, extra);
}

void MainDialog::SetNoteTool(MVNoteType type, bool rest)
{
    // The entry tools run from 10 (whole note) in pairs, the rest after
    // the note.
    if (type < MVNoteTypeWhole || type > MVNoteTypeSixtyFourth)
        return;
    SetTool(static_cast<MVToolID>(10 + 2 * type + (rest ? 1 : 0)), 0);
}

// No MIDI device is opened from this window yet.
void MainDialog::UpdateMidiStatus()
{
    std::snprintf(szStatusText1, sizeof szStatusText1, "%s", "No MIDI Device Selected");
}

// Nothing plays in this window yet: there is nothing to stop.
void MainDialog::CmStop() {}

// No sound device is driven from here yet.
void MainDialog::PlayPitch(const MVPitch& pitch) { (void)pitch; }

void MainDialog::ShowInfoBar(const char* text, const char* button, int command)
{
    std::strncpy(szInfoBarText, text ? text : "", sizeof szInfoBarText - 1);
    std::strncpy(szInfoBarButton, button ? button : "", sizeof szInfoBarButton - 1);
    nInfoBarCommand = command;
    bInfoBarShown = true;
}

int MainDialog::CheckDiskSpaceEnough(PView* parent, const char* path, unsigned long size, char* newPath)
{
    (void)parent;
    (void)newPath;
    if (!path || !*path)
        return 0;
    char folder[4096];
    std::strncpy(folder, path, sizeof folder - 1);
    folder[sizeof folder - 1] = 0;
    char* slash = std::strrchr(folder, '/');
    if (!slash)
        std::strcpy(folder, ".");
    else if (slash == folder)
        folder[1] = 0;
    else
        *slash = 0;
    struct statvfs info;
    // A folder whose free space cannot be read is left to the write to
    // judge.
    if (statvfs(folder, &info) != 0)
        return 1;
    const unsigned long long space = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    // No dialog asks the user for another place yet: too little room ends
    // the save.
    return space >= size ? 1 : 0;
}

bool MainDialog::TestFileOverwritable(PView* parent, const char* path)
{
    (void)parent;
    // Without the question to the user an existing file is never replaced.
    return path && *path && !LFile::TestFileExists(path);
}

void MainDialog::ShowDialogOpenScore(const char* tool)
{
    char caption[260];
    char text[520];
    std::snprintf(caption, sizeof caption, "%s Disabled", tool ? tool : "");
    std::snprintf(text, sizeof text, "Open an existing project or add a new score to start using the %s tool.",
                  tool ? tool : "");
    LAlert alert(pView, text, caption);
    alert.Run();
}

void MainDialog::ShowEditButtonInfo(int command)
{
    const char* verb = nullptr;
    switch (command) {
    case 1009:
        verb = "cut";
        break;
    case 1010:
        verb = "copy";
        break;
    case 1011:
        verb = "paste";
        break;
    default:
        return;
    }
    std::snprintf(szEditButtonTip, sizeof szEditButtonTip, "There is nothing to %s.", verb);
}
