#pragma once

// The toolbox group's plain grids of tool buttons, one panel per family of
// notation symbols. They differ only in their description.

#include "app/mainwindow/MVToolPalette.h"

struct MVToolButtonRow {
    unsigned tool;
    const char* tooltip;
    int image;
};

struct MVSymbolPanelInfo {
    int titleId;
    const char* title;
    const char* collapsedKey;
    unsigned first, last;
    int columns; // 0: the two-button row of the Text panel
    const MVToolButtonRow* buttons;
    int count;
    bool sizedImages; // images resized to the handbell's square
};

// The shared body of the family panels; each family names its description.
class MVSymbolToolboxPanel : public MVToolboxPanelBase {
public:
    MVSymbolToolboxPanel(const MVSymbolPanelInfo& info, LMacWindow* target);
    void InitPanel() override;
    void LayoutPanelControls(int x, int y, int w, int h) override;
    bool SetTool(MVToolID tool) override;
    virtual const MVSymbolPanelInfo& Info() const = 0;

    int Rows() const;
};

#define MV_SYMBOL_PANEL(Name)                                                                                   \
    class Name : public MVSymbolToolboxPanel {                                                                  \
    public:                                                                                                     \
        explicit Name(LMacWindow* target) : MVSymbolToolboxPanel(Describe(), target) {}                         \
        const MVSymbolPanelInfo& Info() const override { return Describe(); }                                   \
        static const MVSymbolPanelInfo& Describe();                                                             \
    }

MV_SYMBOL_PANEL(MVDynamicsToolboxPanel);
MV_SYMBOL_PANEL(MVClefToolboxPanel);
MV_SYMBOL_PANEL(MVKeySignatureToolboxPanel);
MV_SYMBOL_PANEL(MVTimeSignatureToolboxPanel);
MV_SYMBOL_PANEL(MVOctaveMarkToolboxPanel);
MV_SYMBOL_PANEL(MVPedalLineToolboxPanel);
MV_SYMBOL_PANEL(MVGlissandoToolboxPanel);
MV_SYMBOL_PANEL(MVGuitarLinesToolboxPanel);
MV_SYMBOL_PANEL(MVHandbellToolboxPanel);

#undef MV_SYMBOL_PANEL

// The Text panel keeps its controls enabled whatever the window says.
class MVTextToolboxPanel : public MVSymbolToolboxPanel {
public:
    explicit MVTextToolboxPanel(LMacWindow* target) : MVSymbolToolboxPanel(Describe(), target) {}
    const MVSymbolPanelInfo& Info() const override { return Describe(); }
    static const MVSymbolPanelInfo& Describe();
    void EnableControls() override {}
};
