#pragma once

#include "library/views/LViewFloatingSurface.h"

// The keyboard of a dialog: Return is OK, Escape Cancel, Tab and the arrows
// move the focus, unless the focused view asks for the key.
template <class B>
class LViewDialogBaseTemplate : public B {
public:
    int EventHandleKeyboard(LViewEvent event) override;

private:
    void CloseDialog(int result);
};

// A drawn dialog: the concrete dialog creates its views in InitDialog and
// places them in LayoutControls. The caller sets the close result to -1,
// opens it with ViewFloatingOpen and reads the result afterwards.
class LViewDialog : public LViewDialogBaseTemplate<LViewFloatingSurfaceTemplate<LPaintControlPrePaint>> {
public:
    virtual void Close(int result);
    virtual void InitDialog() = 0;
    virtual void LayoutControls() = 0;

    void ViewInit() override;
    void Command(int commandId, long extra) override;
    void Layout() override { LayoutControls(); }
    bool CmCancel() override { return true; }

    int closeResult = -1;
};

extern template class LViewDialogBaseTemplate<LViewFloatingSurfaceTemplate<LPaintControlPrePaint>>;
