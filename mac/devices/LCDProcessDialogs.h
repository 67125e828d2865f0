#pragma once

#include "library/sound/LSoundCD.h"
#include "mac/dialogs/LProgressDialog.h"

// The audio-CD jobs in the modal progress window.
typedef LProcessDialog<LCDDBInfo> LCDDBInfoProcessDialog;
typedef LProcessDialog<LCDROMRipTrack> LCDROMRipTrackProcessDialog;

// Runs the job over the parent and gives its result (2 when the window
// could not open).
LProcessResult LCDReadTableOfContents(PView* parent, LCDDBInfo& job);
LProcessResult LCDLoadTrack(PView* parent, LCDROMRipTrack& job);
