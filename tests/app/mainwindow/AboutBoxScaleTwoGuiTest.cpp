// The About box and the rating question over the main window at GDK
// scale 2.
#include "tests/app/mainwindow/AboutBoxGuiCases.h"

namespace {

using AboutBoxScaleTwo = aboutgui::AboutBoxGui<2>;

// One test: the process has one GTK backend at a time.
TEST_F(AboutBoxScaleTwo, TabsLinkAndRatingQuestion)
{
    AboutBoxTabsAndLink();
    RatingQuestionClosedUnanswered();
}

} // namespace
