// The template page on the real main window at scale 1, and the program's
// own loop delivering its thumbnails.

#include "tests/app/dialogs/MVTemplateDialogGuiCases.h"

namespace {

using TemplatePageGui = templategui::TemplatePageGui<1>;
using TemplateProgramLoopGui = templategui::ProgramLoopGui<1>;

TEST_F(TemplatePageGui, ChoralThumbnailsAndSatbScore) { ChoralThumbnailsAndSatbScore(); }

TEST_F(TemplateProgramLoopGui, ThumbnailsArriveThroughTheProgramsLoop) { ThumbnailsArriveThroughTheProgramsLoop(); }

} // namespace
