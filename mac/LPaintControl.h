#pragma once

#include "mac/LAssociatedKeys.h"
#include "platform/PView.h"

// The part of a paint control that commands reach: the view it paints in
// is bound to it under kLPaintControlKey.
class LPaintControl {
public:
    LPaintControl() = default;
    LPaintControl(const LPaintControl&) = delete;
    LPaintControl& operator=(const LPaintControl&) = delete;
    virtual ~LPaintControl() { BindView(nullptr); }

    // A command posted to the control's view.
    virtual void PaintControlCommand(int id, int extra) {}
    // Its window became or stopped being key while it had the focus.
    virtual void EvFocusSet() {}
    virtual void EvFocusLost() {}

    // The control bound to a view; null for a null view or none.
    static LPaintControl* GetThisProperty(PView* view)
    {
        return view ? static_cast<LPaintControl*>(view->GetAssociatedPointer(kLPaintControlKey)) : nullptr;
    }
    PView* GetView() const { return m_view; }
    // Binds the control to its view (not retained), unbinding the former.
    void BindView(PView* view)
    {
        if (m_view && GetThisProperty(m_view) == this)
            m_view->RemoveAssociatedValue(kLPaintControlKey);
        m_view = view;
        if (view)
            view->SetAssociatedPointer(kLPaintControlKey, this);
    }

private:
    PView* m_view = nullptr;
};
