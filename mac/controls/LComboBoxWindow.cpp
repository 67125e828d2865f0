#include <cstring>

#include "library/core/LString.h"
#include "mac/controls/LComboBox.h"
#include "mac/controls/LControls.h"
#include "mac/windows/LMacWindow.h"

namespace {

void LComboEmpty(char* buffer)
{
    if (buffer)
        buffer[0] = 0;
}

// A combo box with its manager; owned by the root view.
void LComboAdd(LMacWindow* window, int id, PRect rect)
{
    if (!window->GetRootView())
        return;
    auto* box = new LCocoaComboBoxImpl(rect, window);
    box->SetID(id);
    window->GetRootView()->AddSubview(box);
    auto* manager = new LCocoaComboBoxManager(box, window);
    box->SetManager(manager);
    manager->Release();
    box->Release();
}

} // namespace

void LMacWindow::AddComboBox(int id)
{
    LComboAdd(this, id, PRectMake(0, -300, 500, 30));
}

void LMacWindow::AddComboBox(int id, int x, int y, int width)
{
    LComboAdd(this, id, LAlignRectToPixels(PRectMake(x, y, width, 24), GetBackingScaleFactor()));
}

void LMacWindow::AddComboBoxExtend(int id)
{
    AddComboBox(id);
    if (LCocoaComboBoxImpl* box = GetComboBoxImpl(id))
        box->SetIsExtended(true);
}

LCocoaComboBoxImpl* LMacWindow::GetComboBoxImpl(int id) const
{
    return dynamic_cast<LCocoaComboBoxImpl*>(GetControlHandle(id));
}

void LMacWindow::MoveComboBoxPixels(int id, int x, int y, int width, int height)
{
    MoveControlPixels(id, x, y, width, height);
}

void LMacWindow::CBSetReadOnly(int id, bool readOnly)
{
    if (LCocoaComboBoxImpl* box = GetComboBoxImpl(id)) {
        box->SetReadOnlyFlag(readOnly);
        box->SetEditable(!readOnly);
    }
}

void LMacWindow::CBPromptSet(int id, const char* text)
{
    if (LCocoaComboBoxImpl* box = GetComboBoxImpl(id))
        box->SetPrompt(text);
}

int LMacWindow::CBAddString(int id, const char* text)
{
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    return box && box->GetManager() ? box->GetManager()->AddItem(text) : -1;
}

void LMacWindow::CBAddSeparator(int id)
{
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    if (box && box->GetManager())
        box->GetManager()->AddSeparator();
}

void LMacWindow::CBFill(int id, const char* const* texts)
{
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    if (!box || !box->GetManager() || !texts)
        return;
    for (const char* const* p = texts; *p; ++p)
        box->GetManager()->AddItem(*p);
}

void LMacWindow::CBClear(int id)
{
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    if (box && box->GetManager())
        box->GetManager()->DeleteAllItems();
}

int LMacWindow::CBGetCount(int id) const
{
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    return box && box->GetManager() ? box->GetManager()->GetItemCount() : 0;
}

void LMacWindow::CBGetItemText(int id, int index, char* buffer) const
{
    LComboEmpty(buffer);
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    if (box && box->GetManager())
        box->GetManager()->GetItemText(buffer, index, true);
}

void LMacWindow::CBGetText(int id, char* buffer) const
{
    LComboEmpty(buffer);
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    if (box && box->GetManager())
        box->GetManager()->GetCurrentText(buffer);
}

void LMacWindow::CBGetText(int id, int index, char* buffer) const
{
    CBGetItemText(id, index, buffer);
}

void LMacWindow::CBGetTextAndTrim(int id, char* buffer) const
{
    CBGetText(id, buffer);
    if (buffer)
        LStringTrim(buffer);
}

void LMacWindow::CBSetText(int id, const char* text)
{
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    if (!box || !box->GetManager())
        return;
    if (!text)
        text = "";
    if (std::strcmp(box->GetText(), text) == 0)
        return;
    // Copied: the text may be one the box holds.
    LStringLongTemplate<char> copy;
    copy = text;
    box->GetManager()->SetCurrentText(copy.GetString());
    const int index = CBFindString(id, copy.GetString());
    if (index >= 0)
        CBSetCurSel(id, index);
}

int LMacWindow::CBFindString(int id, const char* text) const
{
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    if (!box || !box->GetManager() || !text)
        return -1;
    LCocoaComboBoxManager* manager = box->GetManager();
    int entry = 0;
    for (int row = 0; row < manager->NumberOfItemsInComboBox(); ++row) {
        LCocoaComboBoxItemModel* item = manager->GetItemAtRow(row);
        if (item->IsSeparator())
            continue;
        if (std::strcmp(item->GetText(), text) == 0)
            return entry;
        ++entry;
    }
    return -1;
}

void LMacWindow::CBSetCurSel(int id, int index)
{
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    if (box && box->GetManager())
        box->GetManager()->SelectItemAtIndex(index);
}

void LMacWindow::CBSetCurSel(int id, const char* text)
{
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    if (box && box->GetManager())
        box->GetManager()->SelectItemWithText(text);
}

int LMacWindow::CBGetCurSel(int id) const
{
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    return box && box->GetManager() ? box->GetManager()->GetSelecteditem() : -1;
}

void LMacWindow::HandleCBSelChange(int id, int command)
{
    LCocoaComboBoxImpl* box = GetComboBoxImpl(id);
    if (box && box->GetManager())
        box->GetManager()->SetSelectionChangeCommand(command);
}

void LMacWindow::HandleCBSelOK(int id, int command)
{
    HandleCBSelChange(id, command);
}
