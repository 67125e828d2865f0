#include "library/widgets/LEditSlider.h"

#include <cmath>
#include <cstdio>

#include "mac/controls/LControls.h"
#include "mac/controls/LTextControls.h"
#include "mac/controls/LInputUpDown.h"
#include "mac/controls/LValueControls.h"
#include "platform/windows/PView.h"

LEditSlider::LEditSlider(int32_t minimum, int32_t maximum)
    : LEmbeddedWindow(false, false, false), m_minimum(minimum), m_maximum(maximum)
{
}

LEditSlider::~LEditSlider() = default;

void LEditSlider::Init(LWindow& window, int id)
{
    int x = 0, y = 0, w = 0, h = 0;
    PView* placeholder = window.GetControlHandle(id);
    if (placeholder) {
        window.GetControlPixels(id, x, y, w, h);
        placeholder->RemoveFromSuperview();
    }
    m_changeCommand = id;
    LEmbeddedWindow::Init(window, w, h);
    if (placeholder)
        MovePixels(x, y, w, h);
}

int LEditSlider::GetValue() const
{
    return UDGetInt(kNumberId);
}

int LEditSlider::TrackBarPositionFor(int value) const
{
    const double span = double(m_maximum) - double(m_minimum);
    if (!(span > 0))
        return 0;
    return int((double(value) - double(m_minimum)) / span * 100.0 + 0.5);
}

void LEditSlider::SetValueNoNotify(int value)
{
    const bool was = m_updating;
    m_updating = true;
    TBSetPosition(kTrackBarId, TrackBarPositionFor(value));
    UDSetInt(kNumberId, value);
    m_updating = was;
}

void LEditSlider::SetValue(int value)
{
    SetValueNoNotify(value);
    SendChange();
}

bool LEditSlider::IsValueValid() const
{
    char text[260];
    if (!GetText(kNumberTextId, text, sizeof text) || !text[0])
        return false;
    const char* p = text;
    if (*p == '-' && m_minimum < 0)
        ++p;
    if (!*p)
        return false;
    for (; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    const int value = UDGetIntUnclamped(kNumberId);
    return m_minimum <= value && value <= m_maximum;
}

void LEditSlider::CmHelp()
{
    SendParentCommand(kCmHelp);
}

void LEditSlider::InitDialog()
{
    PaintBackgroundInit(*this);
    SetBackgroundParentWindowColour();
    AddInputUpDown(kNumberId, LInputFlags{});
    const int64_t span = int64_t(m_maximum) - int64_t(m_minimum);
    const int64_t step = span / 32;
    UDInit(kNumberId, m_minimum, m_maximum, step < 1 ? 1 : int(step));
    HandleUDChange(kNumberId, kCmNumberChanged);
    // The end of editing is reported by the text field itself.
    HandleCBEditTextFocusLost(kNumberTextId, kCmNumberFocusLost);
    AddHTrackBar(kTrackBarId);
    TBInit(kTrackBarId, 0, 100);
    HandleHTBChange(kTrackBarId, kCmTrackBarMoved);
}

void LEditSlider::DestroyDialog()
{
    PaintBackgroundDestroy(*this);
}

void LEditSlider::LayoutControls(int, int, int width, int height)
{
    const int c = int(std::floor(GetCharWidthPixels() * 12.0f + 0.5f));
    const int numberHeight = int(std::floor(GetCharHeightPixels() * 1.29f + 0.5f));
    MoveControlPixels(kNumberId, 5, 0, c, numberHeight);
    MoveControlPixels(kTrackBarId, c + 10, 0, width - c - 15, height);
}

void LEditSlider::Command(int id, int extra)
{
    if (!m_updating) {
        switch (id) {
        case kCmTrackBarMoved:
            TrackBarUpdate();
            return;
        case kCmNumberChanged:
            NumberUpdate();
            return;
        case kCmNumberFocusLost:
            FocusLostUpdate();
            return;
        default:
            break;
        }
    }
    LEmbeddedWindow::Command(id, extra);
}

void LEditSlider::SendChange()
{
    SendParentCommand(m_changeCommand);
}

void LEditSlider::TrackBarUpdate()
{
    const double position = TBGetPosition(kTrackBarId);
    const double value = (double(m_maximum) - double(m_minimum)) * (position / 100.0) + double(m_minimum);
    m_updating = true;
    UDSetInt(kNumberId, int(std::trunc(value)));
    m_updating = false;
    SendChange();
}

void LEditSlider::NumberUpdate()
{
    if (IsValueValid()) {
        BubbleTipHide(m_bubbleTip);
    } else {
        char message[260];
        std::snprintf(message, sizeof message, "Please enter values from %d to %d.", int(m_minimum), int(m_maximum));
        BubbleTipShow(m_bubbleTip, kNumberTextId, message, 0, "Invalid Value Entered");
        SetTextSelection(kNumberTextId, -1);
    }
    m_updating = true;
    TBSetPosition(kTrackBarId, TrackBarPositionFor(GetValue()));
    m_updating = false;
    SendChange();
}

void LEditSlider::FocusLostUpdate()
{
    m_updating = true;
    UDSetInt(kNumberId, GetValue());
    m_updating = false;
}
