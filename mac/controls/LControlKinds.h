#pragma once

#include <cstdint>

#include "library/core/LVector.h"
#include "mac/controls/LControlFont.h"
#include "mac/controls/LScrollView.h"
#include "platform/controls/PTextView.h"
#include "platform/windows/PView.h"

// The control classes as far as addressing controls by id tells them
// apart: the state that lookup, placement, showing and focus read. Each
// control family completes its class here or in its own file.

// Every edge to the nearest device pixel at the scale (1 when not
// positive).
PRect LAlignRectToPixels(PRect rect, double scale);

// Disabling disables the children that take it and remembers those that
// were disabled already; enabling again leaves those disabled.
void LSetChildrenEnabledRemembering(PView* parent, bool enabled, LVector<PView*>& alreadyDisabled);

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

// Buttons, check boxes, radio groups, image controls, group boxes and
// separators.
#include "mac/controls/LButtonKinds.h"

// The up-down number field (mac/controls/LInputUpDown.h) and the combo box
// (mac/controls/LComboBox.h): text controls, completed after them.
class LCocoaInputUpDownImpl;
class LCocoaComboBoxImpl;

// Pull-down lists and their menu delegate.
#include "mac/controls/LPullDownList.h"

// Tab views and their tabs.
#include "mac/controls/LTabView.h"

// Scroller control sizes and styles.
constexpr int kLControlSizeRegular = 0;
constexpr int kLControlSizeSmall = 1;
constexpr int kLControlSizeMini = 2;
constexpr int kLScrollerStyleLegacy = 0;
constexpr int kLScrollerStyleOverlay = 1;

// Track bars, scroll bars, volume sliders and progress bars.
#include "mac/controls/LValueControls.h"

// The scroll view of list, tree, outline and edit views and its library
// side: LScrollView.h.
// A text view: the shared field editor that edits a text input (its
// delegate is the input), or the document of an edit view.
// The field editor keeps its text in its input and draws it itself; the
// edit view uses the text view's own storage, layout and drawing.
class LCocoaTextView : public PTextView, public LFontBearingView {
public:
    explicit LCocoaTextView(PRect frame = PRect{}) : PTextView(frame) {}
    PView* GetDelegate() const { return m_delegate; }
    void SetDelegate(PView* delegate) { m_delegate = delegate; }
    bool AcceptsFirstResponder() const override { return true; }
    bool IsTextEditingView() const override { return true; }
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
    PView* m_delegate = nullptr; // not retained
    bool m_enabled = true;
};

// The rich edit view: mac/controls/LEditView.h (through mac/controls/LControls.h).
class LCocoaEditViewImpl;

// The static texts and text inputs: mac/controls/LTextControls.h.
class LCocoaTextInputImpl;
