#pragma once

// Where the main window places a floating window of its own (the keyboard,
// the parts dialog, the score settings) with the given offset: the top-left
// corner in pixels, as MoveFloatingWindow computes it from the window's
// size and the screen.

#include <utility>

#include "app/mainwindow/MainDialog.h"
#include "mac/windows/LMonitorInfo.h"

namespace mvtest {

inline std::pair<int, int> FloatingPlace(MainDialog& main, LWindow& window, int offset)
{
    LRectangle mainRect;
    main.GetWindowPosition(mainRect.left, mainRect.top);
    int w = 0, h = 0, fw = 0, fh = 0;
    main.GetWindowSize(w, h);
    mainRect.right = mainRect.left + w;
    mainRect.bottom = mainRect.top + h;
    window.GetWindowSize(fw, fh);
    LRectangle screen;
    LMonitorInfo::GetMonitorRect(main.GetRootView(), screen);
    std::pair<int, int> at;
    MainDialog::FloatingWindowPlace(mainRect, fw, fh, main.GetBackingScaleFactor(), screen, offset, false, at.first,
                                    at.second);
    return at;
}

} // namespace mvtest
