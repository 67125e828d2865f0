// New, open, save and close. (Being written.)

#include "app/mainwindow/MainDialog.h"

#include "library/core/LFile.h"

void MainDialog::CmNew(bool wizard, MVStaffType type, const LSizedArray<MVClefType>* clefs)
{
    (void)wizard;
    (void)type;
    (void)clefs;
}
bool MainDialog::CmOpen() { return false; }
bool MainDialog::CmSave() { return false; }
bool MainDialog::CmSaveAs(bool nativeOnly)
{
    (void)nativeOnly;
    return false;
}
void MainDialog::CmSaveScore() {}
bool MainDialog::Save(MVScoreWindow* window)
{
    (void)window;
    return false;
}
bool MainDialog::SaveAs(MVScoreWindow* window, const char* path)
{
    (void)window;
    (void)path;
    return false;
}
void MainDialog::CmClose() {}
bool MainDialog::CmCancel() { return true; }
bool MainDialog::TestFileOverwritable(PView* parent, const char* path)
{
    (void)parent;
    return path && *path && !LFile::TestFileExists(path);
}
