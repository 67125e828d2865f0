/*
 * Puts a numbered image resource on a button, trying the "@2x" name first on dense screens and the
 * plain name after that.
 */
#include "app/dialogs/MVDialogImages.h"

#include <cstdio>

#include "mac/controls/LButtonKinds.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LMacWindow.h"

bool MVSetButtonResourceImage(LMacWindow& window, int id, int number, const char* fallback)
{
    LGuiJPG image;
    char name[24];
    bool loaded = false;
    if (window.GetBackingScaleFactor() >= 1.5) {
        std::snprintf(name, sizeof name, "%d@2x", number);
        loaded = image.LoadFromResource(name);
    }
    if (!loaded) {
        std::snprintf(name, sizeof name, "%d", number);
        loaded = image.LoadFromResource(name);
    }
    if (!loaded || !image.GetImage()) {
        // With a null fallback the button is neither looked up nor changed, and the false result
        // is the sole sign of the failure.
        if (LCocoaButtonImpl* button = fallback ? window.GetButton(id) : nullptr) {
            button->SetImagePosition(PImagePositionNone);
            window.SetButtonText(id, fallback);
        }
        return false;
    }
    window.SetButtonImage(id, image);
    return true;
}
