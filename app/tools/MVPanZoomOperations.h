#pragma once

// The two tools that move the view instead of editing the score: the pan
// tool drags the picture with the left button, the zoom tool zooms in or
// out (Control held) by a click.

#include "app/tools/MVOperation.h"

class MVPanOperation : public MVOperation {
public:
    int GetOperationType() override { return kMVOperationPan; }
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvMButtonUp() override { return EvLButtonUp(); }
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    bool ChangeCursor() override;

    bool bDragging = false;
    int ptLastX = 0;
    int ptLastY = 0;
};

class MVZoomOperation : public MVOperation {
public:
    int GetOperationType() override { return kMVOperationZoom; }
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    MVOperationState EvMouseWheel(int delta) override;
    MVOperationState EvKeyDown(LKey key, bool& handled) override;
    MVOperationState EvKeyUp(LKey key) override;
    bool ChangeCursor() override;

    bool bZoomOut = false;
};

// Cursor resources of the two tools.
constexpr int kMVCursorZoomIn = 682;
constexpr int kMVCursorZoomOut = 683;
constexpr int kMVCursorOpenHand = 684;
constexpr int kMVCursorClosedHand = 685;
