#pragma once

// "Edit Bend": the curve of a guitar bend, thirteen points across the note
// in quarter tones, chosen from the presets or drawn on a grid.

#include <cstdint>

#include "app/model/MVPitchConnections.h"
#include "mac/controls/LCoolButtonContainer.h"
#include "mac/dialogs/LDialog.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/controls/LPaintControl.h"

class MVBendDialog;

// The presets of the pull-down, in its order.
enum MVBendPreset : int {
    kMVBendPresetBend = 0,
    kMVBendPresetBendRelease = 1,
    kMVBendPresetPreBend = 2,
    kMVBendPresetPreBendRelease = 3,
    kMVBendPresetCustom = 4,
};

// The preset whose segments the curve has; kMVBendPresetCustom for any
// other.
MVBendPreset MVGetBendPreset(const MVBendInfo& curve);
// The preset's own curve; false for Custom, which has none.
bool MVBendPresetCurve(int preset, MVBendInfo& curve);

// The grid: click an intersection to set or clear a point, drag a point to
// move it. Edits the dialog's points in place.
class MVBendPanel : public LPaintControlPrePaint {
public:
    static constexpr int kSteps = 12;

    explicit MVBendPanel(MVBendDialog& dialog) : m_dialog(dialog) {}

    void Prepaint(LPaintContext& context) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvMouseOut() override;

    // The intersection under a pixel of the control, or false.
    bool GetPositionIndexValue(int x, int y, int& index, int& value) const;
    // Where intersection (index, value) lies, in the control's pixels.
    void GetIntersection(int index, int value, int& x, int& y) const;
    // The end link: the last point before the end moves point 12 along.
    void SetEndLink();
    int GetEndLink() const { return m_endLink; }
    bool IsDragging() const { return m_dragIndex >= 0; }

private:
    void GetPanelRect(int& left, int& top, int& right, int& bottom) const;
    void ClearPoint(int index);
    void UpdateEndIndex(int index, int value);

    MVBendDialog& m_dialog;
    LGuiFont m_font;
    bool m_hasFont = false;
    bool m_moved = false;
    int m_endLink = -1;
    int m_dragIndex = -1;
    int m_dragValue = -1;
    int m_pressedIndex = -1;
    int m_pressedValue = -1;
};

class MVBendDialog : public LDialog {
public:
    static constexpr int kPanelId = 10000, kPresetLabelId = 10001, kPresetId = 10002, kHintId = 10003;
    static constexpr int kResetId = 10004, kCmPresetChanged = 20000;
    static constexpr int kResetImage = 777;
    static constexpr int kMaxPoints = 6;

    explicit MVBendDialog(const MVBendInfo& curve);
    ~MVBendDialog() override;

    bool Open(PView* parent);
    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    bool CmOk() override;

    // The panel changed the curve.
    void CurveEdited();

    MVBendInfo& GetCurve() { return m_curve; }
    MVBendPanel& GetPanel() { return m_panel; }

private:
    using LDialog::LayoutControls;
    void LayoutControls();
    void ApplyPreset();

    MVBendInfo m_curve;
    MVBendPanel m_panel;
    LCoolButtonContainer m_coolButtons;
};
