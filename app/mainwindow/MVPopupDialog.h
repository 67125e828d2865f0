#pragma once

// A small pop-up panel beside a control of its parent (the metronome
// volume, for one): opened at a rectangle, it keeps the caller waiting
// with its keys working until its window is gone, and answers one byte.

#include <cstdint>

#include "mac/LKeyDialog.h"
#include "mac/LPaintTypes.h"

class PObject;

class MVPopupDialog : public LMacKeyDialog<LModelessDialog> {
public:
    // x, y, width and height in pixels on the screen; data is the
    // caller's, not owned. The byte the dialog set before it closed; 0 when
    // no window could be opened.
    uint8_t Open(LWindow& parent, int x, int y, int width, int height, const char* data);

    void InitDialog() override;

    const char* pData = nullptr; // not owned
    LRectangle rect;
    uint8_t nResult = 0;

private:
    static void ParentDestroyed(void* context, const char* name, PObject* object);
};
