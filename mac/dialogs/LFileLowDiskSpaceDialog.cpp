/*
 * Asks what to do after a save ran out of disk space and turns the answer into a code for the
 * caller. Open loops over the virtual ShowDialogMenu, which picks the row table; ShowTable then
 * runs the menu or the installed chooser and rejects ids outside that table. Emptying the bin and
 * deleting files happen here, while retrying or relocating the save is left to the caller.
 */
#include "mac/dialogs/LFileLowDiskSpaceDialog.h"

#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "library/widgets/LDialogMenu.h"
#include "mac/windows/LMacWindow.h"
#include "mac/dialogs/LProgressDialog.h"
#include "platform/windows/PView.h"

namespace {

// The row with id -1 is both the Cancel entry and the end mark that LLowDiskHasRow stops at, so it
// has to stay last.
const LDialogMenuItem kLLowDiskRows[] = {
    {LFileLowDiskSpaceDialog::kEmptyRecycleBin, "Empty recycle bin and try again",
     "Free up some space by emptying the recycle bin and try again"},
    {LFileLowDiskSpaceDialog::kDeleteTemporaryFiles, "Delete temporary files and try again",
     "Free up some space by deleting temporary files and try again"},
    {LFileLowDiskSpaceDialog::kChooseLocation, "Choose a different location",
     "Choose another disk, such as a USB drive with sufficient free space"},
    {LFileLowDiskSpaceDialog::kExplore, "Explore your hard drive",
     "Open the file manager to manually delete files and make more space"},
    {LFileLowDiskSpaceDialog::kTryAgain, "Try again", "Free up some space manually and try again"},
    {-1, "Cancel", "Close this dialog and do not save"},
};

// Picked by index, leaving out row 2 (another location): inserting or moving a row above means
// changing these indices too.
const LDialogMenuItem kLLowDiskNoRelocateRows[] = {
    kLLowDiskRows[0], kLLowDiskRows[1], kLLowDiskRows[3], kLLowDiskRows[4], kLLowDiskRows[5],
};

// Shared by all dialogs of the process; while it is set, ShowTable opens no menu.
LFileLowDiskSpaceDialog::Chooser gLLowDiskChooser = nullptr;
void* gLLowDiskChooserContext = nullptr;

bool LLowDiskHasRow(const LDialogMenuItem* rows, int id)
{
    for (const LDialogMenuItem* row = rows; row->id > 0; ++row)
        if (row->id == id)
            return true;
    return false;
}

// The choice dialog with a background of its own: the window under it
// would show through otherwise.
class LLowDiskMenu : public LDialogMenu {
public:
    using LDialogMenu::LDialogMenu;
    void InitDialog() override
    {
        LDialogMenu::InitDialog();
        if (PView* root = GetRootView())
            root->SetOpaque(true);
    }
};

} // namespace

// Heading and text are kept as pointers, so the caller's strings must outlive the dialog.
LFileLowDiskSpaceDialog::LFileLowDiskSpaceDialog(PView* parent, const char* path, const char* heading,
                                                 const char* text)
    : m_parent(parent), m_heading(heading ? heading : "Save Failed"),
      m_text(text ? text : "Save failed due to insufficient free space.")
{
    LMacCopyLimited(m_path, sizeof m_path, path);
}

void LFileLowDiskSpaceDialog::SetChooser(Chooser chooser, void* context)
{
    gLLowDiskChooser = chooser;
    gLLowDiskChooserContext = context;
}

// An answer of 301 with the table that lacks that row gives -1, which Open turns into 0.
int LFileLowDiskSpaceDialog::ShowTable(const LDialogMenuItem* rows)
{
    int id;
    if (gLLowDiskChooser) {
        id = gLLowDiskChooser(rows, gLLowDiskChooserContext);
    } else {
        LLowDiskMenu menu(m_parent, "Low Disk Space", m_heading, m_text, rows, kTryAgain, false);
        id = menu.Run();
    }
    // Only a row of the table can be chosen.
    return LLowDiskHasRow(rows, id) ? id : -1;
}

int LFileLowDiskSpaceDialog::ShowDialogMenu()
{
    return ShowTable(kLLowDiskRows);
}

int LFileLowDiskSpaceNoRelocateDialog::ShowDialogMenu()
{
    return ShowTable(kLLowDiskNoRelocateRows);
}

int LFileLowDiskSpaceDialog::Open()
{
    // Exploring shows the menu again; the loop stands for that.
    for (;;) {
        const int id = ShowDialogMenu();
        switch (id) {
        case kEmptyRecycleBin:
            // The outcome is not looked at here: the caller's next attempt shows whether there is
            // room now.
            LFile::RecycleBinEmpty(m_parent);
            return 1;
        case kTryAgain:
            return 1;
        case kChooseLocation:
            return 3;
        case kExplore: {
            char folder[260];
            if (LFile::_GetBaseFolderFromPath(folder, m_path))
                LOpenFolder(folder);
            continue;
        }
        case kDeleteTemporaryFiles: {
            // Only the program's own temporary folder: the shared one holds
            // other programs' files.
            char temp[260];
            // Its window opens here and is closed by the destructor on return, before the caller
            // tries again.
            LProcessDialogRunInterface progress("Deleting Temporary Files", m_parent);
            if (LFile::GetTempFolder(temp))
                LFile::DeleteFolderContents(progress, temp, kLFileTemporaryFilesAge);
            // Also reached without a temporary folder, so 2 does not prove that room was gained.
            return 2;
        }
        default:
            return 0;
        }
    }
}

int LFileLowDiskSpaceDialogOpen(PView* parent, const char* path, const char* heading, const char* text)
{
    LFileLowDiskSpaceDialog dialog(parent, path, heading, text);
    return dialog.Open();
}

int LFileLowDiskSpaceNoRelocateDialogOpen(PView* parent, const char* path, const char* heading, const char* text)
{
    LFileLowDiskSpaceNoRelocateDialog dialog(parent, path, heading, text);
    return dialog.Open();
}
