#include "mac/LHelpPage.h"

namespace {
LHelpPageOpener gHelpPageOpener = nullptr;
void* gHelpPageContext = nullptr;
} // namespace

void LOpenHelpPage(PView* view, const char* page)
{
    if (gHelpPageOpener && page)
        gHelpPageOpener(view, page, gHelpPageContext);
}

LHelpPageOpener LSetHelpPageOpener(LHelpPageOpener opener, void* context)
{
    LHelpPageOpener previous = gHelpPageOpener;
    gHelpPageOpener = opener;
    gHelpPageContext = context;
    return previous;
}
