/*
 * Each function builds its dialog on the stack around the caller's job and asks for the result
 * only after Open has succeeded.
 */
#include "mac/devices/LCDProcessDialogs.h"

LProcessResult LCDReadTableOfContents(PView* parent, LCDDBInfo& job)
{
    LCDDBInfoProcessDialog dialog("Reading Audio CD", &job);
    if (!dialog.Open(parent))
        return LProcessResultFailed;
    return dialog.GetResult();
}

LProcessResult LCDLoadTrack(PView* parent, LCDROMRipTrack& job)
{
    LCDROMRipTrackProcessDialog dialog("Loading CD Track", &job);
    if (!dialog.Open(parent))
        return LProcessResultFailed;
    return dialog.GetResult();
}
