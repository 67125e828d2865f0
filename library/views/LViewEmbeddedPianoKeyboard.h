#pragma once

#include <cstdint>

#include "library/views/LViewPianoKeyboardWindow.h"
#include "mac/dialogs/LEmbeddedWindow.h"

// The inter-window message ids of the docked keyboard. The layout id is
// -1 until the owner sets one.
struct LEmbeddedPianoEventMessage {
    int32_t noteDown;
    int32_t noteUp;
    int32_t undock;
    int32_t close;
    int32_t layout;

    LEmbeddedPianoEventMessage(int32_t down, int32_t up, int32_t undockId, int32_t closeId)
        : noteDown(down), noteUp(up), undock(undockId), close(closeId), layout(-1)
    {
    }
};

// The panel as a column of two by three buttons beside the keys.
class LViewEmbeddedPianoKeyboardControlPanel : public LViewPianoKeyboardControlPanel {
public:
    using LViewPianoKeyboardControlPanel::LViewPianoKeyboardControlPanel;

    void Layout() override;
};

// The docked surface: short keys, and a control panel that can be hidden.
class LViewEmbeddedPianoKeyboardSurface : public LViewPianoKeyboardSurface {
public:
    LViewEmbeddedPianoKeyboardSurface();

    void ViewInit() override;
    void Layout() override;

    void SendPanelShow();
};

// The piano keyboard docked in the main window, with an optional caption
// bar and a control panel at the left of the keys.
class LViewEmbeddedPianoKeyboard : public LEmbeddedWindow {
public:
    enum : int {
        kCaptionId = 5001,
        kUndockId = 5002,
        kCloseId = 5003,
    };

    LViewEmbeddedPianoKeyboard(PView* owner, const LEmbeddedPianoEventMessage& messages,
                               LViewPianoKeyboardKeyRange* range);
    ~LViewEmbeddedPianoKeyboard() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int data) override;
    void LayoutControls(int x, int y, int w, int h) override;

    void SetupResponsiveLayout(int side);
    void CmPiano(int value);
    void PianoNote(int value);
    void CmCaptionShow();
    void PianoMenuShow();
    bool HandleKeyDown(LKey key);
    bool HandleKeyUp(LKey key);

    LViewEmbeddedPianoKeyboardSurface& GetSurface() { return surface; }
    bool IsCaptionShown() const { return captionShown; }
    LGUILayoutResponsiveSwapCellTemplate<LWindow>* GetCaptionRow() const { return captionRow; }

protected:
    LViewEmbeddedPianoKeyboardSurface surface;
    PView* ownerView;
    LEmbeddedPianoEventMessage messageIds;
    uint32_t* noteOnTimes;
    LViewPianoKeyboardKeyRange* keyRange;
    LToolTip tooltips;
    bool captionShown = true;
    LGUILayoutResponsiveSwapCellTemplate<LWindow>* captionRow = nullptr;

private:
    void Send(int id, long first, long second) { SendInterWinMessage(ownerView, id, first, second); }
};
