/*
 * Picks a node's highlight colour from its state and finds a cell's bar index.
 */
#include "app/scene/MVPickable.h"

#include "app/model/MVBar.h"

LGuiColor MVPickable::GetStateColor(MVPickableState state)
{
    // 8-bit values in the high byte of each channel.
    switch (state) {
    case kMVPickableStateSelected: return LGuiColor{0, 120 << 8, 255 << 8};
    case kMVPickableStateFocused: return LGuiColor{255 << 8, 155 << 8, 0};
    default: return LGuiColor{0, 0, 0};
    }
}

LGuiColor MVPickable::GetColor()
{
    return GetStateColor(GetState());
}

int MVPickableBarIndex(const MVCell* cell)
{
    // A larger index would not fit an int and could come out negative, so it counts as no bar.
    if (!cell || !cell->bar || cell->bar->index > 0x7fffffffu)
        return -1;
    return static_cast<int>(cell->bar->index);
}
