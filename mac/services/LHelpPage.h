#pragma once

class PView;

// Opens a named page of the help for the window of the view and counts
// the opening in "Software"/"HelpOpens". An installed opener takes the
// page instead of the local or online help (LHelpLinks.h).
using LHelpPageOpener = void (*)(PView* view, const char* page, void* context);
void LOpenHelpPage(PView* view, const char* page);
// Returns the opener installed before.
LHelpPageOpener LSetHelpPageOpener(LHelpPageOpener opener, void* context);
