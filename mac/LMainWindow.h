#pragma once

#include "mac/LDialog.h"

class LTabbedToolBar;

// The base of the application's main window: it owns the ribbon, lays it
// out above everything else and answers the ribbon's collapse command.
class LMainWindow : public LDialog {
public:
    LMainWindow();
    ~LMainWindow() override;

    // The ribbon goes first, from the top of the client area; the rest
    // is laid out below it.
    void LayoutControls(int x, int y, int w, int h) override;
    void Command(int id, int extra) override;

    LTabbedToolBar* GetTabbedToolBar() const { return m_tabbedToolBar; }

protected:
    LTabbedToolBar* m_tabbedToolBar;
};
