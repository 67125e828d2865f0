#include "app/dialogs/MVSettings.h"

#include "mac/services/LLicenseTerms.h"

namespace {

// A switch with an on and an off variant asks for the pair; the test
// answers which applies, the base variant keeping the feature off.
bool MVSwitchAsk(const char* on, const char* off)
{
    return LSVariantApp(on, off ? off : "") != 0;
}

} // namespace

bool MVSettings::IsSVarSelectChangeOn()
{
    static const bool on = MVSwitchAsk("DUVEZIZSelectchangeon", "DUVEZIZSelectchangeoff");
    return on;
}

bool MVSettings::IsSVarArticulationMenuOn()
{
    static const bool on = MVSwitchAsk("G3ch", nullptr);
    return on;
}

bool MVSettings::IsSVarKeyPitchChangeOn()
{
    static const bool on = MVSwitchAsk("DUVEZIZKeypitchchangeon", "DUVEZIZKeypitchchangeoff");
    return on;
}

bool MVSettings::IsSVarDrumChangeOn()
{
    static const bool on = MVSwitchAsk("DUVEZIZDrumchangeon", "DUVEZIZDrumchangeoff");
    return on;
}

bool MVSettings::IsSVarResetImageBtnOn()
{
    static const bool on = MVSwitchAsk("ZF1j", nullptr);
    return on;
}

bool MVSettings::IsSVarFretUpDown()
{
    static const bool on = MVSwitchAsk("X33j", nullptr);
    return on;
}

bool MVSettings::IsSVarFretboardStringOn()
{
    static const bool on = MVSwitchAsk("ONCc", nullptr);
    return on;
}

bool MVSettings::IsSVarSaveExportOn()
{
    static const bool on = MVSwitchAsk("BLGb", nullptr);
    return on;
}

bool MVSettings::IsSVarDateAcctSaveNameOn()
{
    static const bool on = MVSwitchAsk("NOsd", nullptr);
    return on;
}

bool MVSettings::IsSVarOpenRecentOn()
{
    static const bool on = MVSwitchAsk("T93l", nullptr);
    return on;
}

bool MVSettings::IsSVarVoiceColorOn()
{
    static const bool on = MVSwitchAsk("Itvd", nullptr);
    return on;
}

bool MVSettings::IsSVarExportSubmenuOn()
{
    static const bool on = MVSwitchAsk("Hc9k", nullptr);
    return on;
}

bool MVSettings::IsSVarPreviewMaxLinesOn()
{
    static const bool on = MVSwitchAsk("W4xh", nullptr);
    return on;
}

bool MVSettings::IsSVarHandbellTbxOn()
{
    static const bool on = MVSwitchAsk("Tk8e", nullptr);
    return on;
}

bool MVSettings::IsSVarGuitarViewStyleOn()
{
    static const bool on = MVSwitchAsk("Bfgi", nullptr);
    return on;
}

bool MVSettings::IsSVarPlusNewBlank()
{
    static const bool on = MVSwitchAsk("JBWb", nullptr);
    return on;
}

bool MVSettings::IsSVarPullTabMainDlgOn()
{
    static const bool on = MVSwitchAsk("Hmxe", nullptr);
    return on;
}

bool MVSettings::IsSVarTempoMarkVisibleOn()
{
    static const bool on = MVSwitchAsk("N6cj", nullptr);
    return on;
}

bool MVSettings::IsSVarPageNumberModeOn()
{
    static const bool on = MVSwitchAsk("Kgxe", nullptr);
    return on;
}

bool MVSettings::IsSVarTransposeInstOn()
{
    static const bool on = MVSwitchAsk("NGIh", nullptr);
    return on;
}

bool MVSettings::IsSVarShiftSlideOn()
{
    static const bool on = MVSwitchAsk("U3dj", nullptr);
    return on;
}

bool MVSettings::IsSVarThemeSampleOn()
{
    static const bool on = MVSwitchAsk("Wwbj", nullptr);
    return on;
}

bool MVSettings::IsSVarThemeBlankSampleOn()
{
    static const bool on = MVSwitchAsk("No3g", nullptr);
    return on;
}

bool MVSettings::IsSVarTransparentBgOn()
{
    static const bool on = MVSwitchAsk("Qbwc", nullptr);
    return on;
}

bool MVSettings::IsSVarDockedKeyboardOn()
{
    static const bool on = MVSwitchAsk("X1fe", nullptr);
    return on;
}

bool MVSettings::IsSvarOnlineAudioToMidiOn()
{
    static const bool on = MVSwitchAsk("SOca", nullptr);
    return on;
}

bool MVSettings::IsSvarOnlineImageImportOpenItem()
{
    static const bool on = MVSwitchAsk("Viqf", nullptr);
    return on;
}
