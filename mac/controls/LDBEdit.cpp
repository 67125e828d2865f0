/*
 * Shows and edits a decibel level on a paint view. The level, range, warning point and drag
 * command are stored on the view as numbers, while the edit object holds only the drag flag, the
 * label font and size, and the last painted marker position. Setters store a value and ask for a
 * repaint; Paint reads the values back and records where the marker landed, which the mouse code
 * uses for its hit test. A drag runs the other way, from pixel to level to a command for the
 * window. The window operations at the end reach the edit by control id.
 */
#include "mac/controls/LDBEdit.h"

#include <algorithm>
#include <cstdio>

#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

const char kLDBEditValueKey[] = "kLDBEditValueKey";
const char kLDBEditMinValueKey[] = "kLDBEditMinValueKey";
const char kLDBEditMaxValueKey[] = "kLDBEditMaxValueKey";
const char kLDBEditWarnValueKey[] = "kLDBEditWarnValueKey";
const char kLDBEditDraggingCommandKey[] = "kLDBEditDraggingCommandKey";
const char kLDBEditKey[] = "kLDBEditKey";
const char kLDBEditDestroyerKey[] = "kLDBEditDestroyerKey";

namespace {

// Keeps a level within what a signed char holds, the same distance either side of zero: 200
// becomes 127 and -128 becomes -127.
int LDBEditLimit(int level)
{
    return std::clamp(level, -127, 127);
}

int LDBEditTrunc(double v)
{
    return LPaintTruncate(v);
}

void LDBEditFill(LPaintContext& context, int r, int g, int b, int x, int y, int w, int h)
{
    LGuiColorAlpha colour;
    // An 8-bit component moves into the high byte of a 16-bit one: 167 becomes 42752.
    colour.red = static_cast<uint16_t>(r << 8);
    colour.green = static_cast<uint16_t>(g << 8);
    colour.blue = static_cast<uint16_t>(b << 8);
    colour.alpha = 255;
    LGuiSolidBrush brush(colour);
    LPaintSurface::FillRect(context, brush, float(x), float(y), float(w), float(h));
}

} // namespace

int LDBEdit::Value(const void* key, int fallback) const
{
    PView* view = ValueView();
    return view ? static_cast<int>(view->GetAssociatedNumber(key, fallback)) : fallback;
}

void LDBEdit::SetValue(const void* key, int value)
{
    if (PView* view = ValueView())
        view->SetAssociatedNumber(key, value);
}

LDBEdit* LDBEdit::DBEditInit(LWindow& window, int id)
{
    // An edit made before on the view goes first, with its destroyer.
    if (auto* former = dynamic_cast<LDBEdit*>(
            LPaintControl::GetThisProperty(LMacWindow::GetControlHandle(window.GetRootView(), id)))) {
        if (PView* view = former->GetPaintView()) {
            // Removing the destroyer deletes the former edit, so the view is held separately and
            // the edit is not touched again. The plain pointer goes first, so GetDBEdit cannot
            // return a deleted edit.
            PRef<PView> keep;
            keep.Set(view);
            view->RemoveAssociatedValue(kLDBEditKey);
            view->RemoveAssociatedValue(kLDBEditDestroyerKey);
        }
    }
    auto* edit = new LDBEdit;
    edit->Init(window, id);
    PView* view = edit->GetPaintView();
    if (!view) {
        // No destroyer owns the edit yet, so it has to be deleted by hand here.
        delete edit;
        return nullptr;
    }
    view->SetAssociatedPointer(kLDBEditKey, edit);
    // From here the view owns the edit through the destroyer; the pointer stored above owns
    // nothing.
    PRef<LDBEditDestroyer> destroyer = PRef<LDBEditDestroyer>::Adopt(new LDBEditDestroyer(edit));
    view->SetAssociatedObject(kLDBEditDestroyerKey, destroyer.Get());
    // Only the range is reset. The level reads as 0 until SetLevel is called, or stays at what a
    // former edit left on the view.
    edit->SetRange(-36, 12, 0);
    // Dragging sends the control's own id as the command by default.
    edit->SetValue(kLDBEditDraggingCommandKey, id);
    edit->m_font.CreateFromDialog(window.GetRootView(), -2, false, false);
    edit->m_labelSize = LDBEditTrunc(edit->m_font.GetPointSize() * LMacFontSizeGetRatio() + 0.5);
    edit->Update();
    return edit;
}

LDBEdit* LDBEdit::GetDBEdit(PView* view)
{
    // The cast is unchecked, so nothing but an LDBEdit pointer may be stored under this key.
    return view ? static_cast<LDBEdit*>(view->GetAssociatedPointer(kLDBEditKey)) : nullptr;
}

void LDBEdit::SetRange(const LdB<signed char>& min, const LdB<signed char>& max, const LdB<signed char>& warn)
{
    SetValue(kLDBEditMinValueKey, min.Get());
    SetValue(kLDBEditMaxValueKey, max.Get());
    SetValue(kLDBEditWarnValueKey, warn.Get());
    Update();
}

void LDBEdit::SetLevel(const LdB<signed char>& level)
{
    const int min = Value(kLDBEditMinValueKey, -36);
    const int max = Value(kLDBEditMaxValueKey, 12);
    const int v = level.Get();
    // With a range of -36 to 12, a level of -50 is stored as -36 and 30 as 12. std::clamp would
    // require min <= max, which SetRange does not check.
    SetValue(kLDBEditValueKey, v <= min ? min : std::min(v, max));
    Update();
}

void LDBEdit::GetValues(int& level, int& min, int& max, int& warn) const
{
    // The fallbacks equal the range that DBEditInit stores.
    level = Value(kLDBEditValueKey, 0);
    min = Value(kLDBEditMinValueKey, -36);
    max = Value(kLDBEditMaxValueKey, 12);
    warn = Value(kLDBEditWarnValueKey, 0);
}

void LDBEdit::Paint(LPaintContext& context)
{
    PView* view = ValueView();
    if (!view)
        return;
    int level = 0, min = 0, max = 0, warn = 0;
    GetValues(level, min, max, warn);
    const double s = GetBackingScaleFactor();
    const PRect bounds = view->GetBounds();
    int width = 0, height = 0;
    context.GetClientAreaDimensions(width, height);
    LDBEditFill(context, 167, 174, 166, 0, 0, width, height);

    const int p = LDBEditTrunc(2 * s);
    const int W = LDBEditTrunc((bounds.size.width - 10) * s + 0.5);
    const int H = LDBEditTrunc((bounds.size.height - 4) * s + 0.5);
    // A range of no width counts as one decibel.
    const int span = max - min > 0 ? max - min : 1;
    // Pixels per decibel, at least one. At scale 1 a view 106 wide gives W 96; the range -36 to 12
    // spans 48, so k is 2. With warn at 0, w0 is 72, and a level of 6 gives d 12 and the marker at
    // 84.
    const float k = std::max(1.0f, float(W) / float(span));
    const int w0 = LDBEditTrunc((warn - min) * k);
    const int d = LDBEditTrunc((level - warn) * k);
    int r = p;
    // Above the warning point the bar is green up to w0 and red beyond it. Each part is a dark
    // rectangle with a lighter one inset by p.
    if (level > warn) {
        LDBEditFill(context, 102, 153, 51, p, p, w0, H);
        LDBEditFill(context, 153, 204, 102, 2 * p, 2 * p, w0 - 2 * p, H - 2 * p);
        LDBEditFill(context, 135, 10, 22, w0, p, d + p, H);
        LDBEditFill(context, 192, 0, 85, w0 + p, 2 * p, d - 3 * p, H - 2 * p);
        r = w0 + d;
    } else if (level > min) {
        // Here d is zero or negative: in the example above, a level of -10 gives d -20, a bar of
        // 52 and the marker at 54.
        const int v = w0 + d;
        LDBEditFill(context, 102, 153, 51, p, p, v, H);
        LDBEditFill(context, 153, 204, 102, 2 * p, 2 * p, v - p, H - 2 * p);
        r = v + p;
    }
    // A narrow view with k held at 1 can push the bar past its end, so the marker stops at W.
    const int x = std::min(r, W);
    m_markerX = x;
    const int m = LDBEditTrunc(8 * s);
    LDBEditFill(context, 0, 150, 255, x, p, m, H);
    LDBEditFill(context, 118, 214, 255, x + p, 2 * p, m - 2 * p, H - 2 * p);

    char text[16];
    // The limit keeps the text to "-127dB" at the longest, well within the buffer.
    std::snprintf(text, sizeof text, "%ddB", LDBEditLimit(level));
    LFontRestoreScope restore(context);
    LGuiFont font;
    // Undoes the ratio that DBEditInit multiplied into the label size.
    font.CocoaFontCreate(nullptr, float(m_labelSize) / LMacFontSizeGetRatio(), false, false, 400);
    context.font = font;
    LPaintSurface::_DrawText(context, text, LDBEditTrunc(4 * p + 0.5) + p, H / 4, 100000, 100000, kAlignmentXLeft,
                             kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, true);
}

void LDBEdit::EvLButtonDown(int x, int y)
{
    if (!IsEnabled())
        return;
    // Set before EvMouseMove is called, so the press itself takes the drag path and moves the
    // level to the pointer at once.
    m_dragging = true;
    SetCapture();
    EvMouseMove(x, y);
}

void LDBEdit::EvMouseMove(int x, int y)
{
    (void)y;
    PView* view = ValueView();
    if (!view || !IsEnabled())
        return;
    const double s = GetBackingScaleFactor();
    if (!m_dragging) {
        // The hit area is as wide as the marker Paint draws. Its position is 0 until the first
        // paint, and then nothing is hit.
        if (m_markerX > 0 && x >= m_markerX && x < m_markerX + LDBEditTrunc(8 * s))
            LGuiCursor::SetCursorTypeOpenHand();
        else
            LGuiCursor::SetCursorTypeArrow();
        return;
    }
    int level = 0, min = 0, max = 0, warn = 0;
    GetValues(level, min, max, warn);
    const int L = LDBEditTrunc((view->GetBounds().size.width - 4) * s + 0.5);
    if (L <= 0)
        return;
    // 64-bit: a wide drag over a wide range stays exact.
    const int64_t t = int64_t(x - LDBEditTrunc(2 * s)) * (max - min);
    // Rounds to the nearest decibel, halves away from zero. For a view 104 wide at scale 1, L is
    // 100; x 52 over -36 to 12 gives t 2400 and q 24, so the level becomes -12. A pointer left of
    // the bar gives min.
    const int64_t q = (t < 0 ? t - L / 2 : t + L / 2) / L;
    const int64_t wanted = q <= 0 ? min : std::min<int64_t>(min + q, max);
    SetLevel(LdB<signed char>(static_cast<signed char>(LDBEditLimit(static_cast<int>(wanted)))));
    Update();
    // Sent after the level is stored, so a handler that asks the window for the level gets the new
    // one. Each drag move sends it, even when the level stays the same; 0 sends nothing.
    const int command = Value(kLDBEditDraggingCommandKey, 0);
    LWindow* window = GetParentWindow();
    if (command != 0 && window)
        window->Command(command, 0);
    LGuiCursor::SetCursorTypePointingHand();
}

void LDBEdit::EvLButtonUp(int x, int y)
{
    m_dragging = false;
    PView* view = ValueView();
    const double s = GetBackingScaleFactor();
    const double width = view ? view->GetBounds().size.width : 0;
    const double height = view ? view->GetBounds().size.height : 0;
    if (x < 0 || y < 0 || x > LDBEditTrunc(width * s + 0.5) || y > LDBEditTrunc(height * s + 0.5))
        LGuiCursor::SetCursorTypeArrow();
    else if (IsEnabled())
        LGuiCursor::SetCursorTypeOpenHand();
    ReleaseCapture();
}

void LDBEdit::EvMouseOut()
{
    // Leaving the view during a drag must not release the capture; EvLButtonUp does that when the
    // drag ends.
    if (m_dragging)
        return;
    LGuiCursor::SetCursorTypeArrow();
    ReleaseCapture();
}

void LDBEdit::EvMouseWheel(int, int, int delta)
{
    int level = 0, min = 0, max = 0, warn = 0;
    GetValues(level, min, max, warn);
    // One event moves the level by at most a tenth of half the range, and at least 1 is allowed: a
    // range of 48 gives 2, so a delta of 5 adds 2. No command goes to the window.
    const int e = std::max(1, LDBEditTrunc(((max - min) / 2) * 0.1));
    const int step = std::clamp(delta, -e, e);
    // std::clamp needs its bounds in order, so a max below min is raised to min.
    const int wanted = std::clamp(level + step, min, std::max(min, max));
    SetLevel(LdB<signed char>(static_cast<signed char>(LDBEditLimit(wanted))));
}

void LDBEdit::EvMouseHWheel(int x, int y, int delta)
{
    EvMouseWheel(x, y, delta);
}

// ---- Window operations

namespace {

// Looks on the control's view first, then on the paint view of the paint control attached to it.
LDBEdit* LDBEditFind(const LMacWindow& window, int id)
{
    PView* view = window.GetControlHandle(id);
    LDBEdit* edit = LDBEdit::GetDBEdit(view);
    if (!edit)
        if (auto* paint = LPaintControl::GetThisProperty(view))
            edit = LDBEdit::GetDBEdit(paint->GetPaintView());
    return edit;
}

} // namespace

// Adds only the paint view; the level and range calls do nothing until DBEditInit has put an edit
// on it.
PView* LMacWindow::AddDBDisplay(int id)
{
    return AddPaintControl(id);
}

void LMacWindow::DBEditInit(int id)
{
    LDBEdit::DBEditInit(*this, id);
}

void LMacWindow::SetDBEditRange(int id, LdB<signed char> min, LdB<signed char> max, LdB<signed char> warn)
{
    if (LDBEdit* edit = LDBEditFind(*this, id))
        edit->SetRange(min, max, warn);
}

void LMacWindow::SetDBEdit(int id, LdB<signed char> level)
{
    if (LDBEdit* edit = LDBEditFind(*this, id))
        edit->SetLevel(level);
}

LdB<signed char> LMacWindow::GetDBEdit(int id) const
{
    LDBEdit* edit = LDBEditFind(*this, id);
    // A missing edit and a level of 0 give the same answer.
    if (!edit)
        return LdB<signed char>(0);
    int level = 0, min = 0, max = 0, warn = 0;
    edit->GetValues(level, min, max, warn);
    return LdB<signed char>(static_cast<signed char>(LDBEditLimit(level)));
}
