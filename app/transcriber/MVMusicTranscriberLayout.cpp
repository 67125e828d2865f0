// The transcriber window's arrangement: the upper area in either time
// direction, the strip of transport buttons and sliders, the scroll bar
// kept in step with the position, the waveform view and the roll's colours.

#include <cstdio>

#include "app/transcriber/MVMusicTranscriberWindow.h"
#include "library/core/LSettings.h"
#include "library/sound/LGenSourceOpen.h"
#include "library/sound/LSoundConvertChannels.h"
#include "mac/menus/LToolBar.h"

namespace {

// x rounded to the nearest pixel by adding 0.5 and truncating.
int MVMTPx(double x)
{
    return static_cast<int>(x + 0.5);
}

// The lowest byte becomes the first component: 0x102030 gives LGuiColor8(0x30, 0x20, 0x10). The
// unsigned copy keeps sign bits out of the right shifts.
LGuiColor MVMTColorFromBGR(int value)
{
    const unsigned v = static_cast<unsigned>(value);
    return LGuiColor8(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
}

} // namespace

// A label's measured text with a character's room to spare: the toolkit's
// label wraps text that fills it exactly.
static int MVMTLabelWidth(unsigned measured, float cw)
{
    return static_cast<int>(measured) + MVMTPx(cw);
}

bool MVMusicTranscriberWindow::LayoutControls(int width, int height)
{
    // Without a root view there is nothing to place, and the call still reports success.
    if (!m_rootView)
        return true;
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    const int W = width, H = height;
    // 1. The status bar's three parts.
    const int edges[3] = {W - MVMTPx(55 * cw), W - MVMTPx(40 * cw), -1};
    // Both inner edges are measured from the right, so the first part alone takes up a change of
    // width. With W = 1000 and cw = 8 they lie at 560 and 680.
    StatusBarSetParts(3, edges);
    // 2. The height left for the controls; a shown info bar takes its
    // own room too, so that it never covers the strip.
    int x = 0, y = 0, w = W, h = H;
    _LayoutBase(x, y, w, h);
    const int infoBar = GetInfoBar().IsShown() ? GetInfoBar().GetBarHeight() : 0;
    // With H = 800, ch = 16 and no info bar this is 800 - 20 - 15 = 765.
    const int available = H - MVMTPx(1.23 * ch) - MVMTPx(0.94 * ch) - infoBar;
    // 3, 4. The upper area, then the strip below it.
    int top = 0;
    if (nOrientation == MusicTranscriberVertical)
        LayoutControlsVertical(W, available, top);
    else
        LayoutControlsHorizontal(W, available, top);
    // The strip comes last because top is only known once one of the two layouts above has written
    // it.
    LayoutControlsLower(W, 0, top);
    return true;
}

// Stacks the rows from the tool bar down and gives the roll and keyboard the height M that the
// others leave. A row that is switched off has height 0, so the roll gains its room. B is kept
// free for the strip, which makes lowerTop equal height - B. With height = 765, ch = 16, cw = 8,
// tb = 30 and every row on, M = 765 - (28 + 50 + 56 + 74 + 30) = 527 and lowerTop = 715.
void MVMusicTranscriberWindow::LayoutControlsHorizontal(int width, int height, int& lowerTop)
{
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    const int tb = LToolBar::GetToolBarHeight(m_rootView);
    const int B = MVMTPx(3.15 * ch);
    const int wh = bShowWave ? MVMTPx(4.6 * ch) : 0;
    const int kw = MVMTPx(7.7 * ch);
    const int ta = bShowTimeAxis ? MVMTPx(7 * cw) : 0;
    const int sb = bScrollBarNeeded ? MVMTPx(3.5 * cw) : 0;
    const int M = height - (sb + B + ta + wh + tb);
    const int y = tb;
    MoveControlPixels(kMVMTWaveId, kw, y, width - kw, wh);
    ShowControl(kMVMTWaveId, bShowWave);
    waveControl.SetWaveCursor(0);
    waveControl.SetFrame(nPosition, nVisibleSamples);
    MoveControlPixels(kMVMTKeyboardId, 0, y + wh, kw, M);
    MoveControlPixels(kMVMTRollId, kw, y + wh, width - kw, M);
    MoveControlPixels(kMVMTTimeAxisId, kw, y + wh + M, width - kw, ta);
    ShowControl(kMVMTTimeAxisId, bShowTimeAxis);
    MoveControlPixels(kMVMTHScrollId, kw, y + wh + M + ta, width - kw, sb);
    lowerTop = y + wh + M + ta + sb;
}

void MVMusicTranscriberWindow::LayoutControlsVertical(int width, int height, int& lowerTop)
{
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    const int tb = LToolBar::GetToolBarHeight(m_rootView);
    const int B = MVMTPx(3.15 * ch);
    const int wh = bShowWave ? MVMTPx(4.6 * ch) : 0;
    const int kh = MVMTPx(7.7 * ch);
    const int ta = bShowTimeAxis ? MVMTPx(7 * cw) : 0;
    const int sb = bScrollBarNeeded ? MVMTPx(3.5 * cw) : 0;
    // The time axis and scroll bar are columns here, so ta and sb narrow the roll and do not enter
    // M, while the keyboard's row kh does. With height = 765, kh = 123, B = 50, wh = 74 and tb =
    // 30, M is 488 and lowerTop is again height - B = 715.
    const int M = height - (kh + B + wh + tb);
    const int y = tb;
    MoveControlPixels(kMVMTWaveId, 0, y, width, wh);
    ShowControl(kMVMTWaveId, bShowWave);
    waveControl.SetWaveCursor(nPosition);
    // The frame starts one kMVMTRate before the position and is two long, which puts the position
    // in its middle. At position 0 its start is therefore negative.
    waveControl.SetFrame(nPosition - kMVMTRate, 2 * kMVMTRate);
    MoveControlPixels(kMVMTTimeAxisId, 0, y + wh, ta, M);
    ShowControl(kMVMTTimeAxisId, bShowTimeAxis);
    MoveControlPixels(kMVMTRollId, ta, y + wh, width - ta - sb, M);
    MoveControlPixels(kMVMTVScrollId, width - sb, y + wh, sb, M);
    MoveControlPixels(kMVMTKeyboardId, ta, y + wh + M, width - ta - sb, kh);
    lowerTop = y + wh + M + kh;
}

// Fills the strip from left to right; each group starts from the x the previous one reached, so
// the order of the steps matters. Buttons are squares of side B, o centres a label in that height,
// and s sets the sliders higher than the labels. For ch = 16: B = 50, Lh = 20, o = 15 and s = 15 -
// 7 = 8.
void MVMusicTranscriberWindow::LayoutControlsLower(int width, int unused, int top)
{
    (void)unused;
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    const int B = MVMTPx(3.15 * ch);
    const int Lh = MVMTPx(1.23 * ch);
    const int o = (B - Lh) / 2;
    const int g = MVMTPx(1.25 * cw);
    const int sw = MVMTPx(13.3 * cw);
    const int sh = MVMTPx(2.3 * ch);
    const int s = o - MVMTPx(0.94 * ch) / 2;

    // 1. The seven buttons.
    const int buttons[7] = {kMVMTPlayId,        kMVMTStopId,  kMVMTRestartId, kMVMTRewindId,
                            kMVMTFastForwardId, kMVMTScrubId, kMVMTLoopId};
    for (int k = 0; k < 7; ++k)
        MoveControlPixels(buttons[k], 2 + k * (B + 1), top, B, B);
    // The right edge of the last button: with B = 50 it starts at 2 + 6 * 51 = 308 and ends at
    // 358, which is 7 * 50 + 8.
    const int x0 = 7 * B + 8;

    // 2. Speed.
    int x = x0 + 10;
    // The format string is measured instead of the current label, so the width does not depend on
    // the speed and the controls to the right keep their places when CmChangeSpeed rewrites the
    // text.
    int lw = MVMTLabelWidth(MeasureStaticTextWidthPixels("Speed (%i%%):"), cw);
    MoveControlPixels(kMVMTSpeedLabelId, x, top + o, lw, Lh);
    int sliderX = x + lw;
    MoveControlPixels(kMVMTSpeedId, sliderX, top + s, sw, sh);

    // 3. Gain.
    const int A = sw + 2 * g;
    x = sliderX + A;
    lw = MVMTLabelWidth(MeasureStaticTextWidthPixels("Gain:"), cw);
    MoveControlPixels(kMVMTGainLabelId, x, top + o, lw, Lh);
    sliderX = x + lw;
    MoveControlPixels(kMVMTGainId, sliderX, top + s, sw, sh);

    // 4. Tuning, as wide as its widest text.
    x = sliderX + A;
    lw = MVMTLabelWidth(MeasureStaticTextWidthPixels(kMVMTTuningLabelId), cw);
    // Plus and minus can differ in width, so both signs are tried and the wider result wins over
    // the current label's width.
    for (double v : {0.5, -0.5}) {
        char text[64];
        std::snprintf(text, sizeof text, "Tuning (%+.1f):", v);
        const int m = MVMTLabelWidth(MeasureStaticTextWidthPixels(text), cw);
        if (m > lw)
            lw = m;
    }
    MoveControlPixels(kMVMTTuningLabelId, x, top + o, lw, Lh);
    sliderX = x + lw;
    MoveControlPixels(kMVMTTuningId, sliderX, top + s, sw, sh);

    // 5. Threshold, shrunk to the room left.
    x = sliderX + sw + g;
    lw = MVMTLabelWidth(MeasureStaticTextWidthPixels(kMVMTThresholdLabelId), cw);
    MoveControlPixels(kMVMTThresholdLabelId, x, top + o, lw, Lh);
    sliderX = x + lw;
    int tw = 2 * sw;
    // The slider wants two normal widths but must end 2 pixels before the edge. With width = 1200,
    // sliderX = 1050 and sw = 106, 212 would reach 1262, so it gets 148. If even its start lies
    // beyond the edge, the width is held at 0.
    if (sliderX + tw > width)
        tw = width - 2 - sliderX;
    if (tw < 0)
        tw = 0;
    MoveControlPixels(kMVMTThresholdId, sliderX, top + s, tw, sh);

    // 6. The time read-out and the level meter, while they fit.
    x = sliderX + tw + g;
    const int timeWidth = MVMTPx(19 * cw);
    // A threshold slider that was cut short leaves no room, so this test fails and both displays
    // are hidden. Otherwise the meter takes whatever remains after the time, provided that is at
    // least 14 characters: 112 pixels at cw = 8.
    if (x + timeWidth <= width - 2) {
        MoveControlPixels(kMVMTTimeDisplayId, x, top, timeWidth, B);
        ShowControl(kMVMTTimeDisplayId, true);
        x += timeWidth + g;
        const int rest = width - 2 - x;
        if (rest >= MVMTPx(14 * cw)) {
            MoveControlPixels(kMVMTLevelId, x, top, rest, B);
            ShowControl(kMVMTLevelId, true);
        } else {
            ShowControl(kMVMTLevelId, false);
        }
    } else {
        ShowControl(kMVMTTimeDisplayId, false);
        ShowControl(kMVMTLevelId, false);
    }
}

// Brings the roll, time axis, keyboard and scroll bars into one orientation. Views are redrawn
// only when theirs changes, but the scroll bars and the layout are redone on every call.
// nOrientation is set first because LayoutControls picks its branch from it.
void MVMusicTranscriberWindow::SetOrientation(MusicTranscriberOrientation orientation)
{
    nOrientation = orientation;
    if (tfftWindow.orientation != orientation) {
        tfftWindow.orientation = orientation;
        tfftWindow.Update();
    }
    if (timeAxis.orientation != orientation) {
        timeAxis.orientation = orientation;
        timeAxis.Update();
    }
    // The keyboard lies along the pitch axis: upright beside a horizontal
    // roll, flat below a vertical one.
    const int keys = orientation != MusicTranscriberVertical ? 1 : 0;
    if (keyboard.orientation != keys) {
        keyboard.orientation = keys;
        keyboard.Update();
    }
    const bool vertical = orientation == MusicTranscriberVertical;
    // The other direction's bar is hidden unconditionally, since the layout for this direction
    // does not place it.
    ShowControl(vertical ? kMVMTHScrollId : kMVMTVScrollId, false);
    ShowControl(vertical ? kMVMTVScrollId : kMVMTHScrollId, bScrollBarNeeded);
    RelayoutControls(*this);
}

void MVMusicTranscriberWindow::CmSwitchOrientation()
{
    SetOrientation(nOrientation == MusicTranscriberHorizontal ? MusicTranscriberVertical
                                                              : MusicTranscriberHorizontal);
    char text[16];
    std::snprintf(text, sizeof text, "%d", nOrientation);
    LUserSettingSetString("Settings", "iOrientation", text);
}

// Maps a sample position onto the bar's travel, which is the range less the thumb. The vertical
// bar runs backwards, with the start of the recording at the bottom: with a travel of 900, a
// quarter of the length gives 225 horizontally and 675 vertically.
void MVMusicTranscriberWindow::SetScrollBar(int position)
{
    if (!bLoaded || engineSource.IsErrorSource() || !engineSource->IsOK())
        return;
    const float length = static_cast<float>(engineSource->GetEndSample());
    if (length <= 0)
        return;
    const float room = static_cast<float>(kMVMTScrollRange - nScrollThumb);
    const int value = static_cast<int>(static_cast<float>(position) / length * room);
    if (nOrientation == MusicTranscriberVertical)
        SBSetPosition(kMVMTVScrollId, kMVMTScrollRange - nScrollThumb - value);
    else
        SBSetPosition(kMVMTHScrollId, value);
}

// The inverse of SetScrollBar: the user's bar position becomes a sample position. The bar itself
// is not set again here, so it stays where the user put it.
void MVMusicTranscriberWindow::EvScroll()
{
    if (!bLoaded || engineSource.IsErrorSource() || !engineSource->IsOK())
        return;
    const long long length = PlaybackLength();
    if (length <= 0)
        return;
    // The thumb stands for the visible share: a span of a tenth of the length takes a tenth of the
    // range. When everything is visible no travel remains, and the check below also prevents a
    // division by zero.
    const int thumb = static_cast<int>(double(tfftWindow.span) / double(length) * kMVMTScrollRange);
    const int room = kMVMTScrollRange - thumb;
    if (room <= 0)
        return;
    const bool vertical = nOrientation == MusicTranscriberVertical;
    const int value = SBGetPosition(vertical ? kMVMTVScrollId : kMVMTHScrollId);
    long long position = static_cast<long long>(double(value) / double(room) * double(length));
    if (vertical)
        position = engineSource->GetEndSample() - position;
    if (position < 0)
        position = 0;
    // An unchanged position ends here, which spares the player a needless seek.
    if (position == nPosition)
        return;
    nPosition = position;
    tfftWindow.SetFramePosition(position);
    SetWaveFrame(position);
    timeAxis.SetFramePosition(double(position) / PlaybackRate());
    player.Seek(position);
}

void MVMusicTranscriberWindow::ShowWaveControl(bool mayAsk)
{
    LSoundSource wave;
    if (szFilePath[0]) {
        bool ask = mayAsk;
        LGenSourceOpenInterfaceGUI context(&ask, m_rootView);
        ProcessGenSourceOpenSource<LGenSourceOpenInterfaceGUI>(wave, szFilePath, context, false, nullptr);
        // The error test comes first so that an error source is not asked for its rate.
        if (wave.IsErrorSource() || wave->GetSampleRate() != kMVMTRate)
            LSPConvertSourceRateChannels(kMVMTRate, 2, wave);
    }
    // Also reached with an empty path: Start stops the old view before it looks at the new source.
    waveControl.Start(wave);
    // Must follow Start, which resets the overview position when it accepts a source.
    SetWaveFrame(nPosition);
}

void MVMusicTranscriberWindow::SetTFFTColors()
{
    const int background = LUserSettingGet<int>("Settings", "TranscriberBGColor", 0);
    tfftWindow.SetBGColor(MVMTColorFromBGR(background));
    const int foreground = LUserSettingGet<int>("Settings", "TranscriberFGColor", 0xffffff);
    const unsigned v = static_cast<unsigned>(foreground);
    tfftWindow.foregroundColor = MVMTColorFromBGR(foreground);
    // The same bytes as foregroundColor, scaled to 0..1: 0x80 becomes about 0.502.
    tfftWindow.highLevelColor[0] = float(v & 0xff) / 255.0f;
    tfftWindow.highLevelColor[1] = float((v >> 8) & 0xff) / 255.0f;
    tfftWindow.highLevelColor[2] = float((v >> 16) & 0xff) / 255.0f;
    tfftWindow.Update();
}
