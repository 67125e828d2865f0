/*
 * Keeps one process-wide alert function with its context and passes questions on to it.
 */
#include "mac/dialogs/LAlertChoice.h"

namespace {
LAlertChooser gLAlertChooser = nullptr;
void* gLAlertChooserContext = nullptr;
} // namespace

LAlertChooser LAlertSetChooser(LAlertChooser chooser, void* context)
{
    // Only the function is returned, so a caller that wants to reinstall it must know its context.
    LAlertChooser previous = gLAlertChooser;
    gLAlertChooser = chooser;
    gLAlertChooserContext = context;
    return previous;
}

int LAlertChoose(PView* view, const char* caption, const char* text, const char* button1, const char* button2,
                 const char* button3)
{
    if (!gLAlertChooser)
        return 0;
    return gLAlertChooser(view, caption, text, button1, button2, button3, gLAlertChooserContext);
}
