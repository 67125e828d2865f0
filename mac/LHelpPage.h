#pragma once

class PView;

// Opens a named page of the help for the window of the view. The
// application shell installs the opener; without one nothing opens.
using LHelpPageOpener = void (*)(PView* view, const char* page, void* context);
void LOpenHelpPage(PView* view, const char* page);
// Returns the opener installed before.
LHelpPageOpener LSetHelpPageOpener(LHelpPageOpener opener, void* context);
