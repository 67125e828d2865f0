#pragma once

#include <cstdint>

#include "mac/dialogs/LDialog.h"

class PObject;
class PTimer;

// A dialog that runs as a floating panel beside its parent instead of in
// a modal loop; with auto-close on it closes itself (with 'not!') when it
// loses the focus or its parent is closed, miniaturised or resized.
class LModelessDialog : public LDialog {
public:
    LModelessDialog();
    ~LModelessDialog() override;

    bool Run(LWindow* parent, LCocoaDialogCenterMode mode) override;
    void Close(int code) override;
    void Close() override;
    void EvDeactivate() override;

    // A borderless panel with a shadow at the pop-up menu level, 1 x 1
    // pixel until sized.
    bool OpenBlankPopup(PView* parentView);
    // The same, not shown: the caller shows it.
    bool OpenBlankThinFrame(PView* parentView);
    // A titled, closable panel of 1 x 1 pixel.
    bool OpenBlank(PView* parentView, bool hidden);
    bool OpenBlank(PView* parentView) { return OpenBlank(parentView, false); }
    bool OpenBlankHidden(PView* parentView) { return OpenBlank(parentView, true); }
    bool OpenBlankBorderless(PView* parentView);

    void SetAutoCloseOnFocusLost(bool on);
    bool IsAutoCloseOnFocusLost() const { return m_autoClose; }
    void ApplyAutoCloseOnFocusLost();
    bool IsShowOnRun() const { return m_showOnRun; }

protected:
    // For a window made by the subclass: Run leaves it hidden, the caller
    // shows it once it is placed.
    void SetShowOnRun(bool show) { m_showOnRun = show; }

private:
    static void ParentWillClose(void* context, const char* name, PObject* object);
    static void ParentMiniaturizeChanged(void* context, const char* name, PObject* object);
    static void AutoCloseTrigger(void* context, const char* name, PObject* object);
    static void OwnWindowWillClose(void* context, const char* name, PObject* object);
    void RemovePlainObservers();
    void RemoveAutoCloseObservers();
    // Closes unless the key window is the dialog's own or one it owns.
    void CloseUnlessFocusStayed();
    static void FocusSettled(PTimer* timer, void* context);
    void StopFocusCheck();

    bool m_autoClose = false;
    bool m_showOnRun = true;
    // The parent's close and (de)miniaturise observers without auto-close.
    uint64_t m_plainObservers[3] = {0, 0, 0};
    // The parent's three and the dialog window's own close observer.
    uint64_t m_autoObservers[4] = {0, 0, 0, 0};
    // A focus loss with no key window yet: the window system reports the
    // loss and the gain one after the other, so the decision waits for the
    // gain (or, when none comes, the application lost the focus).
    PTimer* m_focusCheck = nullptr;
};
