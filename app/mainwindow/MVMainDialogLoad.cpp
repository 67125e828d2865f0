// Document loading by type. (Being written.)

#include "app/mainwindow/MainDialog.h"

void MainDialog::Load(const char* path) { (void)path; }
void MainDialog::LoadDuveziz(const char* path) { (void)path; }
bool MainDialog::LoadMidi(const char* path, bool addToRecent)
{
    (void)path;
    (void)addToRecent;
    return false;
}
void MainDialog::LoadMusicXML(const char* path, bool document)
{
    (void)path;
    (void)document;
}
bool MainDialog::LoadAlreadyLoaded(const char* path, bool askReload)
{
    (void)path;
    (void)askReload;
    return false;
}
