#pragma once

// The toolbox group's "Rit. and Accel." panel: the tempo-change marks drawn
// as in the score, two to a row; a click chooses the matching tool with the
// mark's text properties.

#include "app/mainwindow/MVToolPalette.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LVector.h"
#include "library/views/LSceneView.h"
#include "mac/controls/LPaintControl.h"

class MVDynamicTempo;
class MVDynamicTempoToolNode;
class MVTempoToolboxPanel;

constexpr int kMVTempoPanelViewId = 9004;
constexpr int kMVTempoPanelMsgHover = 60;

class MVTempoPanelView : public LSceneView<LPaintControlPrePaint> {
public:
    explicit MVTempoPanelView(MVTempoToolboxPanel& panel) : rPanel(panel) {}
    ~MVTempoPanelView() override;

    void Prepaint(LPaintContext& context) override;
    void EvMouseHover(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void ResetSelection();

    // The tempo-mark node under a control pixel; null elsewhere.
    MVDynamicTempoToolNode* NodeAt(int x, int y);
    MVDynamicTempoToolNode* GetSelected() const { return pSelected; }
    MVDynamicTempoToolNode* GetHovered() const { return pHovered; }

private:
    MVTempoToolboxPanel& rPanel;
    MVDynamicTempoToolNode* pSelected = nullptr; // not owned
    MVDynamicTempoToolNode* pHovered = nullptr;  // not owned
};

class MVTempoToolboxPanel : public MVToolboxPanelBase {
public:
    static constexpr int kMarks = 11;

    explicit MVTempoToolboxPanel(LMacWindow* target);
    ~MVTempoToolboxPanel() override;

    void InitPanel() override;
    void DestroyPanel() override;
    void LayoutPanelControls(int x, int y, int w, int h) override;
    bool SetTool(MVToolID tool) override;
    void EvInterWinMessage(int msg, long a, long b) override;

    // The tool a mark's node chooses; 3 for none of them.
    MVToolID ToolOfNode(const MVDynamicTempoToolNode* node) const;
    MVDynamicTempoToolNode* GetNode(int index) const;
    MVTempoPanelView& GetView() { return view; }
    int Rows() const { return nRows; }

private:
    int IndexOfNode(const MVDynamicTempoToolNode* node) const;

    MVDynamicTempo* prototypes[kMarks] = {}; // owned
    MVDynamicTempoToolNode* nodes[kMarks] = {}; // owned by the root once added
    MVRootSceneNode root;
    MVTempoPanelView view;
    int nRows = 0;
};
