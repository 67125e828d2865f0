/*
 * Counts each request for a named help page in the settings and hands it to the installed opener,
 * or to the default one when there is none.
 */
#include "mac/services/LHelpPage.h"

#include "library/core/LSettings.h"
#include "mac/services/LHelpLinks.h"

namespace {
LHelpPageOpener gHelpPageOpener = nullptr;
void* gHelpPageContext = nullptr;
} // namespace

void LOpenHelpPage(PView* view, const char* page)
{
    if (!page)
        return;
    const int opens = LUserSettingGet<int>("Software", "HelpOpens", 0);
    // Held at the top instead of wrapping round.
    if (opens < 0x7fffffff)
        LSettingSetInt("Software", "HelpOpens", opens + 1);
    if (gHelpPageOpener)
        gHelpPageOpener(view, page, gHelpPageContext);
    else
        LHelpPageOpenDefault(view, page);
}

// Null brings the default back. The earlier context is not returned, so a caller that wants to
// restore it must know it.
LHelpPageOpener LSetHelpPageOpener(LHelpPageOpener opener, void* context)
{
    LHelpPageOpener previous = gHelpPageOpener;
    gHelpPageOpener = opener;
    gHelpPageContext = context;
    return previous;
}
