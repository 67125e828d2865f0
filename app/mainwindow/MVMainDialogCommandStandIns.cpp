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
    {1006, 1006, "CmExportImage", 0, nullptr},
    {1007, 1007, "ExportAudio(midi)", 0, nullptr},
    {1008, 1008, "CmPrint", 0, nullptr},
    {1041, 1041, "CmPlay", 0, nullptr},
    {1052, 1052, "CmImportMidi", 0, nullptr},
    {1101, 1101, "CmPlayStop", 0, nullptr},
    {1103, 1103, "CmPlayMenu", 0, nullptr},
    {1104, 1104, "CmPlayRepetition", 0, nullptr},
    {1105, 1105, "ExportAudio(audio)", 0, nullptr},
    {1108, 1108, "CmPlayPitchOption", 0, nullptr},
    {1122, 1122, "CmVoiceMenu", 0, nullptr},
    {1123, 1123, "CmSignatureMenu", 0, nullptr},
    {1125, 1125, "CmAudioOptions", 0, nullptr},
    // The mute flags join the view with playback; then CmStop follows.
    {1126, 1129, "MuteVoice", V, nullptr},
    {1134, 1134, "CmBarLineRepeatMenu", 0, nullptr},
    {1139, 1139, "CmEditTempo", 0, nullptr},
    {1150, 1150, "CmNewDropdownMenu", 0, nullptr},
    {1202, 1202, "CmPlaybackTempo", 0, nullptr},
    {1210, 1210, "CmPlaybackTempoScaleMenu", 0, nullptr},
    {1220, 1220, "CmPlaybackTempoMenu", 0, nullptr},
    {1330, 1330, "CmPrintPreview", 0, nullptr},
    {1340, 1340, "CmAddMeasureMenu", 0, nullptr},
    {1351, 1351, "CmAutoLayoutMenu", 0, nullptr},
    {1352, 1352, "CmCloudDropdownMenu", 0, nullptr},
    {1353, 1353, "CmSaveToDropBox", 0, nullptr},
    {1354, 1354, "CmDownloadFromDropBox", 0, nullptr},
    {1355, 1355, "CmSaveToGoogleDrive", 0, nullptr},
    {1356, 1356, "CmDownloadFromGoogleDrive", 0, nullptr},
    {1357, 1357, "CmSendToEmail", 0, nullptr},
    {1360, 1360, "CmPrintMenu", 0, nullptr},
    {1384, 1384, "CmShowAutoFormatList", 0, nullptr},
    {1386, 1386, "CmBarlineMenu", 0, nullptr},
    {2020, 2020, "CmGuitarTab", 0, nullptr},
    {2021, 2021, "CmNewTablatureDropdownMenu", 0, nullptr},
    {2022, 2022, "CmNewVoiceAndGuitarScore", 0, nullptr},
    {2023, 2023, "CmNewChord", 0, nullptr},
    {2024, 2024, "CmShowFretboard", 0, nullptr},
    {2025, 2025, "CmChordDisplayMenu", 0, nullptr},
    {2027, 2027, "CmDrumTab", 0, nullptr},
    {2028, 2028, "CmDrumkitMapEdit", 0, nullptr},
    {2039, 2039, "CmDrumInstrumentsDropdownMenu", 0, nullptr},
    {2044, 2044, "CmAudioOptions", 0, nullptr},
    {2046, 2046, "CmMetronomeVolumePopup(true)", 0, nullptr},
    {2047, 2047, "CmMidiPerformanceModeToggleMenu", 0, nullptr},
    {2048, 2048, "CmAudioOptions", 0, nullptr},
    {2049, 2049, "CmMetronomeVolumePopup(false)", 0, nullptr},
    {2056, 2056, "CmDrumkitMapDropdownMenu", 0, nullptr},
    {2057, 2057, "CmDrumkitMapEdit", 0, nullptr},
    {2066, 2066, "CmDrumsNoteheadMenu", 0, nullptr},
    {2073, 2073, "CmHelptab", 0, nullptr},
    {2077, 2077, "CmKeyboardMenu", 0, nullptr},
    {2081, 2081, "CmEditSelectedTuning", 0, nullptr},
    {2088, 2088, "CmPitchColor", 0, nullptr},
    {2095, 2095, "CmMoreSymbolsMenu", 0, nullptr},
    {2166, 2166, "CmBlankDrumMenu", 0, nullptr},
    {2167, 2167, "CmBlankSnareDrum", 0, nullptr},
    {2173, 2173, "CmSaveExportMenu", 0, nullptr},
    {2176, 2176, "CmOpenRecentMenu", 0, nullptr},
    {2177, 2177, "CmVoiceColor", 0, nullptr},
    {2200, 2200, "CmVideoGetStarted", 0, nullptr},
    {2201, 2201, "CmVideoTranscriber", 0, nullptr},
    {2202, 2202, "CmVideoChords", 0, nullptr},
    {2203, 2203, "CmVideoVSTi", 0, nullptr},
    {2205, 2205, "CmVideoTranscriber", 0, nullptr},
    {2206, 2206, "CmVideoVSTi", 0, nullptr},
    {2210, 2210, "CmChordFontstyle", 0, nullptr},
    {3100, 3100, "CmShowFretboard", 0, nullptr},
    {3101, 3101, "CmPanelStringNumMenu", 0, nullptr},
    {5001, 5001, "CmMusicTranscriber", 0, nullptr},
    {7004, 7004, "CmPlaybackHamburgerMenu", 0, nullptr},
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

bool MVStandInTempoBeatDurationCommand(MainDialog&, int id)
{
    return mvstandins::Decode("TempoBeatDurationCommand", id, 1221, 1227, 1231, 1237);
}

bool MVStandInTempoBPMCommand(MainDialog&, int id) { return mvstandins::Decode("TempoBPMCommand", id, 1241, 1248); }

bool MVStandInTempoScaleCommand(MainDialog&, int id)
{
    return mvstandins::Decode("TempoScaleCommand", id, 1261, 1272);
}

bool MVStandInDrumNoteInstrumentCommand(MainDialog&, int id)
{
    return mvstandins::Decode("DrumNoteInstrumentCommand", id, 2030, 2037);
}

bool MVStandInDrumMapSelectCommand(MainDialog&, int id)
{
    return mvstandins::Decode("DrumMapSelectCommand", id, 2058, 2062);
}


void MVStandInCmShowPanelStringNum(MainDialog&, int id) { MVCommandStandIn("CmShowPanelStringNum", id); }
