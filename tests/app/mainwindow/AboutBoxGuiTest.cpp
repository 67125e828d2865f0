// The About box and the rating question over the main window at GDK
// scale 1.
#include "tests/app/mainwindow/AboutBoxGuiCases.h"

namespace {

using AboutBoxScaleOne = aboutgui::AboutBoxGui<1>;

// One test: the process has one GTK backend at a time.
TEST_F(AboutBoxScaleOne, TabsLinkAndRatingQuestion)
{
    AboutBoxTabsAndLink();
    RatingQuestionClosedUnanswered();
}

} // namespace
