// The main window's own feature switches, asked as MVSettings' are.

#include "app/dialogs/MVSettings.h"
#include "app/mainwindow/MainDialog.h"

bool MainDialog::IsSVarTemplateBtnOn()
{
    // The local static asks once, on the first call, and keeps the answer until the process ends,
    // so a change made later in the run is not seen here. The functions below work the same way,
    // each with a static of its own. The two names are passed as the "on" text first and the "off"
    // text second; keep that order when adding a switch.
    static const bool on = MVSettings::AskSwitch("DUVEZIZNewbtnon", "DUVEZIZNewbtnoff");
    return on;
}

bool MainDialog::IsSVarNoSignatureOn()
{
    static const bool on = MVSettings::AskSwitch("DUVEZIZNosignaturev2on", "DUVEZIZNosignaturev2off");
    return on;
}

bool MainDialog::IsSVarPasteShortcutOn()
{
    static const bool on = MVSettings::AskSwitch("DUVEZIZPasteshortcuton", "DUVEZIZPasteshortcutoff");
    return on;
}

bool MainDialog::IsSVarMeasureNumberOn()
{
    static const bool on = MVSettings::AskSwitch("DUVEZIZMeasnummenuv2on", "DUVEZIZMeasnummenuv2off");
    return on;
}

bool MainDialog::IsSVarObjectSelect()
{
    static const bool on = MVSettings::AskSwitch("DUVEZIZObjselecton", "DUVEZIZObjselectoff");
    return on;
}

bool MainDialog::IsSVarSnareTemplateOn()
{
    static const bool on = MVSettings::AskSwitch("DUVEZIZTmpltsnareon", "DUVEZIZTmpltsnareoff");
    return on;
}

bool MainDialog::IsSVarSnareMenuOn()
{
    static const bool on = MVSettings::AskSwitch("DUVEZIZMenusnareon", "DUVEZIZMenusnareoff");
    return on;
}

bool MainDialog::IsSVarKeyInsertPitchOn()
{
    static const bool on = MVSettings::AskSwitch("DUVEZIZKeypitchinson", "DUVEZIZKeypitchinsoff");
    return on;
}
