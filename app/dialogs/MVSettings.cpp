/*
 * Turns named variants into booleans that the rest of the program can test cheaply. Every switch
 * function follows one pattern: a function-local static is initialised through AskSwitch, which
 * passes the names to LSVariantApp, and later calls return the stored value without asking again.
 * The functions share no state, so they can be called in any order. An answer cannot change while
 * the program runs, so code that tests a switch twice sees the same result both times.
 */
#include "app/dialogs/MVSettings.h"

#include "mac/services/LLicenseTerms.h"

// A switch with an on and an off variant asks for the pair; the test
// answers which applies, the base variant keeping the feature off.
bool MVSettings::AskSwitch(const char* on, const char* off)
{
    // A null off name is turned into an empty string, so a string pointer is handed on in both
    // cases. The result is compared with 0, which makes any nonzero answer count as on.
    return LSVariantApp(on, off ? off : "") != 0;
}

bool MVSettings::IsSVarSelectChangeOn()
{
    // Select change, key pitch change and drum change name both variants of their pair. The other
    // switches name one variant and pass null for off.
    static const bool on = AskSwitch("DUVEZIZSelectchangeon", "DUVEZIZSelectchangeoff");
    return on;
}

bool MVSettings::IsSVarArticulationMenuOn()
{
    // With no off name, a false result only says that this one variant does not apply.
    static const bool on = AskSwitch("G3ch", nullptr);
    return on;
}

bool MVSettings::IsSVarKeyPitchChangeOn()
{
    static const bool on = AskSwitch("DUVEZIZKeypitchchangeon", "DUVEZIZKeypitchchangeoff");
    return on;
}

bool MVSettings::IsSVarDrumChangeOn()
{
    static const bool on = AskSwitch("DUVEZIZDrumchangeon", "DUVEZIZDrumchangeoff");
    return on;
}

bool MVSettings::IsSVarResetImageBtnOn()
{
    static const bool on = AskSwitch("ZF1j", nullptr);
    return on;
}

bool MVSettings::IsSVarFretUpDown()
{
    static const bool on = AskSwitch("X33j", nullptr);
    return on;
}

bool MVSettings::IsSVarFretboardStringOn()
{
    static const bool on = AskSwitch("ONCc", nullptr);
    return on;
}

bool MVSettings::IsSVarSaveExportOn()
{
    static const bool on = AskSwitch("BLGb", nullptr);
    return on;
}

bool MVSettings::IsSVarDateAcctSaveNameOn()
{
    static const bool on = AskSwitch("NOsd", nullptr);
    return on;
}

bool MVSettings::IsSVarOpenRecentOn()
{
    static const bool on = AskSwitch("T93l", nullptr);
    return on;
}

bool MVSettings::IsSVarVoiceColorOn()
{
    static const bool on = AskSwitch("Itvd", nullptr);
    return on;
}

bool MVSettings::IsSVarExportSubmenuOn()
{
    static const bool on = AskSwitch("Hc9k", nullptr);
    return on;
}

bool MVSettings::IsSVarPreviewMaxLinesOn()
{
    static const bool on = AskSwitch("W4xh", nullptr);
    return on;
}

bool MVSettings::IsSVarHandbellTbxOn()
{
    static const bool on = AskSwitch("Tk8e", nullptr);
    return on;
}

bool MVSettings::IsSVarGuitarViewStyleOn()
{
    static const bool on = AskSwitch("Bfgi", nullptr);
    return on;
}

bool MVSettings::IsSVarPlusNewBlank()
{
    static const bool on = AskSwitch("JBWb", nullptr);
    return on;
}

bool MVSettings::IsSVarPullTabMainDlgOn()
{
    static const bool on = AskSwitch("Hmxe", nullptr);
    return on;
}

bool MVSettings::IsSVarTempoMarkVisibleOn()
{
    static const bool on = AskSwitch("N6cj", nullptr);
    return on;
}

bool MVSettings::IsSVarPageNumberModeOn()
{
    static const bool on = AskSwitch("Kgxe", nullptr);
    return on;
}

bool MVSettings::IsSVarTransposeInstOn()
{
    static const bool on = AskSwitch("NGIh", nullptr);
    return on;
}

bool MVSettings::IsSVarShiftSlideOn()
{
    static const bool on = AskSwitch("U3dj", nullptr);
    return on;
}

bool MVSettings::IsSVarThemeSampleOn()
{
    static const bool on = AskSwitch("Wwbj", nullptr);
    return on;
}

bool MVSettings::IsSVarThemeBlankSampleOn()
{
    static const bool on = AskSwitch("No3g", nullptr);
    return on;
}

bool MVSettings::IsSVarTransparentBgOn()
{
    static const bool on = AskSwitch("Qbwc", nullptr);
    return on;
}

bool MVSettings::IsSVarDockedKeyboardOn()
{
    static const bool on = AskSwitch("X1fe", nullptr);
    return on;
}

bool MVSettings::IsSvarOnlineAudioToMidiOn()
{
    static const bool on = AskSwitch("SOca", nullptr);
    return on;
}

bool MVSettings::IsSvarOnlineImageImportOpenItem()
{
    // A new switch needs its own static like this one, and kSwitchCount in the header has to grow
    // with it.
    static const bool on = AskSwitch("Viqf", nullptr);
    return on;
}
