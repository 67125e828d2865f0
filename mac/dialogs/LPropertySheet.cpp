/*
 * Runs a modal dialog whose pages are embedded windows shown as tabs, and sizes the dialog to the
 * page in front. AddPage builds each page's window and tab first; Open then picks a tab, gives the
 * pages their parent and runs the dialog. A tab switch comes back through the tab view's
 * notifications: the old page is deactivated, then PageShown activates the new one, marks it
 * visited and lays the sheet out around it. The visited mark decides which pages OK asks.
 */
#include "mac/dialogs/LPropertySheet.h"

#include "mac/controls/LButtonKinds.h"
#include "mac/drawing/LPaintTypes.h"
#include "mac/windows/LScreenCoordinates.h"
#include "platform/drawing/PFont.h"
#include "platform/controls/PTabViewItem.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

constexpr unsigned long kLPropertySheetStyle = PWindowStyleTitled | PWindowStyleClosable;

// Null when the view belongs to another kind of window, so callers must allow for a tab without a
// page.
LPropertyPage* LPropertySheetPageOfView(PView* view)
{
    return view ? dynamic_cast<LPropertyPage*>(LMacWindow::GetThisProperty(view)) : nullptr;
}

} // namespace

// ---- LPropertyPage

LPropertyPage::~LPropertyPage() = default;

void LPropertyPage::Close(int code)
{
    if (m_sheet)
        m_sheet->Close(code);
    else
        LEmbeddedWindow::Close(code);
}

void LPropertyPage::Close()
{
    Close(kCmCancel);
}

void LPropertyPage::CreatePage(const LDialogGenData& gen, LPropertySheet* sheet)
{
    m_sheet = sheet;
    m_width = gen.GetWidth();
    m_height = gen.GetHeight();
    // Without a sheet only the size is recorded; no window is made.
    if (!sheet)
        return;
    Init(*sheet, gen);
    // Painted like the sheet, not cleared through to the window.
    if (m_rootView)
        m_rootView->SetOpaque(true);
    if (!m_rootTable.HasRows())
        return;
    // A layout may need more room than the generated size in this font.
    const double s = GetBackingScaleFactor() > 0 ? GetBackingScaleFactor() : 1;
    // The width is measured first because the least height depends on it. Results are pixels and
    // the page size is points, so they are divided by the scale and rounded: 301 pixels at scale 2
    // give int(150.5 + 0.5) = 151. The recorded size can only grow here.
    m_rootTable.Measure();
    const int mw = m_rootTable.attributes.minWidth;
    m_rootTable.MeasureMinHeightForWidth(mw);
    const int mh = m_rootTable.attributes.minHeight;
    const int w = int(mw / s + 0.5), h = int(mh / s + 0.5);
    if (w > m_width)
        m_width = w;
    if (h > m_height)
        m_height = h;
}

// ---- LPropertyTabViewImpl

LPropertyTabViewImpl::LPropertyTabViewImpl(LPropertySheet* sheet) : LCocoaTabViewImpl(PRect{}), m_sheet(sheet) {}

PView* LPropertyTabViewImpl::GetWindowHandleForPageAtIndex(int index) const
{
    PTabViewItem* item = GetTabViewItemAtIndex(index);
    return item ? item->GetView() : nullptr;
}

PView* LPropertyTabViewImpl::GetWindowHandleForCurrentPage() const
{
    PTabViewItem* item = GetSelectedTabViewItem();
    return item ? item->GetView() : nullptr;
}

LPropertyPage* LPropertyTabViewImpl::GetPageAtIndex(int index) const
{
    return LPropertySheetPageOfView(GetWindowHandleForPageAtIndex(index));
}

// Without a valid sheet window a switch is refused, so no page is activated or laid out against a
// missing window.
bool LPropertyTabViewImpl::TabViewShouldSelectItem(PTabView*, PTabViewItem*)
{
    return m_sheet && m_sheet->IsWindowValid();
}

void LPropertyTabViewImpl::TabViewWillSelectItem(PTabView*, PTabViewItem* item)
{
    // The selection has not moved yet, so the current page is still the one being left.
    if (LPropertyPage* current = GetCurrentPage())
        current->Deactivate();
    // The tab view hides the page it leaves and shows the one it selects.
    (void)item;
}

void LPropertyTabViewImpl::TabViewDidSelectItem(PTabView*, PTabViewItem* item)
{
    // Showing a page runs the page's own code; the reference keeps this view alive until the
    // method returns.
    PRef<PView> keep;
    keep.Set(this);
    PView* view = item ? item->GetView() : nullptr;
    if (view)
        LMacWindow::LMacInvalidateHierarchy(view);
    if (m_sheet)
        m_sheet->PageShown(LPropertySheetPageOfView(view));
}

// ---- LPropertySheet

LPropertySheet::LPropertySheet() : m_tabView(new LPropertyTabViewImpl(this))
{
    m_caption[0] = 0;
    // A placeholder size: the window has to exist before AddPage can make pages inside it, and
    // ResizeAndRelayout sizes it later.
    CreateCocoaWindow(1, 1, kLPropertySheetStyle, false, nullptr);
    // The pages are made inside the tab view before the sheet opens; the
    // root view paints the dialog's background.
    if (m_rootView) {
        m_rootView->SetOpaque(true);
        m_rootView->AddSubview(m_tabView);
    }
}

LPropertySheet::~LPropertySheet()
{
    if (IsWindowValid())
        DestroyCommon();
    if (m_tabView) {
        // The sheet still holds its own reference here, so leaving the superview does not free the
        // tab view; Release then gives that reference up.
        m_tabView->RemoveFromSuperview();
        m_tabView->Release();
    }
}

void LPropertySheet::AddPage(LPropertyPage& page, const LDialogGenData& gen, const char* title)
{
    // The page's window comes first because the tab displays its root view; a page left without
    // one gets no tab.
    page.CreatePage(gen, this);
    if (m_tabView && page.GetRootView())
        m_tabView->AddTab(title ? title : gen.GetCaption(), page.GetRootView());
}

bool LPropertySheet::Open(PView* parentView, const char* caption, unsigned long firstPage, int)
{
    LMacCopyLimited(m_caption, sizeof m_caption, caption);
    // The index is capped before the cast, or a large value could turn negative: 0xFFFFFFFF
    // becomes 0x7FFFFFFF.
    if (m_tabView && m_tabView->GetCount() > 0)
        m_tabView->SelectTab(firstPage > 0x7FFFFFFFul ? 0x7FFFFFFF : int(firstPage));
    LWindow* parent = LDialogParentOfView(parentView);
    // The pages were made before the parent was known, so they learn it now, ahead of the run.
    if (parent && m_tabView)
        for (int i = 0; i < m_tabView->GetCount(); ++i)
            if (LPropertyPage* page = m_tabView->GetPageAtIndex(i))
                page->SetParent(parent);
    return Run(parent, kLCocoaDialogCenterScreen);
}

void LPropertySheet::InitDialog()
{
    SetWindowCloseButton(false);
    SetCaption(m_caption);
    if (m_rootView && m_tabView && m_tabView->GetSuperview() != m_rootView)
        m_rootView->AddSubview(m_tabView);
    AddOkCancelHelp();
    // The buttons are made at a placeholder width, which the button row
    // would keep: from here it gives them its least width.
    for (int id : {kLButtonIdOk, kLButtonIdCancel})
        if (PView* button = GetControlHandle(id))
            button->SetFrame(PRectMake(0, -300, 1, 30));
    // The page a tab view selects by itself when its first tab is added
    // tells nobody: it counts as shown here.
    if (LPropertyPage* page = GetCurrentPage())
        PageShown(page);
    else if (m_tabView)
        m_tabView->SelectTab(0);
}

void LPropertySheet::PageShown(LPropertyPage* page)
{
    if (!page)
        return;
    page->Activate();
    // Nothing in the sheet clears this mark, so a page shown once is still asked by OK after the
    // user has moved to another tab.
    page->SetVisited(true);
    page->EnableControls();
    ResizeAndRelayout(page);
}

void LPropertySheet::ResizeAndRelayout(LPropertyPage* page)
{
    if (!page || !m_tabView)
        return;
    const double s = GetBackingScaleFactor() > 0 ? GetBackingScaleFactor() : 1;
    const int g = RoundCharHeight(0.94f);
    const int m = RoundCharWidth(2);
    // Both branches give a reference this method owns, so the single release below balances either
    // one.
    PFont* font = m_tabView->GetFont()
                      ? PFontRetain(m_tabView->GetFont())
                      : PFontCreateSystemFont(m_tabView->GetControlSize() == 0 ? PFontGetSystemFontSize() : 11);
    double labels = 0;
    for (int i = 0; i < m_tabView->GetCount(); ++i)
        if (PTabViewItem* item = m_tabView->GetTabViewItemAtIndex(i))
            labels += item->SizeOfLabel(font).width + 24;
    PFontRelease(font);
    const int L = int(labels * s);
    const int pw = int(page->GetPageWidth() * s), ph = int(page->GetPageHeight() * s);
    // The wider of page and tab labels wins, so a narrow page does not cut the labels off. With c
    // = 600, m = 20 and scale 2, edge is 28: the tab view starts at 20 - 14 = 6 and is 628 wide in
    // a window of 640, which leaves 6 on both sides.
    const int c = pw > L ? pw : L;
    const int edge = int(14 * s);
    MoveControlPixels(m_tabView, m - edge / 2, g / 2, c + edge, ph + 4 * g);
    const int w = c + 2 * m;
    const int h = ph + 4 * g + RoundCharHeight(1.23f) + 2 * g;
    LayoutOkCancelHelp(0, 0, w, h);
    SizeDialogPixels(w, h);
    // A taller page keeps the sheet, and its buttons, on the screen.
    if (m_platformWindow && m_platformWindow->IsVisible()) {
        const PRect frame = LScreenWindowFramePixels(m_platformWindow);
        MoveWindowPixels(int(frame.origin.x + 0.5), int(frame.origin.y + 0.5), int(frame.size.width + 0.5),
                         int(frame.size.height + 0.5), true);
    }
    // Last, once the tab view and the window have their new sizes.
    page->RelayoutWindow();
}

void LPropertySheet::EvWindowReady()
{
    if (!m_tabView)
        return;
    for (int i = 0; i < m_tabView->GetCount(); ++i)
        if (LPropertyPage* page = m_tabView->GetPageAtIndex(i))
            page->EvWindowReady();
}

void LPropertySheet::DestroyDialog()
{
    if (!m_tabView)
        return;
    for (int i = 0; i < m_tabView->GetCount(); ++i)
        if (LPropertyPage* page = m_tabView->GetPageAtIndex(i))
            if (page->GetRootView())
                page->Destroy();
}

// Asks the visited pages in tab order and stops at the first refusal, bringing that page to the
// front. Pages before it have already run their CmOk and run it again on the next OK, so it must
// bear repeating. A page that was not shown is not asked, but it still needs a valid window, or
// the sheet stays open.
bool LPropertySheet::CmOk()
{
    if (!m_tabView)
        return true;
    for (int i = 0; i < m_tabView->GetCount(); ++i) {
        LPropertyPage* page = m_tabView->GetPageAtIndex(i);
        if (!page || !page->IsWindowValid())
            return false;
        if (page->IsVisited() && !page->CmOk()) {
            m_tabView->SelectTab(i);
            return false;
        }
    }
    return true;
}

void LPropertySheet::EnableControls()
{
    if (LPropertyPage* page = GetCurrentPage())
        page->EnableControls();
}

void LPropertySheet::CmHelp()
{
    if (LPropertyPage* page = GetCurrentPage())
        page->CmHelp();
}
