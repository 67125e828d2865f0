#pragma once

#include "mac/dialogs/LDialog.h"
#include "mac/dialogs/LKeyDialog.h"
#include "mac/windows/LResizable.h"

// A modal dialog with a resizable border, a minimum size and a size
// remembered under a settings name; its own resize handler lays it out,
// and it takes the built-in shortcuts as a key dialog.
class LResizableDialog : public LMacKeyDialog<LDialog>, public LResizable {
public:
    LResizableDialog() = default;
    ~LResizableDialog() override = default;

    // Parent view, settings name (not copied: kept alive by the caller
    // while the dialog is open), width, height, minimum width and height
    // in character units; the last two are not used. False when the
    // dialog was already open (it comes forward) or ended other than
    // with OK.
    bool Open(PView* parentView, const char* settingsName, int w, int h, int minW, int minH, int, int);

    using LDialog::LayoutControls;
    bool LayoutControls(int w, int h) override;
    void LayoutControls(int x, int y, int w, int h) override;
    using LDialog::Close;
    void Close() override;

    const char* GetSettingsName() const { return m_settingsName; }

protected:
    const char* m_settingsName = nullptr;
};
