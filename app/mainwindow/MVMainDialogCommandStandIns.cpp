// The commands whose handlers join the main window later. Each row names
// the handler it stands for; a call is recorded with its id in the stand-in
// log (MVMainDialogStandIns.h) and does nothing else. A handler that gets
// built moves its row to MVMainDialogDispatch.cpp.

#include <cstdio>

#include "app/mainwindow/MVMainDialogDispatch.h"
#include "app/mainwindow/MVMainDialogStandIns.h"

void MVCommandStandIn(const char* handler, int id)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s %d", handler ? handler : "", id);
    MVStandInLog::Add(line);
}

namespace mvstandins {
namespace {

// In id order.
const MVMainDialogCommandRow kRows[] = {
    {1353, 1353, "CmSaveToDropBox", 0, nullptr},
    {1354, 1354, "CmDownloadFromDropBox", 0, nullptr},
    {1355, 1355, "CmSaveToGoogleDrive", 0, nullptr},
    {1356, 1356, "CmDownloadFromGoogleDrive", 0, nullptr},
};

} // namespace
} // namespace mvstandins

const MVMainDialogCommandRow* MVMainDialogStandInRows(int& count)
{
    count = int(sizeof mvstandins::kRows / sizeof mvstandins::kRows[0]);
    return mvstandins::kRows;
}

