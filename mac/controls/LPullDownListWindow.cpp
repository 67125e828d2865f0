/*
 * Gives a window its pull-down list calls, each addressing a list by control id. A shared helper
 * creates the list, and every later call looks it up again through GetPullDownListImpl, so no list
 * pointer is kept here. The calls that return an index or count give -1 when the id names no such
 * list, and the setters then do nothing. Texts are copied into caller buffers of a fixed size. The
 * sound device calls at the end use the same lists, with a device stood for by its position.
 */
#include <cmath>
#include <cstring>

#include "library/sound/LSoundPlayDeviceList.h"
#include "mac/controls/LControls.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LMacWindow.h"

namespace {

// Every edge to the nearest device pixel of the window.
PRect LPullDownAlignedRect(const LMacWindow* window, double x, double y, double width, double height)
{
    return LAlignRectToPixels(PRectMake(x, y, width, height), window->GetBackingScaleFactor());
}

void LPullDownCopyText(char* buffer, const char* text)
{
    // The buffer must have room for kLPullDownTextBytes, as no size is passed in by the caller.
    LMacCopyLimited(buffer, kLPullDownTextBytes, text);
}

// A pull-down list with its menu delegate, selection reported by its id;
// owned by the root view.
LCocoaPullDownListImpl* LPullDownAdd(LMacWindow* window, int id, PRect rect)
{
    // Checked before anything is allocated, so a window without a root view gets null and nothing
    // has to be undone.
    if (!window->GetRootView())
        return nullptr;
    auto* list = new LCocoaPullDownListImpl(rect, window);
    list->SetID(id);
    auto* delegate = new LCocoaPullDownListMenuDelegate(list, window);
    list->SetPullDownMenuDelegate(delegate);
    // The list retains its delegate, so the reference from new is given up here.
    delegate->Release();
    list->SetSelectionChangeCommand(id);
    window->GetRootView()->AddSubview(list);
    // The root view now keeps the list alive. The pointer returned is borrowed, and callers must
    // not release it.
    list->Release();
    return list;
}

} // namespace

void LMacWindow::AddPullDownList(int id)
{
    // No position is given, so the list starts at a fixed frame in points, without pixel
    // alignment. The pointer is dropped, and the list is reached by its id afterwards.
    LPullDownAdd(this, id, PRectMake(0, -300, 500, 30));
}

LCocoaPullDownListImpl* LMacWindow::AddPullDownList(int id, int x, int y, int width, int height)
{
    // The list is made 3 points taller than asked before its edges are aligned: a height of 25
    // becomes 28.
    return LPullDownAdd(this, id, LPullDownAlignedRect(this, x, y, width, height + 3));
}

LCocoaPullDownListImpl* LMacWindow::GetPullDownListImpl(int id) const
{
    // The cast also gives null when the id belongs to a control of another kind, so callers need
    // just one null test.
    return dynamic_cast<LCocoaPullDownListImpl*>(GetControlHandle(id));
}

int LMacWindow::PDLAddString(int id, const char* text)
{
    auto* list = GetPullDownListImpl(id);
    // A result of -1 can mean a missing list or a null or empty text.
    return list ? list->AddItem(text) : -1;
}

int LMacWindow::PDLAddString(int id, const char* text, unsigned long data)
{
    auto* list = GetPullDownListImpl(id);
    return list ? list->AddItemWithData(text, data) : -1;
}

int LMacWindow::PDLInsertString(int id, int index, const char* text)
{
    auto* list = GetPullDownListImpl(id);
    return list ? list->InsertItemAtIndex(text, index) : -1;
}

void LMacWindow::PDLAddSeparator(int id)
{
    if (auto* list = GetPullDownListImpl(id))
        list->AddItemSeparator();
}

void LMacWindow::PDLFill(int id, const char* const* texts)
{
    if (!texts)
        return;
    // A null pointer ends the array. An empty string does not: it adds no entry and the loop goes
    // on. Entries already in the list stay.
    for (; *texts; ++texts)
        PDLAddString(id, *texts);
}

void LMacWindow::PDLClear(int id)
{
    if (auto* list = GetPullDownListImpl(id))
        list->DeleteAllItems();
}

void LMacWindow::PDLDeleteItem(int id, int index)
{
    if (auto* list = GetPullDownListImpl(id))
        list->DeleteItemAtIndex(index);
}

int LMacWindow::PDLGetCount(int id) const
{
    auto* list = GetPullDownListImpl(id);
    // -1 means no list, while 0 means a list without entries.
    return list ? list->GetItemCount() : -1;
}

int LMacWindow::PDLGetCurSel(int id) const
{
    auto* list = GetPullDownListImpl(id);
    return list ? list->GetSelectedItem() : -1;
}

void LMacWindow::PDLSetCurSel(int id, int index)
{
    auto* list = GetPullDownListImpl(id);
    // An empty list is left alone. The index itself is passed on without a range check.
    if (list && list->GetItemCount() > 0)
        list->SelectAtIndex(index);
}

void LMacWindow::PDLSetCurSel(int id, const char* text)
{
    if (auto* list = GetPullDownListImpl(id))
        list->SelectWithTitle(text);
}

int LMacWindow::PDLFindString(int id, const char* text) const
{
    auto* list = GetPullDownListImpl(id);
    return list ? list->FindItem(text) : -1;
}

int LMacWindow::PDLFindItemData(int id, unsigned long data) const
{
    auto* list = GetPullDownListImpl(id);
    return list ? list->FindItemWithData(data) : -1;
}

void LMacWindow::PDLGetText(int id, char* buffer) const
{
    auto* list = GetPullDownListImpl(id);
    // With nothing chosen the index names no entry and the title is "", the same text a missing
    // list gives.
    LPullDownCopyText(buffer, list ? list->GetItemTitleAtIndex(list->GetSelectedItem()) : "");
}

void LMacWindow::PDLGetText(int id, int index, char* buffer) const
{
    auto* list = GetPullDownListImpl(id);
    LPullDownCopyText(buffer, list ? list->GetItemTitleAtIndex(index) : "");
}

void LMacWindow::PDLSetItemData(int id, int index, unsigned long data)
{
    auto* list = GetPullDownListImpl(id);
    if (list && list->GetItemCount() > 0)
        list->SetItemDataAtIndex(data, index);
}

unsigned long LMacWindow::PDLGetItemData(int id, int index) const
{
    auto* list = GetPullDownListImpl(id);
    // 0 is returned for a missing or empty list, and may equally be the data stored with an entry.
    return list && list->GetItemCount() > 0 ? list->GetItemDataAtIndex(index) : 0;
}

void LMacWindow::PDLSetItemKey(int id, int index, LKey key)
{
    auto* list = GetPullDownListImpl(id);
    if (list && list->GetItemCount() > 0)
        list->SetItemKeyAtIndex(key, index);
}

void LMacWindow::HandlePDLSelChange(int id, int command)
{
    if (auto* list = GetPullDownListImpl(id))
        list->SetSelectionChangeCommand(command);
}

void LMacWindow::HandlePDLDropDown(int id, int command)
{
    if (auto* list = GetPullDownListImpl(id))
        LViewSetCommandIdForKey(list, command, keyCmdPDLDropDown);
}

void LMacWindow::PDLFillSoundPlayDevice(int id, bool, bool, bool)
{
    auto* list = GetPullDownListImpl(id);
    if (!list)
        return;
    list->DeleteAllItems();
    LSoundPlayDeviceList devices;
    // The default entry takes index 0, so listed devices start at index 1.
    list->AddItem("Default Playback Device");
    for (LListIterator<LSoundPlayDeviceEntry> it(devices.GetDevices().GetHead()); it.IsValid(); it.Next())
        if (it.Get()->uid[0])
            list->AddItem(it.Get()->name);
}

LSoundPlayDevice LMacWindow::PDLGetSoundPlayDevice(int id, bool) const
{
    LSoundPlayDevice device;
    // The device is identified by list position alone: 0 is the default entry after a fill, and -1
    // results when there is no list.
    device.index = PDLGetCurSel(id);
    return device;
}

void LMacWindow::PDLSetSoundPlayDevice(int id, LSoundPlayDevice& device)
{
    PDLSetCurSel(id, device.index);
}
