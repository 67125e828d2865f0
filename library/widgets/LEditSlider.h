#pragma once

#include <cstdint>

#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/drawing/LPaintBackground.h"

// An integer in a fixed range, edited in an up-down number field and a
// track bar that follow each other. It takes the place of a placeholder
// control in a dialog and sends the placeholder's id to the dialog as a
// command on every change.
class LEditSlider : public LEmbeddedWindow, public LPaintBackground {
public:
    enum : int {
        kTrackBarId = 7001,
        kNumberId = 7002,
        kNumberTextId = 7003,
        kCmTrackBarMoved = 7004,
        kCmNumberChanged = 7007,
        kCmNumberFocusLost = 7009,
    };

    LEditSlider(int32_t minimum, int32_t maximum);
    ~LEditSlider() override;

    // Replaces the window's control with the id, taking its rectangle.
    void Init(LWindow& window, int id);

    int GetValue() const;
    void SetValue(int value);
    void SetValueNoNotify(int value);
    bool IsValueValid() const;

    int32_t GetMinimum() const { return m_minimum; }
    int32_t GetMaximum() const { return m_maximum; }
    int32_t GetChangeCommand() const { return m_changeCommand; }

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int extra) override;
    void CmHelp() override;
    void LayoutControls(int x, int y, int w, int h) override;

private:
    int TrackBarPositionFor(int value) const;
    void TrackBarUpdate();
    void NumberUpdate();
    void FocusLostUpdate();
    void SendChange();

    int32_t m_minimum;
    int32_t m_maximum;
    int32_t m_changeCommand = 0;
    bool m_updating = false;
};
