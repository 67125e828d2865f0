#pragma once

// The caret that shows where MIDI step input continues: a vertical line in
// score units, drawn at a fixed device width whatever the zoom, blinking
// with a period of one second, half hidden and half shown, hidden first.

#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "library/views/LView.h"

class LMacWindow;
class LPaintContext;

// The message the caret sends its window at every blink: the window has
// the editor view repaint the caret.
constexpr int kMVMidiInputCaretMessage = 10;

class MVMidiInputCaret {
public:
    static constexpr double kBlinkSeconds = 0.5;
    // Device pixels.
    static constexpr float kLineWidth = 2.0f;

    // window null or message -1: the caret blinks without telling anyone.
    explicit MVMidiInputCaret(LMacWindow* window = nullptr, int message = -1) : pWindow(window), nMessage(message)
    {
        timerBlink.Install(kBlinkSeconds);
    }
    // The blink timer goes with it.
    ~MVMidiInputCaret() { timerBlink.Remove(); }
    MVMidiInputCaret(const MVMidiInputCaret&) = delete;
    MVMidiInputCaret& operator=(const MVMidiInputCaret&) = delete;

    // Top of the line and its length, in score units. A moved caret starts
    // its cycle again, hidden: a shown one is hidden (and the window told)
    // before it goes.
    void Move(float x, float y, float height);
    // Nothing in the hidden phase. Resets the context's transform.
    void Draw(LPaintContext& context, const LMatrix<float>& transform) const;
    // The line's device pixels (right and bottom inclusive), with the
    // pen's width and a pixel of antialiasing to spare.
    LBoundingBox2T<int> GetDeviceBounds(const LMatrix<float>& transform) const;
    // A blink: the other phase, the window told, the next one armed. A
    // window that is gone ends the blinking with the caret shown.
    void tmntfTimer();
    bool IsBlinking() { return timerBlink.IsInstalled(); }

    float fX = 0;
    float fY = 0;
    float fHeight = 0;
    // The blinking's hidden phase, the first.
    bool bHidden = true;
    LGuiSolidBrush brush{LGuiColorAlpha{0, 0, 0, 255}};

private:
    bool CanNotify() const;
    void Notify() const;

    LMacWindow* pWindow = nullptr; // not owned; it owns the caret's view
    int nMessage = -1;
    // The window went away under a blink: shown for good.
    bool bStopped = false;
    // Its recursive lock keeps a re-arm and a removal apart.
    LTimerCallBack<MVMidiInputCaret> timerBlink{*this};
};
