#pragma once

#include "library/core/LString.h"
#include "mac/LDialog.h"

class LTabbedToolBar;

// What the main window shares with its helpers: the product page's
// address, percent-encoded for use as a query value, and the share command
// that opens the status page.
class LMainWindowUtilBase {
public:
    LMainWindowUtilBase();
    const char* GetProductPageAddress() const { return m_productPage.GetString(); }
    void CmShareTwitter();

private:
    LStringLongTemplate<char> m_productPage;
};

// The base of the application's main window: it owns the ribbon, lays it
// out above everything else, answers the ribbon's collapse command and
// passes the commands it does not handle to the share links.
class LMainWindow : public LDialog, public LMainWindowUtilBase {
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
