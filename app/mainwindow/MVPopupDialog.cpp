/*
 * Runs a popup around one slider that sets the metronome volume. Open keeps the rectangle and help
 * topic, opens the frame and stays in the key loop until the popup has closed, while the embedded
 * panel fills the client area. A slider move reaches the panel's Command, is turned into decibels,
 * written to the settings and then announced to the main window, so it is stored while the popup
 * is still open. Key presses other than Escape and Return go to the handler given at construction.
 */
#include "app/mainwindow/MVPopupDialog.h"

#include <cstdio>

#include "library/core/LSettings.h"
#include "mac/services/LHelpPage.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LValueControls.h"

// ---- MVMetronomeVolumePanel

int MVMetronomeVolumePanel::SliderFromStored(int stored)
{
    // Silence (-127) is raised to kMinLevel like any other low value, so it lands on position 0. A
    // stored -3 gives 45 * 100 / 60 = 75.
    int v = stored > 127 ? 127 : stored;
    if (v < -126)
        v = kSilent;
    if (v < kMinLevel)
        v = kMinLevel;
    if (v > kMaxLevel)
        v = kMaxLevel;
    return (v - kMinLevel) * 100 / kRange;
}

int MVMetronomeVolumePanel::StoredFromSlider(int level)
{
    // The integer division drops the fraction: position 75 gives -48 + 45 = -3, while positions 0
    // and 1 both give -48, which is stored as -127.
    int v = kMinLevel + level * kRange / 100;
    if (v < kMinLevel)
        v = kMinLevel;
    if (v > kMaxLevel)
        v = kMaxLevel;
    // The bottom of the slider is silence, not -48 dB.
    return v == kMinLevel ? kSilent : v;
}

void MVMetronomeVolumePanel::InitDialog()
{
    AddVolumeSlider(kSliderId);
    auto* slider = dynamic_cast<LCocoaVolumeSliderImpl*>(GetControlHandle(kSliderId));
    if (!slider)
        return;
    slider->InitializeControl(this, kLVolumeIconMinResource, kLVolumeIconMaxResource);
    slider->SetMinLevel(0);
    slider->SetMaxLevel(100);
    slider->SetLevel(SliderFromStored(LUserSettingGet<int>("Settings", "MetronomeMasterVolume", -3)));
}

void MVMetronomeVolumePanel::LayoutControls(int x, int y, int w, int h)
{
    MoveControlPixels(kSliderId, x, y, w, h);
}

void MVMetronomeVolumePanel::Command(int id, int extra)
{
    if (id == kSliderId) {
        EvMetronomeValueChanged();
        return;
    }
    LEmbeddedWindow::Command(id, extra);
}

void MVMetronomeVolumePanel::EvMetronomeValueChanged()
{
    auto* slider = dynamic_cast<LCocoaVolumeSliderImpl*>(GetControlHandle(kSliderId));
    if (!slider)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", StoredFromSlider(slider->GetLevel()));
    // The message below carries no level, so the setting has to hold the new value before it is
    // sent.
    LUserSettingSetString("Settings", "MetronomeMasterVolume", text);
    if (pTarget)
        LMacWindow::SendInterWinMessage(pTarget->GetRootView(), 9, 0, 0);
}

// ---- MVPopupDialog

MVPopupDialog::MVPopupDialog(LMacWindow* main, LKeyHandler* keys) : pKeys(keys)
{
    panel.SetTarget(main);
}

bool MVPopupDialog::Open(LMacWindow* parent, int x, int y, int w, int h, const char* helpTopic)
{
    // InitDialog places the window from these members, so they are set before the frame opens.
    pParent = parent;
    nX = x;
    nY = y;
    nWidth = w;
    nHeight = h;
    std::snprintf(szHelpTopic, sizeof szHelpTopic, "%s", helpTopic ? helpTopic : "");
    bResult = false;
    if (!parent || !OpenBlankThinFrame(parent->GetRootView()))
        return false;
    ShowWindow(true);
    ProcessKeysLoop();
    return bResult;
}

void MVPopupDialog::InitDialog()
{
    MoveWindowPixels(nX, nY, nWidth, nHeight, true);
    int w = 0, h = 0;
    GetClientSize(w, h);
    panel.Init(*this, w, h);
    panel.MovePixels(0, 0, w, h);
    SetAutoCloseOnFocusLost(true);
}

void MVPopupDialog::LayoutControls(int, int, int w, int h)
{
    panel.MovePixels(0, 0, w, h);
}

void MVPopupDialog::DestroyDialog()
{
    panel.Destroy();
}

bool MVPopupDialog::CmOk()
{
    bResult = true;
    return true;
}

bool MVPopupDialog::CmCancel()
{
    // Cancel reports the same as OK: each slider move is already stored, and there is nothing to
    // roll back.
    bResult = true;
    return true;
}

void MVPopupDialog::CmHelp()
{
    if (szHelpTopic[0])
        LOpenHelpPage(GetRootView(), szHelpTopic);
    else if (pParent)
        pParent->PostCommand(LFourCharCode('a', 'h', 'l', 'p'));
}

bool MVPopupDialog::EvKeyDown(LKey key)
{
    // Escape and Return are posted as commands, so the key handler returns before the popup acts
    // on them.
    if (key == LKey(LKeyValueOfCode(kLKeyCodeEscape))) {
        PostCommand(kCmCancel);
        return true;
    }
    if (key == LKey(LKeyValueOfCode(kLKeyCodeReturn))) {
        PostCommand(kCmOk);
        return true;
    }
    return pKeys ? pKeys->EvKeyDown(key) : false;
}

bool MVPopupDialog::EvKeyRepeat(LKey key)
{
    return pKeys ? pKeys->EvKeyRepeat(key) : false;
}

bool MVPopupDialog::EvKeyUp(LKey key)
{
    return pKeys ? pKeys->EvKeyUp(key) : false;
}

bool MVPopupDialog::EvChar(const char* text)
{
    return pKeys ? pKeys->EvChar(text) : false;
}
