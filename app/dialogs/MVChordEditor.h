#pragma once

// The "Fretboard Editor": a chord symbol's name and the fret diagram drawn
// by clicking strings and frets, scrolling the first fret and ticking
// barres. The diagram is shown through the chord symbol's own node, so it
// looks as it will in the score.

#include <cstdint>

#include "app/model/MVScoreElements.h"
#include "app/scene/MVCellMarkNodes.h"
#include "mac/dialogs/LDialog.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/controls/LPaintControl.h"

class MVEditorPresenter;

// Pixel rectangle of the chart inside the panel.
struct MVChartFrame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The panel's geometry, apart from the control so that it can be checked
// at any size.
MVChartFrame MVChartFrameRectPixel(int panelWidth, int panelHeight, float scale, int strings);
// The string (column) and fret row a click at (x, y) lands on; false for a
// click outside the chart or on a chart of fewer than two strings.
bool MVChartHit(const MVChartFrame& frame, int strings, int x, int y, int& column, int& row);

class MVFretboardPanel : public LPaintControlPrePaint {
public:
    static constexpr int kMsgClick = 50;
    static constexpr int kMsgWheel = 51;

    explicit MVFretboardPanel(MVChord* chord);

    void EvLButtonDown(int x, int y) override;
    void EvMouseWheel(int x, int y, int delta) override;
    void Prepaint(LPaintContext& context) override;

    MVChartFrame GetChartFrameRectPixel() const;
    float GetChartScale() const { return m_chartScale; }
    void SetChartScale(float scale) { m_chartScale = scale; }
    bool IsDiagramOff() const { return m_diagramOff; }
    void SetDiagramOff(bool off);
    void UpdateBounds() { m_node.UpdateBounds(); }
    MVChordEditorNode& GetNode() { return m_node; }

private:
    int StringCount() const;

    MVChord* m_chord; // the editor's working chord
    float m_chartScale = 1.0f;
    MVChordEditorNode m_node;
    bool m_diagramOff = false;
};

class MVChordEditor : public LDialog, public LInterWinMessageHandler {
public:
    static constexpr int kNameLabelId = 10000;
    static constexpr int kNameId = 10001;
    static constexpr int kDiagramId = 10002;
    static constexpr int kPanelId = 10004;
    static constexpr int kScrollId = 10005;
    static constexpr int kFretLabelId = 10007;
    static constexpr int kFretId = 10008;
    static constexpr int kFretTextId = 10009;
    static constexpr int kBarreFirstId = 11000;
    static constexpr int kBarreCount = 5;
    static constexpr int kCmScrollChange = 20000;
    static constexpr int kMinFret = 1;
    static constexpr int kMaxFret = 15;

    explicit MVChordEditor(const MVChordInfo* info);
    explicit MVChordEditor(uint8_t strings);
    ~MVChordEditor() override;

    // Runs the dialog over the view; true for OK.
    bool Open(PView* parent);

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    void CmHelp() override;
    void EvInterWinMessage(int id, long data1, long data2) override;
    using LDialog::LayoutControls;
    // In character units of the dialog.
    void LayoutControls(int columns, int rows);

    // The edited chord; true only when a chord was given and nothing in it
    // changed.
    bool GetChordInfo(MVChordInfo& info) const;

    void CmFirstFretChange(int fret);
    void CmBarrieChanged(int row);
    void CmScrollFretChange();
    void CmUpDownFretChange();

    MVFretboardPanel& GetPanel() { return m_panel; }
    const MVChordInfo& GetWorkingInfo() const { return m_chord.chordInfo; }

private:
    void CmDiagramChanged();
    void SetFretField(int fret);

    MVChordInfo m_given;
    bool m_hasGiven = false;
    MVChord m_chord;
    MVFretboardPanel m_panel;
    bool m_updating = false;
    LToolTip m_tooltip;
};

// A whole number from the text: digits only, surrounding blanks allowed,
// no sign, no other character and no value above max; false otherwise.
bool MVParseWholeNumber(const char* text, long max, long& value);

// Copies a name into a chord's 32-byte field, cut on a character boundary.
void MVCopyChordName(char (&name)[32], const char* text);
