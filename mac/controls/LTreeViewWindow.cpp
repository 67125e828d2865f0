/*
 * Gives a window its tree view operations, each addressed by control id and, where an item is
 * concerned, by a node handle. A call finds the view for the id, takes its manager, checks that
 * the item belongs to that manager and passes the work on; when a step fails it does nothing or
 * gives an empty result. AddTreeView builds the views, and TVInit then sets the manager that holds
 * the items, so it has to run before items can be added. TVDestroy takes the manager away without
 * removing the views.
 */
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LScrollView.h"
#include "mac/controls/LTreeView.h"

namespace {

// Null when the id finds no tree view and also when the view has no manager, so callers need a
// single test for both.
LCocoaTreeViewManager* LTreeManagerOf(const LMacWindow& window, int id)
{
    auto* view = window.ScrollableControlGetImplById<LCocoaTreeViewImpl>(id);
    return view ? view->GetManager() : nullptr;
}

// The manager when the item is null or one of its items: a handle from
// another tree, or one already deleted, reaches no tree.
LCocoaTreeViewManager* LTreeManagerFor(const LMacWindow& window, int id, PTreeNode* item)
{
    // A null item passes, because adding, selecting and asking for a first child accept null.
    // Methods that need a real item test it for null before calling here.
    LCocoaTreeViewManager* manager = LTreeManagerOf(window, id);
    return manager && (!item || manager->ContainsNode(item)) ? manager : nullptr;
}

} // namespace

void LMacWindow::AddTreeView(int id, const LTreeFlags& flags)
{
    if (!m_rootView)
        return;
    // The placeholder has no width, so the control covers no area until its real frame is set.
    const PRect placeholder = PRectMake(0, -300, 0, 30);
    auto* scroll = new LCustomCocoaScrollView(placeholder, id);
    auto* view = new LCocoaTreeViewImpl(placeholder, this);
    view->SetID(id);
    view->SetDefaultSettingsAndFlags(flags);
    view->SetScrollView(scroll);
    view->SetHeaderView(nullptr);
    scroll->SetSubView(view);
    // The placeholder places the scroll view; the document starts at the
    // top of its clip view.
    view->SetFrameOrigin(PPointMake(0, 0));
    m_rootView->AddSubview(scroll);
    // The references from new are given up last, once the scroll view has the tree view and the
    // root view has the scroll view.
    view->Release();
    scroll->Release();
}

void LMacWindow::TVInit(int id)
{
    auto* view = ScrollableControlGetImplById<LCocoaTreeViewImpl>(id);
    if (!view)
        return;
    auto* manager = new LCocoaTreeViewManager(view, this);
    // A second call puts a new manager in place of the current one.
    view->SetManager(manager);
    manager->Release();
}

void LMacWindow::TVDestroy(int id)
{
    if (auto* view = ScrollableControlGetImplById<LCocoaTreeViewImpl>(id))
        view->SetManager(nullptr);
}

void LMacWindow::TVSetImages(int id, const unsigned* resources)
{
    if (LCocoaTreeViewManager* manager = LTreeManagerOf(*this, id))
        manager->SetImages(resources);
}

void LMacWindow::TVClear(int id)
{
    if (LCocoaTreeViewManager* manager = LTreeManagerOf(*this, id))
        manager->DeleteAllRows();
}

PTreeNode* LMacWindow::TVAddItemFirst(int id, const char* text, int image, unsigned long data, PTreeNode* parent)
{
    // A null parent goes to the manager as it is; a parent from another tree adds nothing and
    // gives null.
    LCocoaTreeViewManager* manager = LTreeManagerFor(*this, id, parent);
    return manager ? manager->AddItemFirst(text, parent, image, data) : nullptr;
}

PTreeNode* LMacWindow::TVAddItemLast(int id, const char* text, int image, unsigned long data, PTreeNode* parent)
{
    LCocoaTreeViewManager* manager = LTreeManagerFor(*this, id, parent);
    return manager ? manager->AddItemLast(text, parent, image, data) : nullptr;
}

PTreeNode* LMacWindow::TVAddItemSorted(int id, const char* text, int image, unsigned long data, PTreeNode* parent)
{
    LCocoaTreeViewManager* manager = LTreeManagerFor(*this, id, parent);
    if (!manager)
        return nullptr;
    PTreeNode* node = manager->AddItemLast(text, parent, image, data);
    // The shared sort path orders only views with a sortable header, so
    // the item stays last.
    manager->SortRows();
    return node;
}

int LMacWindow::TVGetCount(int id) const
{
    LCocoaTreeViewManager* manager = LTreeManagerOf(*this, id);
    return manager ? manager->RowCount() : 0;
}

unsigned long LMacWindow::TVGetUserData(int id, PTreeNode* item) const
{
    LCocoaTreeViewManager* manager = item ? LTreeManagerFor(*this, id, item) : nullptr;
    // Zero can mean stored data of zero or an item that was not found; the result alone does not
    // tell them apart.
    return manager ? (unsigned long)manager->DataForItem(item) : 0;
}

void LMacWindow::TVSetUserData(int id, PTreeNode* item, unsigned long data)
{
    if (LCocoaTreeViewManager* manager = item ? LTreeManagerFor(*this, id, item) : nullptr)
        manager->SetData(data, item);
}

char* LMacWindow::TVGetText(int id, PTreeNode* item, char* buffer) const
{
    if (!buffer)
        return buffer;
    // Emptied first, so that the caller reads an empty string and not old contents when the item
    // is not found.
    buffer[0] = 0;
    if (LCocoaTreeViewManager* manager = item ? LTreeManagerFor(*this, id, item) : nullptr)
        manager->GetText(buffer, item);
    return buffer;
}

void LMacWindow::TVSetText(int id, PTreeNode* item, const char* text)
{
    if (LCocoaTreeViewManager* manager = item ? LTreeManagerFor(*this, id, item) : nullptr)
        manager->SetText(text, item);
}

PTreeNode* LMacWindow::TVGetSel(int id) const
{
    LCocoaTreeViewManager* manager = LTreeManagerOf(*this, id);
    return manager ? manager->GetSelectedItem() : nullptr;
}

void LMacWindow::TVSelectItem(int id, PTreeNode* item)
{
    // Null is passed on to the manager, while a handle from another tree leaves the selection as
    // it was.
    if (LCocoaTreeViewManager* manager = LTreeManagerFor(*this, id, item))
        manager->SelectItem(item);
}

bool LMacWindow::TVDeleteItem(int id, PTreeNode* item)
{
    LCocoaTreeViewManager* manager = item ? LTreeManagerFor(*this, id, item) : nullptr;
    if (!manager)
        return false;
    manager->ExpandTreeRoot();
    // The item may be the only holder of its node.
    PRef<PTreeNode> keep;
    keep.Set(item);
    manager->DeleteItem(item);
    // An edit of the item ends with it, reaching no handler.
    manager->EndRowEditing();
    // The reload comes after the deletion, so that the view reads the tree without the item.
    if (LCocoaTreeViewImpl* view = manager->GetTreeView())
        view->ReloadData();
    return true;
}

PTreeNode* LMacWindow::TVGetRoot(int id) const
{
    LCocoaTreeViewManager* manager = LTreeManagerOf(*this, id);
    return manager ? manager->GetRoot() : nullptr;
}

PTreeNode* LMacWindow::TVGetParent(int id, PTreeNode* item) const
{
    LCocoaTreeViewManager* manager = item ? LTreeManagerFor(*this, id, item) : nullptr;
    if (!manager)
        return nullptr;
    PTreeNode* parent = item->GetParentNode();
    // The manager's own root node is not handed out here. A top-level item answers null, as does
    // an item that is not found.
    return parent == manager->GetRootNode() ? nullptr : parent;
}

PTreeNode* LMacWindow::TVGetFirstChild(int id, PTreeNode* item) const
{
    LCocoaTreeViewManager* manager = LTreeManagerFor(*this, id, item);
    return manager ? manager->FirstChildOfItem(item) : nullptr;
}

PTreeNode* LMacWindow::TVGetNextChild(int id, PTreeNode* item) const
{
    LCocoaTreeViewManager* manager = item ? LTreeManagerFor(*this, id, item) : nullptr;
    // The item given is itself the child: the answer is the sibling after it. Start with
    // TVGetFirstChild and pass each result back in to walk one level.
    return manager ? manager->NextSiblingOfItem(item) : nullptr;
}

bool LMacWindow::TVHasChildren(int id, PTreeNode* item) const
{
    LCocoaTreeViewManager* manager = item ? LTreeManagerFor(*this, id, item) : nullptr;
    // The item is dereferenced only after the manager has recognised it, so the order of the two
    // tests matters.
    return manager && !item->IsLeaf();
}

void LMacWindow::TVExpand(int id, PTreeNode* item)
{
    if (LCocoaTreeViewManager* manager = item ? LTreeManagerFor(*this, id, item) : nullptr)
        manager->ExpandItem(item);
}

void LMacWindow::HandleTVSelChange(int id, int command)
{
    // The manager keeps the command, not the view: set before TVInit it is dropped, and a new
    // manager needs it set again.
    if (LCocoaTreeViewManager* manager = LTreeManagerOf(*this, id))
        manager->SetSelectionChangeCommand(command);
}
