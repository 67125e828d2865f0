// Export by file type and PDF export. (Being written.)

#include "app/mainwindow/MainDialog.h"

void MainDialog::CmExport() {}
void MainDialog::CmExportPDF() {}
void MainDialog::CmExportMenu() {}
int MainDialog::Export(const char* path)
{
    (void)path;
    return int(0x80010001u);
}
int MainDialog::ExportPDF(PView* parent, const char* path, MVEditorView& view, bool scorePage)
{
    (void)parent;
    (void)path;
    (void)view;
    (void)scorePage;
    return int(0x80000000u);
}
int MainDialog::ReportSuccessForExport(const char* path, const char* message, bool flag)
{
    (void)path;
    (void)message;
    (void)flag;
    return 0;
}
void MainDialog::AppendFilter(LStringLongTemplate<char>& out, const char* list)
{
    (void)out;
    (void)list;
}
void MainDialog::GetAllOutputFilter(LStringLongTemplate<char>& out) { (void)out; }
