#pragma once

#include <cstdint>

#include "mac/controls/LControlFont.h"
#include "mac/controls/LControlKinds.h"
#include "platform/controls/PSlider.h"

class LMacWindow;
class PWindow;

// The keys under which the value controls keep their commands.
extern const char keyCmdTrackBarStart[];
extern const char keyCmdTrackBarChanged[];
extern const char keyCmdTrackBarEnd[];
extern const char keyCmdScrollBarChanged[];

// The status bar's zoom slider: its changes go to the status bar itself.
constexpr int kLStatusBarZoomSliderId = 802;

// Creation flags of a track bar: a value of 1 shows the value in a tip
// while the knob is dragged; any other value shows none.
struct LTrackBarFlags {
    uint8_t showToolTip = 0;
};

class LCocoaTrackBarImpl;

// What a status bar kept on a root view (kAssociatedStatusBarKey) does
// with the changes of its zoom slider.
class LTrackBarStatusTarget {
public:
    virtual ~LTrackBarStatusTarget() = default;
    virtual void OnTrackBarValueChanged(LCocoaTrackBarImpl* trackBar) = 0;
};

// The bubble that shows a track bar's value at its knob: a borderless
// window made when first shown, a child of the control's window while
// shown.
class LSliderValueTip {
public:
    LSliderValueTip() = default;
    LSliderValueTip(const LSliderValueTip&) = delete;
    LSliderValueTip& operator=(const LSliderValueTip&) = delete;
    ~LSliderValueTip();

    const char* GetText() const { return m_text; }
    // Cut to the buffer.
    void SetText(const char* text);
    // Makes the tip a child of the window, above it; hiding lets go.
    void AttachToWindow(PWindow* parent);
    // The tip's top centre comes to the point (screen points), kept on
    // the screen.
    void MoveToScreenPoint(PPoint point);
    void Show();
    void Hide();
    bool IsShown() const;
    // Null until first moved or shown.
    PWindow* GetWindow() const { return m_window; }
    PSize GetSize() const;

private:
    void MakeWindow();

    char m_text[32] = {};
    PWindow* m_window = nullptr; // owned
};

// The track bar's cell: the value tip and the knob's last drawn place.
class LCocoaSliderCellImpl {
public:
    LCocoaSliderCellImpl();
    LCocoaSliderCellImpl(const LCocoaSliderCellImpl&) = delete;
    LCocoaSliderCellImpl& operator=(const LCocoaSliderCellImpl&) = delete;
    ~LCocoaSliderCellImpl();

    bool IsTracking() const { return m_tracking; }
    // In the control's coordinates, recorded at every knob drawing.
    PRect GetKnobBounds() const { return m_knobBounds; }
    void SetKnobBounds(PRect bounds) { m_knobBounds = bounds; }
    LSliderValueTip* GetValueTip() const { return m_tip; }

    void StartTracking() { m_tracking = true; }
    void StopTracking();
    // Shows the value at the knob while tracking.
    void UpdateToolTip(LCocoaTrackBarImpl& control);

private:
    LSliderValueTip* m_tip; // owned
    bool m_tracking = false;
    PRect m_knobBounds{};
};

// A horizontal slider with tick marks over an integer range (the slider's
// minimum and maximum), addressed by its tag. It reports the press, every
// change and the release as commands to its window.
class LCocoaTrackBarImpl : public PSlider, public LFontBearingView {
public:
    LCocoaTrackBarImpl(PRect frame, LMacWindow* window);

    void SetID(int id) { SetTag(id); }
    LMacWindow* GetLlibWindow() const { return m_window; }
    bool GetShowToolTip() const { return m_showToolTip != 0; }
    void SetShowToolTip(bool show) { m_showToolTip = show ? 1 : 0; }
    LCocoaSliderCellImpl& GetCell() { return m_cell; }

    void TrackBarChanged();
    void MouseDown(PEvent* event) override;
    void MouseUp(PEvent* event) override;
    void DrawRect(PGC* gc, PRect dirty) override;
    void DrawKnob(PGC* gc, PRect knob) override;

protected:
    void StartTracking(PPoint point) override;
    void StopTracking(PPoint point, bool mouseIsUp) override;
    void SendAction() override { TrackBarChanged(); }

private:
    LMacWindow* m_window; // not owned
    uint8_t m_showToolTip = 0;
    LCocoaSliderCellImpl m_cell;
};

// A stand-alone scroll bar over an integer range with a thumb size; the
// scroller itself holds the position as a fraction.
class LCocoaScrollBarImpl : public PScrollBar, public LFontBearingView {
public:
    explicit LCocoaScrollBarImpl(PRect frame = PRect{}, LMacWindow* window = nullptr);

    // The tag, and the scroll bar as its own target.
    void SetID(int id);
    void ScrollBarChanged();
    LMacWindow* GetLlibWindow() const { return m_window; }

    int32_t GetMinValue() const { return m_minValue; }
    int32_t GetMaxValue() const { return m_maxValue; }
    int32_t GetThumbSize() const { return m_thumbSize; }
    void SetMinValue(int32_t value) { m_minValue = value; }
    void SetMaxValue(int32_t value) { m_maxValue = value; }
    void SetThumbSize(int32_t value) { m_thumbSize = value; }

    int GetControlSize() const { return m_controlSize; }
    void SetControlSize(int size) { m_controlSize = size; }
    int GetScrollerStyle() const { return m_scrollerStyle; }
    void SetScrollerStyle(int style) { m_scrollerStyle = style; }
    // The thickness of a scroller in points.
    static double ScrollerWidthForControlSize(int controlSize, int scrollerStyle);

protected:
    void SendAction() override;

private:
    LMacWindow* m_window; // not owned
    int32_t m_minValue = 0;
    int32_t m_maxValue = 0;
    int32_t m_thumbSize = 0;
    bool m_targetSet = false;
    int m_controlSize = kLControlSizeRegular;
    int m_scrollerStyle = kLScrollerStyleOverlay;
};

// Layout of a volume slider, in points.
constexpr double kLVolumeIconSize = 23;
constexpr double kLVolumeSliderHeight = 23;
constexpr double kLVolumeIconGap = 5;

// A minimum-volume icon, a track bar over 0 .. 100 and a maximum-volume
// icon; changes of the track bar reach the window as the volume slider's
// own id. Empty until initialised.
class LCocoaVolumeSliderImpl : public PView, public LFontBearingView {
public:
    explicit LCocoaVolumeSliderImpl(PRect frame = PRect{});

    void InitializeControl(LMacWindow* window, int iconVolMin, int iconVolMax);
    bool IsInitialised() const { return m_slider != nullptr; }
    double MinimumWidthPoints() const;
    void SetLevel(int level);
    int GetLevel() const;
    void SetMinLevel(int level);
    int GetMinLevel() const;
    void SetMaxLevel(int level);
    int GetMaxLevel() const;
    void SetID(int id) { SetTag(id); }

    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;
    void FrameDidChange() override;
    void MouseDown(PEvent* event) override;

    LCocoaTrackBarImpl* GetSlider() const { return m_slider; }
    PImageView* GetMinimumIconView() const { return m_iconMin; }
    PImageView* GetMaximumIconView() const { return m_iconMax; }
    LMacWindow* GetLlibWindow() const { return m_window; }

protected:
    ~LCocoaVolumeSliderImpl() override;

private:
    void Layout();

    LMacWindow* m_window = nullptr;         // not owned
    LCocoaTrackBarImpl* m_slider = nullptr; // owned, a subview
    PImageView* m_iconMin = nullptr;        // owned, a subview
    PImageView* m_iconMax = nullptr;        // owned, a subview
    bool m_enabled = true;
};

// A progress bar over 0 .. 100, addressed by its tag; it reports nothing.
class LCocoaProgressBarImpl : public PProgressIndicator {
public:
    explicit LCocoaProgressBarImpl(PRect frame = PRect{}) : PProgressIndicator(frame) {}
    void EnableIndeterminate(bool on);
    void MouseDown(PEvent* event) override;
};

// The record an owner of a volume slider keeps.
struct LVolumeSlider {
    // The owner's own data, not read here.
    unsigned char ownerData[8] = {};
    LMacWindow* window = nullptr;
    LCocoaVolumeSliderImpl* view = nullptr; // null until bound

    // Binds the volume slider with the id in the window, if it is one, and
    // loads its icons. The flag is not used.
    void Init(LMacWindow& window, int id, bool flag);
    // The window is the first one found above the view.
    void InitOnTaskBar(PView* view, int id);
};

// The image resources of the volume icons.
constexpr int kLVolumeIconMinResource = 321;
constexpr int kLVolumeIconMaxResource = 322;
