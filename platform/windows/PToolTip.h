#pragma once

// The hover tooltips of views: resting the pointer on a view with a
// tooltip (its own, or the nearest ancestor's) shows the text in a small
// box below the pointer after a delay; a press, the wheel, leaving the
// window or moving to another view takes it away. One for the
// application, on the main loop.

class PView;
class PWindow;

// The rest before a tooltip shows.
constexpr long long PToolTipDelayMicroseconds = 800 * 1000;

// What the window's mouse delivery tells: the pointer rests over the view
// (null: over nothing with a tooltip), or the tooltip must go.
void PToolTipPointerMoved(PWindow* window, PView* view);
// A view's tooltip changed: over the pointer, the new text shows after the
// rest (unless a press or key dismissed it there).
void PToolTipViewChanged(PView* view);
// The pointer stays where it is, but the tooltip goes until it moves to
// another view.
void PToolTipDismiss();
// A window closes or goes away: its tooltip goes with it.
void PToolTipWindowClosing(PWindow* window);
// The box shown now and its text, for tests; null and "" when none shows.
PWindow* PToolTipGetShownWindow();
const char* PToolTipGetShownText();
