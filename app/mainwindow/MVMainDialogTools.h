#pragma once

#include "app/editor/MVToolID.h"
#include "app/mainwindow/MVMainDialogStandIns.h"

// The ribbon item that shows the tool as checked; 0 for none.
int GetToolBarIDFromTool(MVToolID tool);
// The image resources of the ribbon's family items for a tool.
int GetResourceFromToolId(MVToolID tool);
int GetGuitarNoteResourceFromToolId(MVToolID tool);
int GetDrumNoteResourceFromToolId(MVToolID tool);

// The note toolbox at the left until its panel of tool buttons is built:
// it keeps which button the current tool presses.
class MVNoteToolboxStandIn : public MVEmbeddedPanelStandIn {
public:
    MVNoteToolboxStandIn() : MVEmbeddedPanelStandIn("note toolbox") {}
    // Releases the pressed button, then presses 4003-4006 for the tools
    // 3-6 and 4000 + tool for 10-25; no button for any other tool.
    void SetTool(MVToolID tool);
    int nPressedButton = -1;
};

// One titled panel of the toolbox group: the tools it shows are a range.
struct MVToolboxPanelStandIn {
    int nTitleBarId = 0;
    unsigned nFirstTool = 0;
    unsigned nLastTool = 0;
    bool bCollapsed = false;
    int x = 0, y = 0;
    // The tool shown as selected; -1 for none.
    int nSelectedTool = -1;
    // True when the tool is one of the panel's, which it then shows as
    // selected.
    bool SetTool(MVToolID tool);
};

// The toolbox group at the right until its panels are built: a list of
// panels, the panel pull-down 9000 (its item data the title-bar ids) and
// the list's scrolling.
class MVToolboxGroupStandIn : public MVEmbeddedPanelStandIn {
public:
    static constexpr int kMaxPanels = 16;
    MVToolboxGroupStandIn() : MVEmbeddedPanelStandIn("toolbox group") {}
    // False when the list is full.
    bool AddPanel(int titleBarId, unsigned firstTool, unsigned lastTool, bool collapsed);
    void SetTool(MVToolID tool);
    // The panel's window position; 0, 0 without such a panel.
    void GetPanelPositionPixels(int titleBarId, int& x, int& y) const;

    MVToolboxPanelStandIn panels[kMaxPanels];
    int nPanels = 0;
    // The title-bar id the pull-down 9000 selects; -1 for none.
    int nPullDownSelection = -1;
    // The panel the list last scrolled to show; -1 for none.
    int nScrolledToPanel = -1;
    int nLayouts = 0;

private:
    void Expand(MVToolboxPanelStandIn& panel);
};
