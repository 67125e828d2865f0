#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

class PFont;
class PTextLayout;
class PTimer;

// Arrow sides of a tip: which edge or corner carries the arrow.
enum LTooltipArrowSide : int {
    kLTooltipArrowNone = 0,
    kLTooltipArrowTop = 1,
    kLTooltipArrowTopRight = 2,
    kLTooltipArrowTopLeft = 3,
    kLTooltipArrowBottom = 4,
    kLTooltipArrowBottomRight = 5,
    kLTooltipArrowBottomLeft = 6,
    kLTooltipArrowLeft = 7,
    kLTooltipArrowRight = 8,
};

// The widest text of a tip before it wraps, and the tallest, in points.
constexpr float kLTooltipMaxTextWidth = 290;
constexpr float kLTooltipMaxTextHeight = 1000;
// A shown tip hides itself after this long.
constexpr int64_t kLTooltipHideMicroseconds = 10 * 1000 * 1000;
// The grey a tip is filled with.
constexpr double kLTooltipFillGrey = 235.0 / 255.0;

// The content of a tip panel: the text in a box, for a bubble with rounded
// corners and an arrow on one side. Flipped.
class LCocoaTooltipView : public PView {
public:
    LCocoaTooltipView(PRect frame, const char* text, bool bubble);
    bool IsFlipped() const override { return true; }

    // Null leaves the tip without content; the same text again is ignored.
    void SetText(const char* text);
    bool HasText() const { return m_hasText; }
    const char* GetText() const { return m_text.GetString(); }
    bool IsBubble() const { return m_bubble; }
    int GetArrowSide() const { return m_arrowSide; }
    void SetArrowSide(int side) { m_arrowSide = side; }
    float GetArrowSize() const { return m_arrowSize; }
    float GetTextMargin() const { return m_textMargin; }
    float GetCornerRadius() const { return m_cornerRadius; }
    float GetMaxTextWidth() const { return m_maxTextWidth; }
    // Widths of at most two margins are ignored.
    void SetMaxWidthPts(float width);
    // Sizes of 0 and below are ignored.
    void SetFontSizePts(float size);

    // The laid-out text (zero without text); with the margins; and the
    // size for an arrow side (sides out of range: with the margins only).
    PSize SizeText();
    PSize SizeTextContainer();
    PSize GetSizeWithArrow(int side);
    PSize GetSize();
    // The frame follows the size, the text's box its place by the arrow.
    void Relayout();
    PRect GetTextFrame() const { return m_textFrame; }
    void DrawRect(PGC* gc, PRect dirty) override;

protected:
    ~LCocoaTooltipView() override;

private:
    void ApplyFont(PFont* font);

    PTextLayout* m_layout = nullptr;
    PRect m_textFrame{};
    int m_arrowSide;
    LStringLongTemplate<char> m_text;
    bool m_hasText = false;
    bool m_bubble;
    float m_arrowSize;
    float m_textMargin;
    float m_cornerRadius;
    float m_maxTextWidth = kLTooltipMaxTextWidth;
};

// A tip panel: borderless, floating above its parent window, ignoring the
// mouse, placed beside a point P or a control. Shown, it hides itself after
// ten seconds, at any mouse press, and when its parent stops being key.
class LCocoaTooltipImpl : public PWindow {
public:
    LCocoaTooltipImpl(const char* text, bool bubble);
    LCocoaTooltipImpl() : LCocoaTooltipImpl(nullptr, false) {}

    bool WorksWhenModal() const override { return true; }
    bool CanBecomeKeyWindow() const override { return false; }
    bool CanBecomeMainWindow() const override { return false; }

    LCocoaTooltipView* GetTooltipView() const { return m_view; }
    const char* GetText() const { return m_text.GetString(); }
    void SetText(const char* text);
    // P in screen points (y up); the place is chosen to fit.
    void MoveToScreenPoint(PPoint point);
    void MoveToScreenPixel(int x, int y);
    void MoveToPointAtControl(PPoint point, PView* control);
    void MoveToControl(PView* control);
    PView* GetControl() const { return m_control; }
    PPoint GetPoint() const { return m_point; }
    int GetTooltipPlace() const { return m_place; }
    void SetTooltipPlace(int place) { m_place = place; }
    static int GetArrowSideFor(int place);
    // A rectangle whose origin is P, moved by the place's offsets.
    PRect OffsetTooltipRect(PRect rect) const;
    bool IsTooltipFit();
    void UpdateTooltip();
    void ResizeContent();

    void Show();
    void Hide();
    bool IsShown() const { return m_shown; }
    void InvalidateTimer();
    // Observes the parent's loss of the key state (null: none).
    void SetParentWindow(PWindow* parent);
    PWindow* GetObservedParent() const { return m_observedParent; }
    void SetMaxWidthPts(float width) { m_view->SetMaxWidthPts(width); }
    void SetFontSizePts(float size) { m_view->SetFontSizePts(size); }

protected:
    ~LCocoaTooltipImpl() override;

private:
    class PressMonitor : public PEventMonitorHandler {
    public:
        explicit PressMonitor(LCocoaTooltipImpl* owner) : m_owner(owner) {}
        PEvent* HandleEvent(PEvent* event) override;

    private:
        LCocoaTooltipImpl* m_owner;
    };
    static void HideTimerFired(PTimer* timer, void* context);
    static void ParentResignedKey(void* context, const char* name, PObject* object);
    void RemoveMonitors();

    LStringLongTemplate<char> m_text;
    LCocoaTooltipView* m_view = nullptr; // the content view, one reference
    PView* m_control = nullptr;          // not owned
    PTimer* m_timer = nullptr;           // one reference while shown
    PObject* m_localMonitor = nullptr;   // one reference each
    PObject* m_globalMonitor = nullptr;
    PRunLoop* m_monitorLoop = nullptr; // where the local monitor is; one reference
    PressMonitor m_pressMonitor{this};
    uint64_t m_parentObserver = 0;
    PWindow* m_observedParent = nullptr; // not retained; the observer goes with it
    bool m_shown = true;
    bool m_bubble;
    PPoint m_point{};
    int m_place = 0;
};

// Sets the tooltip of every subview of the view again, depth first, so
// that the platform tracks them anew.
void UpdateChildViewTooltips(PView* view);
