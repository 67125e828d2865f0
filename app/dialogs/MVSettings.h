#pragma once

// The feature switches: each asks the split-test service once per process,
// on its first call (concurrent first calls wait for one answer), and
// keeps the answer. All are off here: the service answers the base variant.
namespace MVSettings {

// One switch asked: the on and off variants' names (off may be null); true
// when the on variant applies. Callers keep the answer.
bool AskSwitch(const char* on, const char* off);

bool IsSVarSelectChangeOn();
bool IsSVarArticulationMenuOn();
bool IsSVarKeyPitchChangeOn();
bool IsSVarDrumChangeOn();
bool IsSVarResetImageBtnOn();
bool IsSVarFretUpDown();
bool IsSVarFretboardStringOn();
bool IsSVarSaveExportOn();
bool IsSVarDateAcctSaveNameOn();
bool IsSVarOpenRecentOn();
bool IsSVarVoiceColorOn();
bool IsSVarExportSubmenuOn();
bool IsSVarPreviewMaxLinesOn();
bool IsSVarHandbellTbxOn();
bool IsSVarGuitarViewStyleOn();
bool IsSVarPlusNewBlank();
bool IsSVarPullTabMainDlgOn();
bool IsSVarTempoMarkVisibleOn();
bool IsSVarPageNumberModeOn();
bool IsSVarTransposeInstOn();
bool IsSVarShiftSlideOn();
bool IsSVarThemeSampleOn();
bool IsSVarThemeBlankSampleOn();
bool IsSVarTransparentBgOn();
bool IsSVarDockedKeyboardOn();
bool IsSvarOnlineAudioToMidiOn();
bool IsSvarOnlineImageImportOpenItem();

// The number of switch functions above (tests).
constexpr int kSwitchCount = 27;

} // namespace MVSettings
