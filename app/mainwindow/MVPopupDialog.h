#pragma once

// The small popup next to a metronome button: a thin-frame window that
// closes when it loses the focus, holding the metronome's volume slider.

#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/windows/LKey.h"
#include "mac/dialogs/LKeyDialog.h"

class LKeyHandler;
class LMacWindow;

// One slider for the metronome's master volume in whole decibels, kept in
// "MetronomeMasterVolume"; the main window hears of every move (message 9).
class MVMetronomeVolumePanel : public LEmbeddedWindow {
public:
    static constexpr int kSliderId = 10000;
    static constexpr int kMaxLevel = 12;
    static constexpr int kMinLevel = -48;
    static constexpr int kRange = 60;
    static constexpr int kSilent = -127;

    MVMetronomeVolumePanel() : LEmbeddedWindow(false, false, false) {}
    void SetTarget(LMacWindow* target) { pTarget = target; }

    void InitDialog() override;
    void LayoutControls(int x, int y, int w, int h) override;
    void Command(int id, int extra) override;
    void DestroyDialog() override {}
    void EvMetronomeValueChanged();

    // The slider position (0 to 100) of a stored volume, and the volume a
    // position stores.
    static int SliderFromStored(int stored);
    static int StoredFromSlider(int level);

private:
    LMacWindow* pTarget = nullptr; // not owned
};

class MVPopupDialog : public LModelessKeyDialog {
public:
    // keys: where the keys it does not take go; may be null.
    MVPopupDialog(LMacWindow* main, LKeyHandler* keys);
    ~MVPopupDialog() override = default;

    // Shows the popup over the parent's view and returns once it has
    // closed: true after OK or Cancel, false when it lost the focus.
    using LModelessKeyDialog::Open;
    bool Open(LMacWindow* parent, int x, int y, int w, int h, const char* helpTopic);

    void InitDialog() override;
    void LayoutControls(int x, int y, int w, int h) override;
    void DestroyDialog() override;
    bool CmOk() override;
    bool CmCancel() override;
    void CmHelp() override;

    bool EvKeyDown(LKey key) override;
    bool EvKeyRepeat(LKey key) override;
    bool EvKeyUp(LKey key) override;
    bool EvChar(const char* text) override;

    MVMetronomeVolumePanel& GetPanel() { return panel; }
    bool GetResult() const { return bResult; }

private:
    LKeyHandler* pKeys; // not owned
    LMacWindow* pParent = nullptr; // not owned
    MVMetronomeVolumePanel panel;
    char szHelpTopic[260] = {};
    int nX = 0, nY = 0, nWidth = 0, nHeight = 0;
    bool bResult = false;
};

// How the main window runs its popup (Open, which returns once it has
// closed); tests stand in for the loop. Null restores Open.
using MVPopupDialogOpener = bool (*)(MVPopupDialog& popup, LMacWindow* parent, int x, int y, int w, int h);
MVPopupDialogOpener MVSetPopupDialogOpener(MVPopupDialogOpener opener);
