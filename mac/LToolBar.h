#pragma once

#include <cstdint>

class PView;

// The window's platform toolbar as far as window geometry needs it.
class LToolBar {
public:
    // The height in pixels of the toolbar band of the view's window: 0 for
    // a null view, a view that is not its window's content view, or a
    // window without a visible toolbar.
    static int GetToolBarHeight(PView* view);

    // An item of a window's toolbar table, as the ribbon reads it.
    struct ToolBarItem {
        uint8_t kind;
        int command;
        int16_t image; // |image| is the resource number; 0 for none
        const char* caption;
        const char* tooltip;

        bool IsGroupItem() const { return kind == 7 || kind == 8 || kind == 9 || kind == 14; }
        bool IsDropDownItem() const { return kind == 3 || kind == 8 || kind == 11 || kind == 17; }
        bool IsDropDownWholeItem() const { return kind == 9 || kind == 16 || kind == 18; }
    };
};
