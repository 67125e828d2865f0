#pragma once

#include <cstdint>

#include "mac/LControlFont.h"
#include "mac/LScrollView.h"
#include "platform/PView.h"

// The control classes as far as addressing controls by id tells them
// apart: the state that lookup, placement, showing and focus read. Each
// control family completes its class here or in its own file.

// A view with an enabled state that redraws nothing by itself: the
// controls, which also carry a font.
class LEnabledView : public PView, public LFontBearingView {
public:
    explicit LEnabledView(PRect frame = PRect{}) : PView(frame) {}
    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override
    {
        if (m_enabled != enabled) {
            m_enabled = enabled;
            Changed(PViewChangeEnabled);
        }
    }

private:
    bool m_enabled = true;
};

// Bezel styles of a button that matter here.
constexpr int kLButtonBezelRounded = 1;
constexpr int kLButtonBezelSmallSquare = 6;

class LCocoaRadioButtonGroupImpl;

// Push buttons, check boxes, radio buttons and the painted cool buttons.
class LCocoaButtonImpl : public LEnabledView {
public:
    enum Type : int {
        kTypePushButton = 0,
        kTypeCheckBox = 1,
        kTypeCheckButton = 2,
        kTypeRadioButton = 3,
        kTypeCoolButton = 4,
    };
    explicit LCocoaButtonImpl(PRect frame = PRect{}, int type = kTypePushButton) : LEnabledView(frame), m_type(type) {}

    int GetButtonType() const { return m_type; }
    bool IsTypeRadioButton() const { return m_type == kTypeRadioButton; }
    bool IsTypeCoolButton() const { return m_type == kTypeCoolButton; }
    bool IsTypeCheckButton() const { return m_type == kTypeCheckButton; }
    bool IsTypeCheckBox() const { return m_type == kTypeCheckBox; }
    bool IsCustomDraw() const { return m_customDraw; }
    void SetCustomDraw(bool customDraw) { m_customDraw = customDraw; }
    int GetBezelStyle() const { return m_bezelStyle; }
    void SetBezelStyle(int style) { m_bezelStyle = style; }
    // The group a radio button belongs to (not retained: the group is
    // the button's superview or its sibling).
    PView* GetRadioButtonGroup() const { return m_radioGroup; }
    void SetRadioButtonGroup(PView* group) { m_radioGroup = group; }
    // The key that presses the button ("\r" for Return), UTF-8.
    const char* GetKeyEquivalent() const { return m_keyEquivalent; }
    void SetKeyEquivalent(const char* key);
    bool AcceptsFirstResponder() const override { return true; }

private:
    int m_type;
    bool m_customDraw = false;
    int m_bezelStyle = kLButtonBezelRounded;
    PView* m_radioGroup = nullptr;
    char m_keyEquivalent[8] = {};
};

// A view holding radio buttons that carry ids of their own.
class LCocoaRadioButtonGroupImpl : public LEnabledView {
public:
    using LEnabledView::LEnabledView;
};

// A number field with its stepper: the field view carries the id, its text
// field the id + 1.
class LCocoaInputUpDownImpl : public LEnabledView {
public:
    using LEnabledView::LEnabledView;
};

class LCocoaComboBoxImpl : public LEnabledView {
public:
    using LEnabledView::LEnabledView;
};

class LCocoaPullDownListImpl : public LEnabledView {
public:
    using LEnabledView::LEnabledView;
};

class LCocoaVolumeSliderImpl : public LEnabledView {
public:
    using LEnabledView::LEnabledView;
};

class LCocoaTabViewImpl : public PView {
public:
    using PView::PView;
};

class LCocoaGroupImpl : public PView {
public:
    using PView::PView;
};

// Scroller control sizes and styles.
constexpr int kLControlSizeRegular = 0;
constexpr int kLControlSizeSmall = 1;
constexpr int kLControlSizeMini = 2;
constexpr int kLScrollerStyleLegacy = 0;
constexpr int kLScrollerStyleOverlay = 1;

class LCocoaScrollBarImpl : public LEnabledView {
public:
    using LEnabledView::LEnabledView;
    int GetControlSize() const { return m_controlSize; }
    void SetControlSize(int size) { m_controlSize = size; }
    int GetScrollerStyle() const { return m_scrollerStyle; }
    void SetScrollerStyle(int style) { m_scrollerStyle = style; }
    // The thickness of a scroller in points.
    static double ScrollerWidthForControlSize(int controlSize, int scrollerStyle);

private:
    int m_controlSize = kLControlSizeRegular;
    int m_scrollerStyle = kLScrollerStyleOverlay;
};

// The scroll view of list, tree, outline and edit views and its library
// side: LScrollView.h.
// A text view: the shared field editor that edits a text input (its
// delegate is the input), or the document of an edit view.
class LCocoaTextView : public LEnabledView {
public:
    using LEnabledView::LEnabledView;
    PView* GetDelegate() const { return m_delegate; }
    void SetDelegate(PView* delegate) { m_delegate = delegate; }
    bool AcceptsFirstResponder() const override { return true; }
    bool IsTextEditingView() const override { return true; }

private:
    PView* m_delegate = nullptr; // not retained
};

class LCocoaEditViewImpl : public LCocoaTextView {
public:
    using LCocoaTextView::LCocoaTextView;
};

// The static texts and text inputs: mac/LTextControls.h.
class LCocoaTextInputImpl;
