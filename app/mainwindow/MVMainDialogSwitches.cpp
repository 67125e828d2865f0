// The main window's own feature switches, asked as MVSettings' are.

#include "app/mainwindow/MainDialog.h"
#include "mac/services/LLicenseTerms.h"

namespace {

bool MainDialogSwitchAsk(const char* on, const char* off)
{
    return LSVariantApp(on, off ? off : "") != 0;
}

} // namespace

bool MainDialog::IsSVarTemplateBtnOn()
{
    static const bool on = MainDialogSwitchAsk("DUVEZIZNewbtnon", "DUVEZIZNewbtnoff");
    return on;
}

bool MainDialog::IsSVarNoSignatureOn()
{
    static const bool on = MainDialogSwitchAsk("DUVEZIZNosignaturev2on", "DUVEZIZNosignaturev2off");
    return on;
}

bool MainDialog::IsSVarPasteShortcutOn()
{
    static const bool on = MainDialogSwitchAsk("DUVEZIZPasteshortcuton", "DUVEZIZPasteshortcutoff");
    return on;
}

bool MainDialog::IsSVarMeasureNumberOn()
{
    static const bool on = MainDialogSwitchAsk("DUVEZIZMeasnummenuv2on", "DUVEZIZMeasnummenuv2off");
    return on;
}

bool MainDialog::IsSVarObjectSelect()
{
    static const bool on = MainDialogSwitchAsk("DUVEZIZObjselecton", "DUVEZIZObjselectoff");
    return on;
}

bool MainDialog::IsSVarSnareTemplateOn()
{
    static const bool on = MainDialogSwitchAsk("DUVEZIZTmpltsnareon", "DUVEZIZTmpltsnareoff");
    return on;
}

bool MainDialog::IsSVarSnareMenuOn()
{
    static const bool on = MainDialogSwitchAsk("DUVEZIZMenusnareon", "DUVEZIZMenusnareoff");
    return on;
}

bool MainDialog::IsSVarKeyInsertPitchOn()
{
    static const bool on = MainDialogSwitchAsk("DUVEZIZKeypitchinson", "DUVEZIZKeypitchinsoff");
    return on;
}
