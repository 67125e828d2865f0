#pragma once

#include "mac/dialogs/LDialog.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/dialogs/LModelessDialog.h"

class PView;

// A dialog (T is LDialog or LModelessDialog) that takes keys: its key
// handler sits on the dialog's root view from the opening on, and the
// built-in shortcuts (Command-W, Escape at the modal-panel level ...)
// become commands of the dialog.
template <class T>
class LMacKeyDialog : public T, public LKeyHandler {
public:
    LMacKeyDialog() = default;
    // The handler leaves the view before the dialog's window goes, so no
    // key reaches a half-destroyed dialog.
    ~LMacKeyDialog() override { DestroyKeyHandler(); }

    using LKeyHandler::EvKeyDown;
    bool EvKeyDown(LKey key) override { return MapKeyToCommand(*this, key, nullptr, 0); }

    // Every opener runs the dialog through here, once its window exists.
    bool Run(LWindow* parent, LCocoaDialogCenterMode mode) override
    {
        if (T::GetRootView())
            InitKeyHandler(*this);
        const bool result = T::Run(parent, mode);
        // A modal run ends with its window gone: nothing to hold on to.
        if (!T::GetRootView())
            DestroyKeyHandler();
        return result;
    }

    // Waits for the dialog as if it were modal, keeping its key handling;
    // returns once the window has been closed.
    void ProcessKeysLoop();
};

extern template class LMacKeyDialog<LDialog>;
extern template class LMacKeyDialog<LModelessDialog>;

// The modeless key dialog with its two openers; an opener of a dialog
// whose window exists does nothing.
class LModelessKeyDialog : public LMacKeyDialog<LModelessDialog> {
public:
    using LModelessDialog::OpenBlank;
    // A resizable titled panel of 200 x 200 pixels, not centred. The name
    // is not used.
    virtual void Open(PView* parentView, const char* name);
    // The same panel of w x h pixels.
    virtual void OpenBlank(PView* parentView, int w, int h);

private:
    void OpenPanel(PView* parentView, int w, int h);
};
