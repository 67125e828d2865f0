/*
 * Builds the address for sharing the product page, which is encoded once at construction, and
 * divides the client area between the ribbon and the dialog's own controls. Commands are offered
 * to the ribbon's collapse first, then to the share links, then to LDialog.
 */
#include "mac/LMainWindow.h"

#include "library/core/LEncoders.h"
#include "library/widgets/LTabbedToolBar.h"
#include "library/widgets/LToolBarShareLinkBar.h"
#include "mac/LWebSites.h"

LMainWindowUtilBase::LMainWindowUtilBase()
{
    char page[260];
    LWebSiteGetAddress(kLWebSiteProductPage, page);
    LStringLongTemplateAppender<char> writer(m_productPage);
    LURIEncodeToWriterDirect(writer, page);
    writer.Finish();
}

void LMainWindowUtilBase::CmShareTwitter()
{
    LStringLongTemplate<char> status;
    LStringLongTemplateAppender<char> writer(status);
    LURIEncodeToWriterDirect(writer, "I just downloaded Duveziz Music Notation Editor. Try it here: ");
    writer.Finish();
    char host[260];
    LWebSiteGetAddress(kLWebSiteTwitter, host);
    char address[260];
    // Status text and product page are both percent-encoded already; encoding the joined address
    // again would turn each % into %25.
    const char* const parts[] = {host, "/?status=", status.GetString(), GetProductPageAddress()};
    LWebSiteJoin(address, parts, 4);
    LWebSiteOpen(address);
}

LMainWindow::LMainWindow() : m_tabbedToolBar(new LTabbedToolBar) {}

LMainWindow::~LMainWindow()
{
    delete m_tabbedToolBar;
}

void LMainWindow::LayoutControls(int x, int y, int w, int h)
{
    int top = y;
    m_tabbedToolBar->TabbedToolBarLayout(top, w, h);
    // With y 0, h 600 and top left at 90 by the ribbon, 510 remain; a ribbon taller than h leaves
    // 0, not a negative height.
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
    if (LToolBarShareLinkBarOrButton::HandleCommand(*this, id))
        return;
    LDialog::Command(id, extra);
}
