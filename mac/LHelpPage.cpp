/*
 * Counts each request for a named help page in the user's settings, then passes it to the
 * installed opener with its context, or to the default one when none is installed.
 */
#include "mac/LHelpPage.h"

#include "library/core/LSettings.h"
#include "mac/LHelpLinks.h"

namespace {
LHelpPageOpener gHelpPageOpener = nullptr;
void* gHelpPageContext = nullptr;
} // namespace

void LOpenHelpPage(PView* view, const char* page)
{
    // A null page returns before the count, so it leaves HelpOpens unchanged.
    if (!page)
        return;
    LSettingSetInt("Software", "HelpOpens", LUserSettingGet<int>("Software", "HelpOpens", 0) + 1);
    if (gHelpPageOpener)
        gHelpPageOpener(view, page, gHelpPageContext);
    else
        LHelpPageOpenDefault(view, page);
}

LHelpPageOpener LSetHelpPageOpener(LHelpPageOpener opener, void* context)
{
    LHelpPageOpener previous = gHelpPageOpener;
    gHelpPageOpener = opener;
    gHelpPageContext = context;
    return previous;
}
