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

constexpr unsigned V = kMVCommandNeedsView;

// In id order.
const MVMainDialogCommandRow kRows[] = {
    {1041, 1041, "CmPlay", 0, nullptr},
    {1101, 1101, "CmPlayStop", 0, nullptr},
    {1103, 1103, "CmPlayMenu", 0, nullptr},
    {1104, 1104, "CmPlayRepetition", 0, nullptr},
    {1108, 1108, "CmPlayPitchOption", 0, nullptr},
    // The mute flags join the view with playback; then CmStop follows.
    {1126, 1129, "MuteVoice", V, nullptr},
    {1210, 1210, "CmPlaybackTempoScaleMenu", 0, nullptr},
    {1353, 1353, "CmSaveToDropBox", 0, nullptr},
    {1354, 1354, "CmDownloadFromDropBox", 0, nullptr},
    {1355, 1355, "CmSaveToGoogleDrive", 0, nullptr},
    {1356, 1356, "CmDownloadFromGoogleDrive", 0, nullptr},
    {1357, 1357, "CmSendToEmail", 0, nullptr},
    {2047, 2047, "CmMidiPerformanceModeToggleMenu", 0, nullptr},
    {5001, 5001, "CmMusicTranscriber", 0, nullptr},
};

// A decoder stand-in takes the ids of its ranges and records them.
bool Decode(const char* handler, int id, int first, int last, int first2 = 0, int last2 = -1)
{
    if ((id < first || id > last) && (id < first2 || id > last2))
        return false;
    MVCommandStandIn(handler, id);
    return true;
}

} // namespace
} // namespace mvstandins

const MVMainDialogCommandRow* MVMainDialogStandInRows(int& count)
{
    count = int(sizeof mvstandins::kRows / sizeof mvstandins::kRows[0]);
    return mvstandins::kRows;
}

bool MVStandInTempoScaleCommand(MainDialog&, int id)
{
    return mvstandins::Decode("TempoScaleCommand", id, 1261, 1272);
}

