// The template page on the real main window at scale 2, and the program's
// own loop delivering its thumbnails.

#include "tests/app/dialogs/MVTemplateDialogGuiCases.h"

namespace {

using TemplatePageScaleTwoGui = templategui::TemplatePageGui<2>;
using TemplateProgramLoopScaleTwoGui = templategui::ProgramLoopGui<2>;

TEST_F(TemplatePageScaleTwoGui, ChoralThumbnailsAndSatbScore) { ChoralThumbnailsAndSatbScore(); }

TEST_F(TemplateProgramLoopScaleTwoGui, ThumbnailsArriveThroughTheProgramsLoop) { ThumbnailsArriveThroughTheProgramsLoop(); }

} // namespace
