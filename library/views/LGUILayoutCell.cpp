/*
 * Supplies the window-dependent half of the layout cells: the starting scale for a width, and
 * functions that read the character size and move, show or query one control. The cell templates
 * call the same names for both window kinds, and the type of the window argument picks the
 * overload. Native windows are addressed directly by control id, while drawn windows pass the
 * request on to the child view as a message.
 */
#include "library/views/LGUILayoutCell.h"

#include "library/views/LViewContainer.h"
#include "mac/windows/LMacWindow.h"

double LGUILayoutDefaultScale(int charWidthPixels, int width)
{
    // Guards the division below; a zero character width gets the smallest scale.
    if (charWidthPixels == 0)
        return 0.3;
    // Only whole characters count: at 8 pixels each, a width of 247 gives 30 and scale 0.3, while
    // 248 gives 31 and scale 0.6.
    const int n = width / charWidthPixels;
    if (n < 31)
        return 0.3;
    if (n <= 60)
        return 0.6;
    if (n <= 100)
        return 1.0;
    if (n <= 125)
        return 1.25;
    return 1.5;
}

// --- Native windows ---

int LGUILayoutCharWidthPixels(LGUILayoutNativeWindow& window)
{
    return LGUILayoutRoundHalfUp(window.GetCharWidthPixels());
}

float LGUILayoutCharWidth(LGUILayoutNativeWindow& window)
{
    return window.GetCharWidthPixels();
}

float LGUILayoutCharHeight(LGUILayoutNativeWindow& window)
{
    return window.GetCharHeightPixels();
}

void LGUILayoutControlMove(LGUILayoutNativeWindow& window, int id, int x, int y, int width, int height)
{
    window.MoveControlPixels(id, x, y, width, height);
}

void LGUILayoutControlShow(LGUILayoutNativeWindow& window, int id, bool show)
{
    window.ShowControl(id, show);
}

bool LGUILayoutControlIsVisible(LGUILayoutNativeWindow& window, int id)
{
    return window._IsControlVisible(window.GetControlHandle(id));
}

void LGUILayoutControlPDL::Layout(LGUILayoutNativeWindow& window, int x, int y, int width, int)
{
    // The row's height is ignored: a character height of 16 gives 19.68, which rounds to 20.
    LGUILayoutControlMove(window, controlId, x, y + 1, width, LGUILayoutRoundHalfUp(1.23f * window.GetCharHeightPixels()));
}

LGUILayoutControlPDL::Cell* LGUILayoutControlPDL::Duplicate() const
{
    return FinishCopy(new (std::nothrow) LGUILayoutControlPDL(controlId, attributes));
}

// --- Drawn windows ---

int LGUILayoutCharWidthPixels(LGUILayoutDrawnWindow& window)
{
    return window.MapCharacterUnitsToPixelsX(1.0f);
}

void LGUILayoutControlMove(LGUILayoutDrawnWindow& window, int id, int x, int y, int width, int height)
{
    LView* child = window.FindChild(id);
    if (!child)
        return;
    // The box holds edges, not sizes: x 10 and width 100 give a right edge of 110. The sums are
    // made in 64 bits so that they cannot overflow int.
    LView::Box box{float(x), float(y), float(int64_t(x) + width), float(int64_t(y) + height)};
    child->MessageHandler(LViewMessage(kLViewMsgSetBox, uint64_t(&box), sizeof box));
}

void LGUILayoutControlShow(LGUILayoutDrawnWindow& window, int id, bool show)
{
    window.MessageChildSetBool(id, kLViewMsgSetVisible, show);
}

bool LGUILayoutControlIsVisible(LGUILayoutDrawnWindow& window, int id)
{
    LView* child = window.FindChild(id);
    // An id without a child view counts as visible.
    if (!child)
        return true;
    // The answer's own size goes with the query, so that the view can
    // write it: a zero size would leave every view reported shown.
    bool answer = true;
    child->MessageHandler(LViewMessage(kLViewMsgGetVisible, uint64_t(&answer), sizeof answer));
    return answer;
}
