#include "mac/LMainWindow.h"

#include "library/widgets/LTabbedToolBar.h"

LMainWindow::LMainWindow() : m_tabbedToolBar(new LTabbedToolBar) {}

LMainWindow::~LMainWindow()
{
    delete m_tabbedToolBar;
}

void LMainWindow::LayoutControls(int x, int y, int w, int h)
{
    int top = y;
    m_tabbedToolBar->TabbedToolBarLayout(top, w, h);
    const int below = h - (top - y);
    LDialog::LayoutControls(x, top, w, below > 0 ? below : 0);
}

void LMainWindow::Command(int id, int extra)
{
    if (id == kLTabbedToolBarCollapseCommand) {
        m_tabbedToolBar->EvCollapseExpand();
        int w = 0, h = 0;
        GetClientSize(w, h);
        LayoutControls(0, 0, w, h);
        return;
    }
    LDialog::Command(id, extra);
}
