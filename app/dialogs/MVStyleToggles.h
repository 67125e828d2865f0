#pragma once

// The bold, italic and underline toggles of the text dialogs: each caption
// drawn in its own style, with its tooltip.

#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LMacWindow.h"
#include "platform/windows/PView.h"

// The three controls from firstId on, in that order; the fonts live as
// long as the controls.
inline void MVStyleTogglesDress(LMacWindow& window, int firstId, LGuiFont (&fonts)[3])
{
    static const char* const tips[3] = {"Bold", "Italic", "Underline"};
    for (int i = 0; i < 3; ++i) {
        PView* view = window.GetControlHandle(firstId + i);
        if (!view)
            continue;
        fonts[i].CreateFromControl(view, 1.0f, nullptr, i == 0 ? kFontStyleOn : kFontStyleOff,
                                   i == 1 ? kFontStyleOn : kFontStyleOff, i == 2 ? kFontStyleOn : kFontStyleOff,
                                   kFontStyleOff);
        window.SetControlFont(view, fonts[i]);
        view->SetToolTip(tips[i]);
    }
}
