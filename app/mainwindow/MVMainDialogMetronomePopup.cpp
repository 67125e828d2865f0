// The metronome volume popup under its button: one at a time, a small
// slider window that closes when it loses the focus.

#include <cmath>
#include <new>

#include "app/mainwindow/MVPopupDialog.h"
#include "app/mainwindow/MainDialog.h"

namespace {

bool MVOpenPopupDialog(MVPopupDialog& popup, LMacWindow* parent, int x, int y, int w, int h)
{
    return popup.Open(parent, x, y, w, h, nullptr);
}

MVPopupDialogOpener gMVPopupDialogOpener = MVOpenPopupDialog;

} // namespace

MVPopupDialogOpener MVSetPopupDialogOpener(MVPopupDialogOpener opener)
{
    MVPopupDialogOpener before = gMVPopupDialogOpener;
    gMVPopupDialogOpener = opener ? opener : MVOpenPopupDialog;
    return before;
}

bool MainDialog::MetronomePopupPlace(bool fromPanel, int w, int h, int& x, int& y)
{
    (void)h;
    int bx = 0, by = 0, bw = 0, bh = 0;
    if (fromPanel) {
        PView* button = GetControlHandle(kMainDialogMetronomeVolumeId);
        if (!button || !_IsControlVisible(button))
            button = GetControlHandle(kMainDialogPlaybackMenuId);
        if (!button || !_IsControlVisible(button))
            return false;
        _GetControlGeometryPixels(button, bx, by, bw, bh);
        // Kept inside the window's right edge.
        int cw = 0, ch = 0;
        GetClientSize(cw, ch);
        if (bx + w > cw)
            bx = cw - w;
        if (bx < 0)
            bx = 0;
    } else if (!GetTabbedToolBarControlBounds(2047, bx, by, bw, bh)) {
        return false;
    }
    LPoint point;
    point.x = bx;
    point.y = by + bh;
    ClientToScreen(GetRootView(), &point);
    x = point.x;
    y = point.y;
    return true;
}

void MainDialog::CmMetronomeVolumePopup(bool fromPanel)
{
    if (!fromPanel)
        SetTabToolBarCurSel(1);
    if (!pFocusedScoreWindow || !pFocusedView) {
        ShowTipOpenScore("MIDI", GetCurrentTab());
        return;
    }
    // An open popup closes first. It is freed by the call that opened it,
    // once its own loop has returned, never under it.
    if (pMetronomePopup)
        pMetronomePopup->Close();
    const double s = GetBackingScaleFactor() > 0 ? GetBackingScaleFactor() : 1;
    const int w = int(std::floor(20 * 8 * s + 0.5)), h = int(std::floor(1.8 * 17 * s + 0.5));
    int x = 0, y = 0;
    if (!MetronomePopupPlace(fromPanel, w, h, x, y))
        return;
    auto* popup = new (std::nothrow) MVPopupDialog(this, nullptr);
    if (!popup)
        return;
    pMetronomePopup = popup;
    gMVPopupDialogOpener(*popup, this, x, y, w, h);
    if (pMetronomePopup == popup)
        pMetronomePopup = nullptr;
    DeleteChildWindowLater(popup);
}
