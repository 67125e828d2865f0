#include <algorithm>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/controls/LControlKinds.h"
#include "mac/windows/LMacWindowManager.h"

namespace {

// Everything below the view is drawn again, not only the view itself.
void LCocoaInvalidateHierarchy(PView* view)
{
    view->SetNeedsDisplay(true);
    for (PView* child : view->GetSubviews())
        LCocoaInvalidateHierarchy(child);
}

} // namespace

LCocoaWindowContentView::LCocoaWindowContentView(PRect frame, LMacWindow* window) : LCocoaViewBase(frame, window) {}

LCocoaWindowContentView::~LCocoaWindowContentView() = default;

void LCocoaWindowContentView::FrameDidChange()
{
    PView::FrameDidChange();
    // Radio groups lie over the whole view and grow with it.
    const PRect bounds = GetBounds();
    for (PView* child : GetSubviews())
        if (dynamic_cast<LCocoaRadioButtonGroupImpl*>(child))
            child->SetFrameSize(bounds.size);
    // A painted background repaints itself at the new size when it comes;
    // the hierarchy is redrawn either way.
    LCocoaInvalidateHierarchy(this);
}

bool LCocoaWindowContentView::IsEnabled() const
{
    PView* superview = GetSuperview();
    if (m_parentEmbeddedWindow && superview && superview->RespondsToEnabled())
        return m_enabled && superview->IsEnabled();
    return m_enabled;
}

void LCocoaWindowContentView::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    LSetChildrenEnabledRemembering(this, enabled, m_disabledChildren);
    SetNeedsDisplay(true);
}

void LCocoaWindowContentView::SetCurrentRadioButtonGroup(void* group)
{
    if (!group)
        return;
    bool known = false;
    for (unsigned long i = 0; i < m_radioGroups.GetCount(); ++i)
        if (m_radioGroups[i] == group)
            known = true;
    if (!known)
        m_radioGroups.Add(group);
    m_currentRadioButtonGroup = group;
}
