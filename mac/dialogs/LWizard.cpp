/*
 * Runs a modal step-by-step dialog whose pages sit in a tab view without visible tabs. AddPage
 * stores each page's description and tracks the largest size, so one window size fits them all; a
 * page's own window is made only when its tab is about to show. Button commands arrive in Command,
 * which leaves the current page and selects another tab; the tab view's notifications then set the
 * buttons and activate the new page. A process page holds a modal session while in front, and it
 * must be stopped when the page is left or the wizard goes away.
 */
#include "mac/dialogs/LWizard.h"

#include <new>

#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LControls.h"
#include "mac/services/LHelpPage.h"
#include "mac/drawing/LPaintTypes.h"
#include "mac/controls/LTextControls.h"
#include "platform/drawing/PFont.h"
#include "platform/controls/PTabViewItem.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

constexpr unsigned long kLWizardStyle = PWindowStyleTitled | PWindowStyleClosable;

// Null for an empty item, for a view of another kind and for a view that no longer has a page.
LWizardPage* LWizardPageOfItem(PTabViewItem* item)
{
    auto* view = item ? dynamic_cast<LWizardPageViewItemImpl*>(item->GetView()) : nullptr;
    return view ? view->GetWizardPage() : nullptr;
}

int LWizardRound(float v)
{
    return LPaintRoundSize(v);
}

} // namespace

// ---- LWizardPageViewItemImpl

LWizardPageViewItemImpl::LWizardPageViewItemImpl(LWizardPage* page) : m_page(page) {}

// The text is stored even when no label exists yet: AddPage sets it long before InitWizardPage
// builds the label from it.
void LWizardPageViewItemImpl::SetTitle(const char* text)
{
    LMacCopyLimited(m_title, sizeof m_title, text);
    if (m_titleView)
        m_titleView->SetText(m_title);
}

void LWizardPageViewItemImpl::SetSubtitle(const char* text)
{
    LMacCopyLimited(m_subtitle, sizeof m_subtitle, text);
    if (m_subtitleView)
        m_subtitleView->SetText(m_subtitle);
}

// Makes the page's window and the header labels the first time the page is shown, and returns at
// once while that window is valid. If the window has to be made again, labels that exist are kept.
void LWizardPageViewItemImpl::InitWizardPage()
{
    if (!m_page || m_page->IsWindowValid())
        return;
    LWizard* wizard = m_page->GetWizard();
    m_page->InitCocoaWizardPage();
    PView* pageView = m_page->GetRootView();
    if (!wizard || !pageView)
        return;
    const double s = wizard->GetBackingScaleFactor() > 0 ? wizard->GetBackingScaleFactor() : 1;
    const float cx = wizard->GetCharWidthPixels(), cy = wizard->GetCharHeightPixels();
    const double width = GetBounds().size.width;
    // Pixel sizes become points and are cut to whole ones: 35 pixels at scale 2 are 17.5 points,
    // kept as 17.
    const double lineHeight = double(int(LWizardRound(1.17f * cy) / s));
    if (!m_titleView) {
        m_titleView = LCocoaTextStaticImpl::StaticWithStringAndRect(
            m_title, PRectMake(LWizardRound(2.5f * cx) / s, LWizardRound(0.5f * cy) / s, width, lineHeight), wizard);
        if (PFont* bold = PFontCreateBoldSystemFont(PFontGetSystemFontSize())) {
            m_titleView->SetControlFont(bold);
            PFontRelease(bold);
        }
        AddSubview(m_titleView);
        // The superview holds the label from here on, so the creation reference can go.
        m_titleView->Release();
    }
    if (!m_subtitleView) {
        m_subtitleView = LCocoaTextStaticImpl::StaticWithStringAndRect(
            m_subtitle, PRectMake(LWizardRound(5 * cx) / s, LWizardRound(1.67f * cy) / s, width, lineHeight), wizard);
        // The small system size against the regular one.
        if (PFont* small = PFontCreateSystemFont(PFontGetSystemFontSize() * 11.0 / 13.0)) {
            m_subtitleView->SetControlFont(small);
            PFontRelease(small);
        }
        AddSubview(m_subtitleView);
        m_subtitleView->Release();
    }
    // The page's view leaves the wizard's root view for its place below
    // the header.
    PRef<PView> keep;
    // Leaving the old superview could drop the last reference to the view; this one carries it
    // over to the new parent.
    keep.Set(pageView);
    const PRect frame = pageView->GetFrame();
    if (pageView->GetSuperview() != this) {
        pageView->RemoveFromSuperview();
        AddSubview(pageView);
    }
    // The page starts 16 points below the header's height and keeps its own size: a header of 94
    // pixels at scale 2 puts it at 47 + 16 = 63.
    pageView->SetFrame(PRectMake(0, double(int(LWizardRound(3.13f * cy) / s)) + 16, frame.size.width, frame.size.height));
    pageView->SetNeedsDisplay(true);
}

// ---- LWizardTabViewImpl

LWizardTabViewImpl::LWizardTabViewImpl() : LCocoaTabViewImpl(PRect{})
{
    SetTabViewType(PTabViewTypeNoTabsNoBorder);
}

LWizardPage* LWizardTabViewImpl::GetCurrentWizardPage() const
{
    return LWizardPageOfItem(GetSelectedTabViewItem());
}

LWizardPage* LWizardTabViewImpl::GetPageOfIndex(int index) const
{
    return LWizardPageOfItem(GetTabViewItemAtIndex(index));
}

bool LWizardTabViewImpl::IsLastItemSelected() const
{
    const int count = GetCount();
    return count > 0 && GetCurrentTab() == count - 1;
}

bool LWizardTabViewImpl::IsFirstItemSelected() const
{
    return GetCount() > 0 && GetCurrentTab() == 0;
}

// Stops at the last tab instead of wrapping, and unlike LWizard::Next does not ask whether the
// page is valid.
void LWizardTabViewImpl::SelectNextTab()
{
    const int current = GetCurrentTab();
    if (GetCount() > 0 && current + 1 < GetCount())
        SelectTab(current + 1);
}

void LWizardTabViewImpl::SelectPreviousTab()
{
    const int current = GetCurrentTab();
    if (GetCount() > 0 && current > 0)
        SelectTab(current - 1);
}

// Refuses a switch before the wizard is initialised and after its destructor has detached itself
// from this view.
bool LWizardTabViewImpl::TabViewShouldSelectItem(PTabView*, PTabViewItem*)
{
    return m_wizardDialog && m_wizardDialog->IsInitialised();
}

// Prepares the incoming page while the old one is still selected. Its window is made here, so it
// exists by the time TabViewDidSelectItem activates the page.
void LWizardTabViewImpl::TabViewWillSelectItem(PTabView*, PTabViewItem* item)
{
    LWizard* w = m_wizardDialog;
    LWizardPage* page = LWizardPageOfItem(item);
    if (!w || !page)
        return;
    if (PTabViewItem* current = GetSelectedTabViewItem())
        if (current != item && current->GetView())
            current->GetView()->SetHidden(true);
    w->ShowControl(kCmWizardBack, page->bShowBack);
    // Back's enabled state matters as well as its visibility: TabViewDidSelectItem reads it to
    // decide whether to hide the button.
    w->EnableControl(kCmWizardBack, page->bShowBack);
    w->ShowControl(kCmWizardNext, page->bShowNext);
    w->EnableControl(kCmWizardNext, page->bShowNext);
    w->ShowControl(kCmWizardFinish, page->bShowFinish);
    w->EnableControl(kCmWizardFinish, page->bShowFinish);
    w->ShowControl(kCmHelp, page->bShowHelp);
    if (LWizardPageViewItemImpl* view = page->GetPageItemView()) {
        view->InitWizardPage();
        view->SetHidden(false);
    }
}

void LWizardTabViewImpl::TabViewDidSelectItem(PTabView*, PTabViewItem* item)
{
    // Activating a page or moving on from it can run arbitrary page code; the reference keeps this
    // view alive until the method returns.
    PRef<PView> keep;
    keep.Set(this);
    LWizard* w = m_wizardDialog;
    LWizardPage* page = LWizardPageOfItem(item);
    if (!w || !page)
        return;
    page->Activate();
    // The session begins once the page is active and before a pending Next can run. LeavePage,
    // CmCancel or DestroyDialog stops it.
    if (page->IsProcessPage())
        page->GetProcessInterface().ModalSessionBegin();
    page->EnableControls();
    // EnableControls may have disabled Back; on a page with Finish a disabled Back is hidden, not
    // left grey.
    if (page->bShowFinish && !w->IsControlEnabled(kCmWizardBack))
        w->ShowControl(kCmWizardBack, false);
    page->RelayoutWindow();
    if (item->GetView())
        LMacWindow::LMacInvalidateHierarchy(item->GetView());
    w->ShowWindow(true);
    // Must stay last: it can call Next, which selects another tab and enters these notifications
    // again, or closes the wizard.
    page->CallNextIfPending();
}

// Plays both notifications by hand for a tab that is already selected, without asking
// TabViewShouldSelectItem. A null item does nothing, since neither call finds a page for it.
void LWizardTabViewImpl::ShowItem(PTabViewItem* item)
{
    TabViewWillSelectItem(this, item);
    TabViewDidSelectItem(this, item);
}

// ---- LWizardPage

LWizardPage::LWizardPage() = default;

LWizardPage::~LWizardPage()
{
    delete m_description;
    if (m_itemView) {
        // The tab view may keep the item view longer than the page lives, so the view drops its
        // pointer to the page first.
        m_itemView->ForgetWizardPage();
        m_itemView->Release();
    }
}

void LWizardPage::Close()
{
    // Posted, not called, so the wizard does not close from inside the page's own code.
    if (m_wizard && m_wizard->IsWindowValid())
        m_wizard->PostCommand(kCmCancel);
}

void LWizardPage::CmHelp()
{
    LOpenHelpPage(m_rootView, "index");
}

void LWizardPage::GetClientRect(LRectangle& rect) const
{
    int w = 0, h = 0;
    if (m_rootView)
        GetClientSize(w, h);
    rect.left = 0;
    rect.top = 0;
    rect.right = w;
    rect.bottom = h;
}

// Copies the description, because the window is made later, when the caller's may be gone. If the
// copy cannot be allocated, the page is later made from its recorded size alone. Negative sizes
// count as 0. The button flags set here are provisional: InitDialog assigns them by position.
void LWizardPage::CreateCocoaWizardPage(const LDialogGenData& gen, bool help)
{
    bShowHelp = help;
    delete m_description;
    m_description = new (std::nothrow) LDialogGenData(gen);
    m_pageWidth = gen.GetWidth() > 0 ? unsigned(gen.GetWidth()) : 0;
    m_pageHeight = gen.GetHeight() > 0 ? unsigned(gen.GetHeight()) : 0;
    m_width = int(m_pageWidth);
    m_height = int(m_pageHeight);
    if (!m_itemView)
        m_itemView = new LWizardPageViewItemImpl(this);
    bShowBack = false;
    bShowNext = true;
}

void LWizardPage::InitCocoaWizardPage()
{
    if (IsWindowValid() || !m_wizard)
        return;
    if (m_description) {
        Init(*m_wizard, *m_description);
    } else {
        // The recorded size is in points and this Init takes pixels: 200 points at scale 2 become
        // 400.
        const double s = m_wizard->GetBackingScaleFactor() > 0 ? m_wizard->GetBackingScaleFactor() : 1;
        Init(*m_wizard, int(m_pageWidth * s), int(m_pageHeight * s));
    }
    // A clear page would erase the wizard's background under it.
    if (m_rootView)
        m_rootView->SetOpaque(true);
}

void LWizardPage::EnableChangePage(bool enable)
{
    if (!m_wizard || !m_wizard->IsWindowValid())
        return;
    // Back is enabled whatever the argument, so a page that blocks Next can still be left
    // backwards.
    m_wizard->EnableControl(kCmWizardBack, true);
    m_wizard->EnableControl(kCmWizardNext, enable);
}

void LWizardPage::CallNextIfPending()
{
    if (m_nextPending && IsInitialised() && m_wizard && m_wizard->IsWindowValid()) {
        // Cleared before the call, because Next may be refused by CmOk or may leave this page, and
        // a flag still set would fire again at the next showing. A request that cannot be met now
        // is dropped below, not kept.
        m_nextPending = false;
        m_wizard->Next();
        return;
    }
    m_nextPending = false;
}

// ---- LWizard

LWizard::LWizard() : m_tabView(new LWizardTabViewImpl)
{
    m_tabView->SetWizardDialog(this);
    m_caption[0] = 0;
    // A placeholder size; the window gives AddPage a backing scale to work with, and Open sets the
    // real size.
    CreateCocoaWindow(1, 1, kLWizardStyle, false, nullptr);
    // Pages are made inside the tab view before the wizard opens. The root
    // view paints the dialog's background; a clear one would show through.
    if (m_rootView) {
        m_rootView->SetOpaque(true);
        m_rootView->AddSubview(m_tabView);
    }
}

LWizard::~LWizard()
{
    if (IsWindowValid())
        DestroyCommon();
    if (m_tabView) {
        // Detached first, so a selection notified during removal finds no wizard and does nothing.
        m_tabView->SetWizardDialog(nullptr);
        m_tabView->RemoveFromSuperview();
        m_tabView->Release();
    }
}

void LWizard::AddPage(LWizardPage& page, const LDialogGenData& gen, const char* title, const char* subtitle,
                      bool help)
{
    // InitCocoaWizardPage makes no window for a page without a wizard, so this link has to be set
    // before the page is shown.
    page.SetWizard(this);
    page.CreateCocoaWizardPage(gen, help);
    LWizardPageViewItemImpl* view = page.GetPageItemView();
    if (!view || !m_tabView)
        return;
    view->SetTitle(title);
    view->SetSubtitle(subtitle);
    m_tabView->AddTab(nullptr, view);
    view->SetTabView(m_tabView);
    const double s = GetBackingScaleFactor() > 0 ? GetBackingScaleFactor() : 1;
    const int w = int(gen.GetWidth() * s), h = int(gen.GetHeight() * s);
    // Width and height are tracked apart, in pixels: pages of 400 by 200 and 300 by 250 give 400
    // by 250.
    if (w > m_largestPageWidth)
        m_largestPageWidth = w;
    if (h > m_largestPageHeight)
        m_largestPageHeight = h;
}

// Adds up what InitDialog and LayoutButtons place, so a change there must be matched here. With a
// button row of 31, a page of 300, a header of 78 and gaps of 24, the height is 31 + 300 + 78 + 6
// * 24 = 553.
void LWizard::GetWizardSizePixels(int& w, int& h) const
{
    w = 2 * RoundCharWidth(2) + m_largestPageWidth;
    h = RoundCharHeight(1.23f) + m_largestPageHeight + RoundCharHeight(3.13f) + 6 * RoundCharHeight(0.94f);
}

bool LWizard::Open(PView* parentView, const char* caption)
{
    LMacCopyLimited(m_caption, sizeof m_caption, caption);
    GetWizardSizePixels(m_dialogWidth, m_dialogHeight);
    // Sized before the run, which centres the window on the screen.
    SizeDialogPixels(m_dialogWidth, m_dialogHeight);
    return Run(LDialogParentOfView(parentView), kLCocoaDialogCenterScreen);
}

void LWizard::InitDialog()
{
    const int count = m_tabView ? m_tabView->GetCount() : 0;
    if (count > 0) {
        LWizardPage* first = m_tabView->GetPageOfIndex(0);
        LWizardPage* last = m_tabView->GetPageOfIndex(count - 1);
        // Position decides the buttons, over whatever the pages had set. Three pages get Next,
        // then Back and Next, then Back and Finish. A single page is both first and last: it takes
        // the last page's flags and shows Finish without Back. The help flag is left as AddPage
        // set it.
        for (int i = 1; i + 1 < count; ++i)
            if (LWizardPage* middle = m_tabView->GetPageOfIndex(i)) {
                middle->bShowBack = true;
                middle->bShowNext = true;
                middle->bShowFinish = false;
            }
        if (last) {
            last->bShowBack = count > 1;
            last->bShowNext = false;
            last->bShowFinish = true;
        }
        if (first && first != last) {
            first->bShowBack = false;
            first->bShowNext = true;
            first->bShowFinish = false;
        }
    }
    SetCaption(m_caption);
    const int g = RoundCharHeight(0.94f), h = RoundCharHeight(3.13f);
    const int p = m_largestPageHeight;
    // With h = 78, p = 300 and g = 24, t is 402: the tab view runs from 24 to 426 and the lower
    // line lies at 474. In a client height of 553 the buttons start at 498, one gap below that
    // line.
    const int t = h + p + g;
    int w = 0, dh = 0;
    GetClientSize(w, dh);
    if (m_rootView && m_tabView) {
        if (m_tabView->GetSuperview() != m_rootView)
            m_rootView->AddSubview(m_tabView);
        MoveControlPixels(m_tabView, RoundCharWidth(2), g, m_largestPageWidth, t);
    }
    AddHLine(kLWizardSeparatorTopId, 0, 0, 10);
    AddHLine(kLWizardSeparatorBottomId, 0, 0, 10);
    MoveControlPixels(kLWizardSeparatorTopId, 0, h + g, w, RoundCharHeight(0.11f));
    MoveControlPixels(kLWizardSeparatorBottomId, 0, t + 3 * g, w, RoundCharHeight(0.11f));
    AddButton(kCmWizardNext, "Next");
    _SetButtonStyleOk(kCmWizardNext);
    AddButton(kCmCancel, "Cancel");
    _SetButtonStyleCancel(kCmCancel);
    AddButton(kCmHelp, "");
    AddSpecialButton(kCmWizardBack, "Back");
    ShowControl(kCmWizardBack, false);
    AddSpecialButton(kCmWizardFinish, "Finish");
    // Next and Finish never show together: Return goes to the one shown.
    _SetButtonStyleOk(kCmWizardFinish);
    LayoutButtons(0, 0, w, dh);
}

// Works from the right edge: Next and Finish share one place, Back stands to their left and Cancel
// left of Back, while Help keeps the left edge. For example, with x = 0, w = 600, margin 20, side
// 30, gap 12, scale 1 and all buttons at their minimum (100, and 96 for Cancel), Next starts at
// 480, Back at 368 and Cancel at 260.
void LWizard::LayoutButtons(int x, int y, int w, int h)
{
    const int side = RoundCharHeight(1.23f);
    const int top = y + h - RoundCharHeight(0.94f) - side;
    const int m = RoundCharWidth(2);
    const int gap = RoundCharWidth(1.25f);
    const int minimum = RoundCharWidth(12);
    if (GetControlHandle(kCmHelp)) {
        MoveControlPixels(kCmHelp, x + m, top, side, side);
        x += m + side;
        // The width shrinks by one margin more than x moves, so x + w stays one margin short of
        // the right edge, with or without Help.
        w -= 2 * m + side;
    } else {
        x += m;
        w -= 2 * m;
    }
    // Takes the wider of Next and Finish, so Back and Cancel stay put when one replaces the other.
    int right = MeasureButtonWidthPixels(kCmWizardNext);
    const int finish = MeasureButtonWidthPixels(kCmWizardFinish);
    right = right > finish ? right : finish;
    right = right > minimum ? right : minimum;
    int left = x + w - right;
    MoveControlPixels(kCmWizardNext, left, top, right, side);
    MoveControlPixels(kCmWizardFinish, left, top, right, side);
    int back = MeasureButtonWidthPixels(kCmWizardBack);
    back = back > minimum ? back : minimum;
    left -= gap + back;
    MoveControlPixels(kCmWizardBack, left, top, back, side);
    const double s = GetBackingScaleFactor() > 0 ? GetBackingScaleFactor() : 1;
    int cancel = MeasureButtonWidthPixels(kCmCancel);
    const int cancelMinimum = int(96 * s);
    cancel = cancel > cancelMinimum ? cancel : cancelMinimum;
    left -= gap + cancel;
    MoveControlPixels(kCmCancel, left, top, cancel, side);
}

void LWizard::EvWindowReady()
{
    if (!m_tabView || m_tabView->GetCount() == 0)
        return;
    // The first tab was selected when it was added, before anyone could
    // be told: its page is shown now.
    if (m_tabView->GetCurrentTab() == 0)
        m_tabView->ShowItem(m_tabView->GetSelectedTabViewItem());
    else
        m_tabView->SelectTab(0);
}

void LWizard::DestroyDialog()
{
    if (!m_tabView)
        return;
    for (int i = 0; i < m_tabView->GetCount(); ++i)
        if (LWizardPage* page = m_tabView->GetPageOfIndex(i)) {
            // A session outliving its window would keep every other
            // window from the user.
            StopProcessSession(page);
            // A page the user did not reach has no window to destroy.
            if (page->IsWindowValid())
                page->Destroy();
        }
}

void LWizard::StopProcessSession(LWizardPage* page)
{
    if (page && page->IsProcessPage())
        page->GetProcessInterface().ModalSessionStop();
}

// The tab view does not deactivate the old page on a switch, so Next and Back call this before
// SelectTab. Deactivate runs while the session is still up.
void LWizard::LeavePage(LWizardPage* page)
{
    if (!page)
        return;
    page->Deactivate();
    StopProcessSession(page);
}

void LWizard::Next()
{
    LWizardPage* page = GetCurrentPage();
    if (!page || !m_tabView)
        return;
    // A refusal leaves the page as it is, still active and with its session running.
    if (!page->CmOk())
        return;
    LeavePage(page);
    // Pages that are not valid at this moment are passed over: from page 0, with page 1 invalid,
    // Next goes to page 2. When no valid page follows, the wizard closes as with Finish.
    for (int i = m_tabView->GetCurrentTab() + 1; i < m_tabView->GetCount(); ++i) {
        LWizardPage* next = m_tabView->GetPageOfIndex(i);
        if (next && next->IsPageValid()) {
            m_tabView->SelectTab(i);
            return;
        }
    }
    Close(kCmOk);
}

void LWizard::Finish()
{
    LWizardPage* page = GetCurrentPage();
    if (page && !page->CmOk())
        return;
    // Accepts a null page, so Finish still closes the wizard when no page is current.
    LeavePage(page);
    Close(kCmOk);
}

void LWizard::Back()
{
    LWizardPage* page = GetCurrentPage();
    if (!page || !m_tabView)
        return;
    // CmOk is not asked on the way back, so unfinished input does not hold the user on the page.
    LeavePage(page);
    for (int i = m_tabView->GetCurrentTab() - 1; i >= 0; --i) {
        LWizardPage* previous = m_tabView->GetPageOfIndex(i);
        if (previous && previous->IsPageValid()) {
            m_tabView->SelectTab(i);
            return;
        }
    }
}

bool LWizard::CmCancel()
{
    LWizardPage* page = GetCurrentPage();
    if (!page)
        return true;
    // The page may refuse; its session is stopped only after it agrees, so a refused cancel leaves
    // a running process alone.
    if (!page->CmCancel())
        return false;
    StopProcessSession(page);
    return true;
}

void LWizard::EnableControls()
{
    if (LWizardPage* page = GetCurrentPage())
        if (page->IsWindowValid())
            page->EnableControls();
}

void LWizard::CmHelp()
{
    if (LWizardPage* page = GetCurrentPage())
        page->CmHelp();
}

void LWizard::Command(int id, int extra)
{
    switch (id) {
    case kCmWizardBack:
        Back();
        break;
    case kCmWizardFinish:
        Finish();
        break;
    case kCmWizardNext:
        Next();
        break;
    default:
        LDialog::Command(id, extra);
        return;
    }
    // The button handlers may have closed the wizard, so the window is checked before the new
    // page's controls are refreshed. Other commands return above without this refresh.
    if (IsWindowValid())
        EnableControls();
}
