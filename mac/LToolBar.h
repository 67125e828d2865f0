#pragma once

class PView;

// The window's platform toolbar as far as window geometry needs it.
class LToolBar {
public:
    // The height in pixels of the toolbar band of the view's window: 0 for
    // a null view, a view that is not its window's content view, or a
    // window without a visible toolbar.
    static int GetToolBarHeight(PView* view);
};
