/*
 * Tab views that an LMacWindow addresses by id, and the window's own calls on them. A call such as
 * TABRemoveTab looks the view up by id and passes the work on, and an unknown id gives 0 or does
 * nothing. The tab view is its own delegate, so a change of selection comes back to it and goes to
 * the window as a command. A tab owns a page as its view while the page holds an association back
 * to the tab, and that link has to be cut by hand when the tab goes.
 */
#include "mac/controls/LTabView.h"

#include "mac/windows/LAssociatedKeys.h"
#include "mac/controls/LControls.h"
#include "mac/windows/LMacWindow.h"

LCocoaTabViewImpl::LCocoaTabViewImpl(PRect frame) : PTabView(frame)
{
    SetDelegate(this);
}

LCocoaTabViewImpl::LCocoaTabViewImpl(PRect frame, int id, LMacWindow* window) : PTabView(frame), m_window(window)
{
    SetDelegate(this);
    SetTag(id);
    SetControlSize(kLControlSizeRegular);
}

LCocoaTabViewImpl::~LCocoaTabViewImpl()
{
    // The links are cut while the tabs can still be reached through the view.
    for (long i = 0; i < GetNumberOfTabViewItems(); ++i)
        UnlinkPage(GetTabViewItemAtIndex(i));
}

void LCocoaTabViewImpl::UnlinkPage(PTabViewItem* item)
{
    // A page that has since been put into another tab is linked to that newer tab. The comparison
    // leaves such a link alone.
    PView* page = item ? item->GetView() : nullptr;
    if (page && page->GetAssociatedObject(kTabViewItemKey) == item)
        page->RemoveAssociatedValue(kTabViewItemKey);
}

void LCocoaTabViewImpl::InsertTab(const char* label, PView* page, int index)
{
    PRef<LCocoaTabViewItemImpl> item = PRef<LCocoaTabViewItemImpl>::Adopt(new LCocoaTabViewItemImpl);
    item->SetLabel(label);
    if (page) {
        // Leaving the superview may drop the last reference to the page, so it is held until the
        // tab has it.
        PRef<PView> keep;
        keep.Set(page);
        page->RemoveFromSuperview();
        page->SetHidden(true);
        item->SetView(page);
        page->SetAssociatedObject(kTabViewItemKey, item.Get());
    }
    InsertTabViewItem(item.Get(), index);
}

void LCocoaTabViewImpl::RemoveTab(int index)
{
    PTabViewItem* item = GetTabViewItemAtIndex(index);
    if (!item)
        return;
    // The removal may drop the last reference to the tab, and UnlinkPage still needs it
    // afterwards.
    PRef<PTabViewItem> keep;
    keep.Set(item);
    RemoveTabViewItem(item);
    UnlinkPage(item);
}

int LCocoaTabViewImpl::GetCurrentTab() const
{
    return static_cast<int>(IndexOfTabViewItem(GetSelectedTabViewItem()));
}

void LCocoaTabViewImpl::SelectTab(int index)
{
    const long count = GetNumberOfTabViewItems();
    if (count == 0 || index < 0)
        return;
    // With 3 tabs, index 7 selects tab 2.
    SelectTabViewItemAtIndex(index >= count ? count - 1 : index);
}

const char* LCocoaTabViewImpl::GetTabLabel(int index) const
{
    PTabViewItem* item = GetTabViewItemAtIndex(index);
    return item ? item->GetLabel() : "";
}

void LCocoaTabViewImpl::SetTabLabel(int index, const char* label)
{
    if (PTabViewItem* item = GetTabViewItemAtIndex(index))
        item->SetLabel(label);
}

int LCocoaTabViewImpl::GetTabHeight() const
{
    const double height = GetFrame().size.height;
    // A frame 200 high around a content rectangle 150 high gives 25.
    return static_cast<int>((height - GetContentRect().size.height) * 0.5);
}

void LCocoaTabViewImpl::TabViewWillSelectItem(PTabView*, PTabViewItem*)
{
    if (m_selectingCmd >= 0)
        LViewSendCommandToWindow(this, m_selectingCmd, m_window);
}

void LCocoaTabViewImpl::TabViewDidSelectItem(PTabView*, PTabViewItem* item)
{
    // The command's handler may remove this tab view, so it is held until the method ends.
    PRef<PView> keep;
    keep.Set(this);
    if (m_selectedCmd >= 0)
        LViewSendCommandToWindow(this, m_selectedCmd, m_window);
    if (PView* page = item ? item->GetView() : nullptr)
        LMacWindow::LMacInvalidateHierarchy(page);
}

// ---- Window operations

namespace {

LCocoaTabViewImpl* LTabViewFind(const LMacWindow& window, int id)
{
    // An id that belongs to another kind of control gives null, as an unknown id does.
    return dynamic_cast<LCocoaTabViewImpl*>(window.GetControlHandle(id));
}

} // namespace

void LMacWindow::AddTabControl(int id, int x, int y, int width, int height, const LTabControlFlags&)
{
    if (!m_rootView)
        return;
    const PRect rect = LAlignRectToPixels(PRectMake(x, y, width, height), GetBackingScaleFactor());
    auto* tabs = new LCocoaTabViewImpl(rect, id, this);
    m_rootView->AddSubview(tabs);
    // The root view holds the tab view from here on; this gives back the reference from new.
    tabs->Release();
}

void LMacWindow::TABInit(int id, const char** labels)
{
    LCocoaTabViewImpl* tabs = LTabViewFind(*this, id);
    if (!tabs || !labels)
        return;
    // The list of labels ends with a null pointer. Tabs that exist already move behind the
    // inserted ones.
    for (int i = 0; labels[i]; ++i)
        tabs->InsertTab(labels[i], i);
}

int LMacWindow::TABGetCount(int id) const
{
    LCocoaTabViewImpl* tabs = LTabViewFind(*this, id);
    return tabs ? tabs->GetCount() : 0;
}

int LMacWindow::TABGetCurSel(int id) const
{
    LCocoaTabViewImpl* tabs = LTabViewFind(*this, id);
    // An unknown id gives 0, the same as a selected first tab, while a tab view without tabs gives
    // -1.
    return tabs ? tabs->GetCurrentTab() : 0;
}

void LMacWindow::TABRemoveTab(int id, int index)
{
    if (LCocoaTabViewImpl* tabs = LTabViewFind(*this, id))
        tabs->RemoveTab(index);
}

void LMacWindow::HandleTABSelChange(int id, int command)
{
    // The command is sent after the selection has changed; a negative one turns it off.
    if (LCocoaTabViewImpl* tabs = LTabViewFind(*this, id))
        tabs->SetSelectedCmd(command);
}
