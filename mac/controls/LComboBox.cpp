/*
 * Implements an editable combo box in three parts: a manager that owns the entries, a control that
 * shows the text, the arrow button and the open list, and a cell that applies a pick. The control
 * retains its manager, while the manager keeps only a plain pointer back and is detached before
 * the control goes. The control posts to the default notification centre, and the manager's
 * observers turn those posts into window commands or new entries. Rows count separators and entry
 * indexes do not, so an entry index becomes a row before the list is touched. Window commands can
 * change or drop these objects, hence the references held across them.
 */
#include "mac/controls/LComboBox.h"

#include <cstring>

#include "mac/controls/LComboBoxList.h"
#include "mac/controls/LControls.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/controls/LInputFormatters.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LMacWindow.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PWindow.h"

const char* const kLComboBoxSeparatorText = "------------------------------";
const char* const kLComboBoxWillPopUpNotification = "NSComboBoxWillPopUpNotification";
const char* const kLComboBoxWillDismissNotification = "NSComboBoxWillDismissNotification";
const char* const kLComboBoxSelectionDidChangeNotification = "NSComboBoxSelectionDidChangeNotification";
const char* const kLControlTextDidEndEditingNotification = "NSControlTextDidEndEditingNotification";

namespace {

// Copies at most 259 bytes without splitting a character; always
// terminated.
void LComboCopyText(char* buffer, const char* text)
{
    LMacCopyLimited(buffer, 260, text);
}

// Puts an image in a slot that owns one reference; null just empties the slot.
void LComboReplaceImage(PImage*& slot, PImage* image)
{
    // Retaining comes before releasing, so putting back the image already in the slot cannot free
    // it in between.
    if (image)
        image->Retain();
    if (slot)
        slot->Release();
    slot = image;
}

// Virtual key codes the open list answers.
constexpr unsigned kLComboKeyReturn = 36;
constexpr unsigned kLComboKeyTab = 48;
constexpr unsigned kLComboKeyEnter = 76;
constexpr unsigned kLComboKeyDown = 125;
constexpr unsigned kLComboKeyUp = 126;

} // namespace

// ---- item models

bool LCocoaComboBoxItemModel::IsSeparator() const
{
    // The whole text must match: one hyphen fewer, or a trailing space, makes an ordinary entry.
    return std::strcmp(GetText(), kLComboBoxSeparatorText) == 0;
}

LCocoaComboBoxExtendedItemModel::~LCocoaComboBoxExtendedItemModel()
{
    LComboReplaceImage(m_image, nullptr);
    LComboReplaceImage(m_imageSelected, nullptr);
}

void LCocoaComboBoxExtendedItemModel::SetImage(PImage* image)
{
    LComboReplaceImage(m_image, image);
}

void LCocoaComboBoxExtendedItemModel::SetImageSelected(PImage* image)
{
    LComboReplaceImage(m_imageSelected, image);
}

// ---- LCocoaComboBoxManager

LCocoaComboBoxManager::LCocoaComboBoxManager(LCocoaComboBoxImpl* box, LMacWindow* window)
    : m_box(box), m_window(window)
{
    // The manager passes itself as the context, which Notified casts back. The tokens are kept
    // because Detach needs them to unregister.
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    m_observers[0] = centre.AddObserver(kLComboBoxWillPopUpNotification, box, &Notified, this);
    m_observers[1] = centre.AddObserver(kLComboBoxWillDismissNotification, box, &Notified, this);
    m_observers[2] = centre.AddObserver(kLComboBoxSelectionDidChangeNotification, box, &Notified, this);
    m_observers[3] = centre.AddObserver(kLControlTextDidEndEditingNotification, box, &Notified, this);
}

LCocoaComboBoxManager::~LCocoaComboBoxManager()
{
    // The observers hold a plain pointer to this manager, so they must go before the object does.
    Detach();
    DeleteAllItemsNow();
}

void LCocoaComboBoxManager::Detach()
{
    // A second call does nothing, since removed tokens are zeroed and skipped. That matters
    // because both SetManager and the destructor may come here.
    for (uint64_t& token : m_observers) {
        if (token)
            PNotificationCenter::GetDefault().RemoveObserver(token);
        token = 0;
    }
    // From here on the methods that need the box find null and do without it; the entries stay
    // readable.
    m_box = nullptr;
}

// Routes a post to the manager by the content of its name; other names are ignored.
void LCocoaComboBoxManager::Notified(void* context, const char* name, PObject*)
{
    auto* manager = static_cast<LCocoaComboBoxManager*>(context);
    if (std::strcmp(name, kLComboBoxWillPopUpNotification) == 0)
        manager->ComboBoxWillPopUp();
    else if (std::strcmp(name, kLComboBoxWillDismissNotification) == 0)
        manager->ComboBoxWillDismiss();
    else if (std::strcmp(name, kLComboBoxSelectionDidChangeNotification) == 0)
        manager->ComboBoxSelectionDidChange();
    else if (std::strcmp(name, kLControlTextDidEndEditingNotification) == 0)
        manager->HandleEndEditing();
}

// Drops the entries without telling the box, so the destructor can use it after detaching.
// DeleteAllItems adds the deselection and reload.
void LCocoaComboBoxManager::DeleteAllItemsNow()
{
    for (LCocoaComboBoxItemModel* item : m_items)
        item->Release();
    m_items.SetCount(0);
}

// Answers null outside the list, so callers can pass the -1 of RowOfEntry straight in.
LCocoaComboBoxItemModel* LCocoaComboBoxManager::GetItemAtRow(int row) const
{
    if (row < 0 || static_cast<uint64_t>(row) >= m_items.GetCount())
        return nullptr;
    return m_items[static_cast<uint64_t>(row)];
}

bool LCocoaComboBoxManager::IsSeparatorRow(int row) const
{
    LCocoaComboBoxItemModel* item = GetItemAtRow(row);
    return item && item->IsSeparator();
}

// Turns an entry index into a row by counting the items that are not separators. With rows A,
// separator, B, index 1 answers row 2 and index 2 answers -1.
int LCocoaComboBoxManager::RowOfEntry(int index) const
{
    if (index < 0)
        return -1;
    int entry = 0;
    for (uint64_t row = 0; row < m_items.GetCount(); ++row) {
        if (m_items[row]->IsSeparator())
            continue;
        if (entry == index)
            return static_cast<int>(row);
        ++entry;
    }
    return -1;
}

// The match is exact, letter case included, so "Red" and "red" can both be in the list.
int LCocoaComboBoxManager::GetItemWithText(const char* text) const
{
    if (!text)
        return -1;
    for (uint64_t row = 0; row < m_items.GetCount(); ++row)
        if (std::strcmp(m_items[row]->GetText(), text) == 0)
            return static_cast<int>(row);
    return -1;
}

// Null without an image list or for a position outside it, so -1 serves as "no image".
PImage* LCocoaComboBoxManager::ImageAt(int position) const
{
    if (!m_imageList || position < 0 || static_cast<uint64_t>(position) >= m_imageList->GetCount())
        return nullptr;
    return (*m_imageList)[static_cast<uint64_t>(position)];
}

// The new item carries one reference, which the list takes over. Only an extended box gets an item
// that can hold images; for others the image positions are dropped.
LCocoaComboBoxItemModel* LCocoaComboBoxManager::NewItem(const char* text, uint64_t data, int image,
                                                        int selectedImage, bool withImages)
{
    LCocoaComboBoxItemModel* item = nullptr;
    if (withImages && m_box && m_box->IsExtended()) {
        auto* extended = new LCocoaComboBoxExtendedItemModel;
        extended->SetImage(ImageAt(image));
        extended->SetImageSelected(ImageAt(selectedImage));
        item = extended;
    } else {
        item = new LCocoaComboBoxItemModel;
    }
    item->SetText(text);
    item->SetData(data);
    return item;
}

void LCocoaComboBoxManager::Reload()
{
    if (m_box)
        m_box->ReloadData();
}

int LCocoaComboBoxManager::AddItem(const char* text)
{
    return AddItem(text, 0);
}

int LCocoaComboBoxManager::AddItem(const char* text, uint64_t data)
{
    if (!text)
        return -1;
    // A text that is already there keeps its old data; the new data is not stored.
    const int existing = GetItemWithText(text);
    if (existing >= 0)
        return existing;
    if (!m_items.Add(NewItem(text, data, -1, -1, false)))
        return -1;
    Reload();
    return static_cast<int>(m_items.GetCount() - 1);
}

int LCocoaComboBoxManager::AddItem(const char* text, uint64_t data, int image, int selectedImage)
{
    if (!text)
        return -1;
    const int existing = GetItemWithText(text);
    if (existing >= 0)
        return existing;
    // Positions 0 and -1 pass on a box that is not extended; NewItem then makes a plain entry.
    if (image > 0 && !(m_box && m_box->IsExtended()))
        return -1;
    if (!m_items.Add(NewItem(text, data, image, selectedImage, true)))
        return -1;
    Reload();
    return static_cast<int>(m_items.GetCount() - 1);
}

int LCocoaComboBoxManager::InsertItem(const char* text, int row)
{
    return InsertItem(text, row, 0, -1, -1);
}

int LCocoaComboBoxManager::InsertItem(const char* text, int row, uint64_t data, int image, int selectedImage)
{
    if (!text)
        return -1;
    // The duplicate check comes before the row check, so a known text answers its present row even
    // when the row asked for is negative.
    const int existing = GetItemWithText(text);
    if (existing >= 0)
        return existing;
    if (row < 0)
        return -1;
    // A row at or past the end becomes an addition: with 3 rows, asking for row 10 answers 3. This
    // path does not select the new row.
    if (static_cast<uint64_t>(row) >= m_items.GetCount())
        return image >= 0 ? AddItem(text, data, image, selectedImage) : AddItem(text, data);
    if (image > 0 && !(m_box && m_box->IsExtended()))
        return -1;
    LCocoaComboBoxItemModel* item = NewItem(text, data, image, selectedImage, image >= 0);
    // Adding at the end first grows the array by one slot. If that fails nothing has moved yet,
    // and only the new item has to be given back.
    if (!m_items.Add(item)) {
        item->Release();
        return -1;
    }
    const uint64_t at = static_cast<uint64_t>(row);
    LCocoaComboBoxItemModel** items = m_items.GetItems();
    // Shifts the tail up over the last slot, whose pointer is still held in item. With 3 old items
    // and row 1, the count is now 4, so 4 - 1 - 1 = 2 pointers move from slots 1 and 2 to slots 2
    // and 3.
    std::memmove(items + at + 1, items + at, (m_items.GetCount() - 1 - at) * sizeof(*items));
    items[at] = item;
    // The selected entry stays the same entry.
    if (m_box && m_box->GetIndexOfSelectedItem() >= row)
        m_box->SetSelectedRowOnly(m_box->GetIndexOfSelectedItem() + 1);
    ReloadAndSelectItem(row);
    return row;
}

// Selects the row only when the box has no selection, which also puts the row's text in the box.
// An existing selection is left as it is.
void LCocoaComboBoxManager::ReloadAndSelectItem(int row)
{
    Reload();
    if (m_box && m_box->GetIndexOfSelectedItem() < 0)
        m_box->SelectRow(row);
}

void LCocoaComboBoxManager::DeleteItemAtIndex(int index)
{
    const int row = RowOfEntry(index);
    if (row < 0)
        return;
    const uint64_t at = static_cast<uint64_t>(row);
    LCocoaComboBoxItemModel** items = m_items.GetItems();
    LCocoaComboBoxItemModel* item = items[at];
    std::memmove(items + at, items + at + 1, (m_items.GetCount() - 1 - at) * sizeof(*items));
    m_items.SetCount(m_items.GetCount() - 1);
    // Released only once the array no longer holds the pointer.
    item->Release();
    // Keeps the selection on the same entry: deleting row 2 while row 4 is selected makes it row
    // 3. Deleting the selected row clears the selection but leaves the text in the box.
    if (m_box) {
        const int selected = m_box->GetIndexOfSelectedItem();
        if (selected == row)
            m_box->SetSelectedRowOnly(-1);
        else if (selected > row)
            m_box->SetSelectedRowOnly(selected - 1);
    }
    Reload();
}

void LCocoaComboBoxManager::DeleteAllItems()
{
    DeleteAllItemsNow();
    if (m_box)
        m_box->SetSelectedRowOnly(-1);
    Reload();
}

void LCocoaComboBoxManager::SelectItemAtIndex(int index)
{
    const int row = RowOfEntry(index);
    if (row < 0 || !m_box)
        return;
    // SelectRow posts no selection notification, so a selection made here does not send the
    // selection command, unlike a pick in the open list.
    m_box->SelectRow(row);
    Reload();
}

void LCocoaComboBoxManager::SelectItemWithText(const char* text)
{
    const int row = GetItemWithText(text);
    if (row >= 0 && m_box)
        m_box->SelectRow(row);
}

// The reverse of RowOfEntry: it counts the entries above the selected row. With rows A, separator,
// B and row 2 selected, it answers 1.
int LCocoaComboBoxManager::GetSelecteditem() const
{
    const int row = m_box ? m_box->GetIndexOfSelectedItem() : -1;
    if (row < 0 || IsSeparatorRow(row) || !GetItemAtRow(row))
        return -1;
    int entry = 0;
    for (int r = 0; r < row; ++r)
        if (!m_items[static_cast<uint64_t>(r)]->IsSeparator())
            ++entry;
    return entry;
}

void LCocoaComboBoxManager::GetCurrentText(char* buffer) const
{
    LComboCopyText(buffer, m_box ? m_box->GetText() : "");
}

void LCocoaComboBoxManager::SetCurrentText(const char* text)
{
    if (m_box)
        m_box->SetStringValueQuietly(text);
}

void LCocoaComboBoxManager::GetItemText(char* buffer, int index, bool skipSeparators) const
{
    // The index is an entry index when separators are skipped and a plain row otherwise. For A,
    // separator, B, index 1 gives B in the first case and the hyphens in the second. An index
    // outside the list gives an empty text.
    LCocoaComboBoxItemModel* item = GetItemAtRow(skipSeparators ? RowOfEntry(index) : index);
    LComboCopyText(buffer, item ? item->GetText() : "");
}

void LCocoaComboBoxManager::SetItemData(uint64_t data, int index)
{
    if (LCocoaComboBoxItemModel* item = GetItemAtRow(RowOfEntry(index)))
        item->SetData(data);
}

uint64_t LCocoaComboBoxManager::GetItemDataAtIndex(int index) const
{
    LCocoaComboBoxItemModel* item = GetItemAtRow(RowOfEntry(index));
    // The answer 0 can mean a missing entry as well as an entry whose data is 0.
    return item ? item->GetData() : 0;
}

int LCocoaComboBoxManager::GetItemCount() const
{
    int count = 0;
    for (LCocoaComboBoxItemModel* item : m_items)
        if (!item->IsSeparator())
            ++count;
    return count;
}

void LCocoaComboBoxManager::SetImageForItem(int index, int image, int selectedImage)
{
    if (!m_imageList)
        return;
    // Entries made without images are plain items; the cast fails for them and they are left
    // alone.
    auto* item = dynamic_cast<LCocoaComboBoxExtendedItemModel*>(GetItemAtRow(RowOfEntry(index)));
    if (!item)
        return;
    // A position outside the image list clears the image that was there.
    item->SetImage(ImageAt(image));
    item->SetImageSelected(ImageAt(selectedImage));
}

// The pointer belongs to the item and lasts only until its text changes or it is deleted, so
// callers that go on to change the box copy it first.
const char* LCocoaComboBoxManager::ComboBoxObjectValueForItemAtIndex(int row) const
{
    LCocoaComboBoxItemModel* item = GetItemAtRow(row);
    return item ? item->GetText() : "";
}

void LCocoaComboBoxManager::ComboBoxWillPopUp()
{
    // The command may lead to the last other reference being dropped; without this one the write
    // to m_popupOpen could touch a freed object.
    PRef<PObject> keep;
    keep.Set(this);
    if (m_box)
        LViewSendCommandToWindow(m_box, m_dropdownCommand, m_window);
    // Set after the command, so IsPopupMenuOpen still answers false while the command runs.
    m_popupOpen = true;
}

void LCocoaComboBoxManager::ComboBoxSelectionDidChange()
{
    PRef<PObject> keep;
    keep.Set(this);
    if (m_box)
        LViewSendCommandToWindow(m_box, m_selectionChangeCommand, m_window);
}

void LCocoaComboBoxManager::ControlDidFailToValidatePartialString(const char*, const char* error)
{
    // Without an error text there is nothing to show, so a null or empty one ends here.
    if (!m_window || !m_box || !error || !*error)
        return;
    m_window->BubbleTipShow(m_window->GetBubbleTip(), m_box->GetTag(), error, 0, nullptr);
}

void LCocoaComboBoxManager::HandleEndEditing()
{
    // Empty text never becomes an entry.
    if (!m_box || !*m_box->GetText())
        return;
    // The text is copied: adding it may reload the box.
    LStringLongTemplate<char> text;
    text = m_box->GetText();
    AddItem(text.GetString());
}

// ---- LCocoaComboBoxImplCell

LCocoaComboBoxImplCell::LCocoaComboBoxImplCell() : m_font(PFontCreateLabelFont(PFontGetSystemFontSize())) {}

LCocoaComboBoxImplCell::~LCocoaComboBoxImplCell()
{
    PFontRelease(m_font);
}

// Moves the left edge in and keeps the right edge: a width of 100 at x 0 becomes 95 at x 5. A
// width under 5 gives 0, not a negative one.
PRect LCocoaComboBoxImplCell::DrawingRectForBounds(PRect bounds) const
{
    const double width = bounds.size.width - 5;
    return PRectMake(bounds.origin.x + 5, bounds.origin.y, width > 0 ? width : 0, bounds.size.height);
}

void LCocoaComboBoxImplCell::TableViewSelectionDidChange(LCocoaComboBoxImpl* box, int row)
{
    if (!box || row < 0)
        return;
    LCocoaComboBoxManager* manager = box->GetManager();
    if (!manager || row >= manager->NumberOfItemsInComboBox())
        return;
    // The post below can run a window command that drops the box, so it is held until the pick is
    // done.
    PRef<PView> keep;
    keep.Set(box);
    LStringLongTemplate<char> text;
    text = manager->ComboBoxObjectValueForItemAtIndex(row);
    manager->SetCurrentText(text.GetString());
    box->SelectRow(row);
    // Posted last, so that whoever listens already finds the new row and text in the box.
    PNotificationCenter::GetDefault().Post(kLComboBoxSelectionDidChangeNotification, box);
}

// ---- LCocoaComboBoxImpl

LCocoaComboBoxImpl::LCocoaComboBoxImpl(PRect frame, LMacWindow* window)
    : LCocoaTextInputBase(frame, window), m_cell(new LCocoaComboBoxImplCell)
{
    SetInput();
    SetDrawsBackground(false);
    SetTextColor(kLSystemTextColor);
    SetControlFont(m_cell->GetFont());
}

LCocoaComboBoxImpl::~LCocoaComboBoxImpl()
{
    // The list closes while the manager is still attached, because the dismiss notification is
    // what clears the manager's open flag.
    DismissList();
    SetManager(nullptr);
    m_cell->Release();
}

void LCocoaComboBoxImpl::SetManager(LCocoaComboBoxManager* manager)
{
    // Without this return, setting the same manager again would detach it from its own box.
    if (manager == m_manager)
        return;
    if (manager)
        manager->Retain();
    if (m_manager) {
        // Detaches only a manager that was made for this box. The manager's box pointer comes from
        // its constructor and is not set here.
        if (m_manager->GetComboBox() == this)
            m_manager->Detach();
        m_manager->Release();
    }
    m_manager = manager;
}

void LCocoaComboBoxImpl::SetIsNumeric(bool numeric)
{
    m_numeric = numeric;
    if (!numeric) {
        SetFormatter(nullptr);
        return;
    }
    auto* formatter = new LCocoaComboBoxNumberFormatter;
    SetFormatter(formatter);
    // Gives back the reference from creation; the formatter is not used here afterwards.
    formatter->Release();
}

void LCocoaComboBoxImpl::SetPrompt(const char* prompt)
{
    m_prompt = prompt ? prompt : "";
    SetNeedsDisplay();
}

void LCocoaComboBoxImpl::SetSelectedRowOnly(int row)
{
    const int count = m_manager ? m_manager->NumberOfItemsInComboBox() : 0;
    // With 3 rows, row 2 is kept, while 3 and -1 both become -1.
    m_selectedRow = row >= 0 && row < count ? row : -1;
}

void LCocoaComboBoxImpl::SelectRow(int row)
{
    const int count = m_manager ? m_manager->NumberOfItemsInComboBox() : 0;
    // A row out of range is ignored and the selection stays, unlike in SetSelectedRowOnly. Without
    // a manager the count is 0 and only -1 passes, which is why m_manager is used unchecked below.
    if (row < -1 || row >= count)
        return;
    m_selectedRow = row;
    if (row >= 0) {
        LStringLongTemplate<char> text;
        text = m_manager->ComboBoxObjectValueForItemAtIndex(row);
        SetStringValueQuietly(text.GetString());
    }
    if (m_list)
        m_list->GetListView()->SetHighlightedRow(row);
}

void LCocoaComboBoxImpl::SetStringValueQuietly(const char* text)
{
    LCocoaTextField::SetText(text);
    // Recording the length here keeps CompleteTypedText from taking text set by code for something
    // the user typed.
    m_typedBytes = std::strlen(GetText());
    // Puts the caret at the end. Editor positions count UTF-16 units, not bytes: "é" is two bytes
    // in UTF-8 but one unit.
    if (LCocoaTextInputFieldEditor* editor = GetFieldEditor())
        editor->SetSelectedRange(PTextUTF16Length(GetText()), 0);
    SetNeedsDisplay();
}

void LCocoaComboBoxImpl::ReloadData()
{
    const int count = m_manager ? m_manager->NumberOfItemsInComboBox() : 0;
    // When 5 rows shrink to 3, a selected row 3 is dropped and a selected row 2 stays.
    if (m_selectedRow >= count)
        m_selectedRow = -1;
    if (m_list)
        m_list->GetListView()->Reload();
}

void LCocoaComboBoxImpl::PopUpList()
{
    if (m_list || !IsEnabled())
        return;
    PWindow* window = GetWindow();
    if (!window || !window->IsVisible() || IsHiddenOrHasHiddenAncestor())
        return;
    // The delegate hears first: its command may fill the list, or close
    // the window.
    PRef<PView> keep;
    keep.Set(this);
    PNotificationCenter::GetDefault().Post(kLComboBoxWillPopUpNotification, this);
    // Every condition is checked again, because the command may have opened a list, disabled the
    // box or taken it out of its window.
    window = GetWindow();
    if (m_list || !window || window->IsClosed() || !window->IsVisible() || !IsEnabled()) {
        // The first post has already set the manager's open flag, so giving up must post the
        // dismissal to clear it. If a list was opened meanwhile, the flag has to stay.
        if (!m_list)
            PNotificationCenter::GetDefault().Post(kLComboBoxWillDismissNotification, this);
        return;
    }
    m_list = new LCocoaComboBoxListWindow(this);
    // m_list is set before showing, so on failure DismissList can release the window and tell the
    // manager as for any other close.
    if (!m_list->ShowAtBox()) {
        DismissList();
        return;
    }
    SetNeedsDisplay();
}

void LCocoaComboBoxImpl::DismissList()
{
    if (!m_list)
        return;
    // The member is cleared before the window is dismissed, so a nested call returns at once and
    // the reference is released only once.
    LCocoaComboBoxListWindow* list = m_list;
    m_list = nullptr;
    list->Dismiss();
    list->Release();
    SetNeedsDisplay();
    PNotificationCenter::GetDefault().Post(kLComboBoxWillDismissNotification, this);
}

void LCocoaComboBoxImpl::PasteTextOverSelection(const char* text)
{
    LCocoaTextInputFieldEditor* editor = GetFieldEditor();
    if (!editor || !IsBeingEdited())
        return;
    // Read before inserting, which moves the caret. Pasting "xyz" over the "bc" of "abcd" gives
    // "axyzd" with 3 units selected from position 1. If the editor refuses the text, the selection
    // is left alone.
    const uint64_t start = editor->GetSelectionLocation();
    if (editor->InsertText(text ? text : ""))
        editor->SetSelectedRange(start, PTextUTF16Length(text ? text : ""));
}

void LCocoaComboBoxImpl::SelectTextFromIndex(int from, int to)
{
    PWindow* window = GetWindow();
    if (!window || from < 0 || to < from)
        return;
    PRef<PView> previous;
    const bool wasEditing = IsBeingEdited();
    if (!wasEditing) {
        // Remembered before BeginEditing takes the focus, so that it can be handed back below.
        previous.Set(window->GetFirstResponder());
        if (!BeginEditing())
            return;
    }
    // Both ends are included: 2 to 4 selects 4 - 2 + 1 = 3 characters.
    if (LCocoaTextInputFieldEditor* editor = GetFieldEditor())
        editor->SetSelectedRange(static_cast<uint64_t>(from), static_cast<uint64_t>(to - from + 1));
    // The focus goes back only if the earlier responder is still in this window.
    if (!wasEditing && previous.Get() && previous.Get()->GetWindow() == window) {
        // When the responder was a field editor, the focus really belonged to the field it was
        // typing into, so editing starts again on that field instead of on the editor.
        if (auto* input = dynamic_cast<LCocoaTextInputFieldEditor*>(previous.Get()); input && input->GetParentView())
            input->GetParentView()->BeginEditing();
        else
            window->MakeFirstResponder(previous.Get());
    }
}

namespace {

// Compares the first length bytes, folding only the letters A to Z; other bytes must match
// exactly. A text that ends early is no match.
bool LComboStartsWithIgnoringCase(const char* text, const char* prefix, uint64_t length)
{
    for (uint64_t i = 0; i < length; ++i) {
        char a = text[i], b = prefix[i];
        if (!a)
            return false;
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

void LCocoaComboBoxImpl::CompleteTypedText()
{
    LCocoaTextInputFieldEditor* editor = GetFieldEditor();
    const char* text = GetText();
    const uint64_t length = std::strlen(text);
    // Only growing text is completed, or deleting would bring the ending straight back. Typing
    // "Ap" records 2 and shows "Apple"; deleting the selected "ple" leaves 2 bytes, which is no
    // growth. Typing another "p" makes 3 and completes again.
    const bool grew = length > m_typedBytes;
    m_typedBytes = length;
    // The caret must stand at the very end with nothing selected, so an edit in the middle of the
    // text is never completed.
    if (!grew || !editor || !IsBeingEdited() || !m_manager || editor->GetSelectionLength() != 0 ||
        editor->GetSelectionLocation() != PTextUTF16Length(text))
        return;
    for (int row = 0; row < m_manager->NumberOfItemsInComboBox(); ++row) {
        LCocoaComboBoxItemModel* item = m_manager->GetItemAtRow(row);
        const char* entry = item->GetText();
        // The entry must be longer than the typed text, otherwise there is nothing to add.
        if (item->IsSeparator() || std::strlen(entry) <= length || !LComboStartsWithIgnoringCase(entry, text, length))
            continue;
        // A character of the entry is never cut.
        if ((static_cast<unsigned char>(entry[length]) & 0xC0) == 0x80)
            continue;
        LStringLongTemplate<char> completed;
        // What the user typed keeps its own letter case and only the rest comes from the entry:
        // "ap" with the entry "Apple" becomes "apple", with 3 units selected from position 2.
        completed = text;
        completed.Append(entry + length);
        const uint64_t typedUnits = PTextUTF16Length(text);
        // SetStringValueQuietly would not do here: it would record the completed length as typed
        // and drop the selection.
        LCocoaTextField::SetText(completed.GetString());
        editor->SetSelectedRange(typedUnits, PTextUTF16Length(completed.GetString()) - typedUnits);
        return;
    }
}

void LCocoaComboBoxImpl::TextDidChange()
{
    // Completion runs first, so the text-changed command finds the completed text in the box.
    CompleteTypedText();
    if (m_window) {
        PRef<PView> keep;
        keep.Set(this);
        m_window->BubbleTipHide();
        LViewSendCommandWithKey(this, keyCmdTextChanged, m_window);
    }
    SetNeedsDisplay();
}

void LCocoaComboBoxImpl::TextDidEndEditing()
{
    PRef<PView> keep;
    keep.Set(this);
    // The focus-lost command is held back while the manager counts the list as open; the post
    // below goes out either way.
    if (m_window && !(m_manager && m_manager->IsPopupMenuOpen()))
        LViewSendCommandWithKey(this, keyCmdTextFocusLost, m_window);
    // Typed text joins the list (the manager listens).
    PNotificationCenter::GetDefault().Post(kLControlTextDidEndEditingNotification, this);
}

void LCocoaComboBoxImpl::DidFailToValidatePartialString(const char* text, const char* error)
{
    if (m_manager)
        m_manager->ControlDidFailToValidatePartialString(text, error);
}

void LCocoaComboBoxImpl::SetEnabled(bool enabled)
{
    if (!enabled) {
        // The list and the editing end before the field is switched off.
        DismissList();
        if (IsBeingEdited())
            GetWindow()->MakeFirstResponder(nullptr);
    }
    LCocoaTextField::SetEnabled(enabled);
    SetSelectable(enabled);
    // A read-only box stays uneditable when it is enabled again.
    SetEditable(enabled && !m_readOnlyFlag);
    SetTextColor(enabled ? kLSystemTextColor : kLDisabledTextColor);
    SetNeedsDisplay();
}

void LCocoaComboBoxImpl::MouseDown(PEvent* event)
{
    if (!IsEnabled())
        return;
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (mouse) {
        const PPoint p = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
        // In a box 120 points wide, a click beyond x 100 is on the arrow; others go to the text
        // field.
        if (p.x > GetBounds().size.width - kLComboBoxArrowWidth) {
            // Opening the list sends the window a command that may drop the box, so it is held
            // until this returns.
            PRef<PView> keep;
            keep.Set(this);
            LViewLoseEditControlFocus(this);
            PopUpList();
            return;
        }
    }
    LCocoaTextInputBase::MouseDown(event);
}

bool LCocoaComboBoxImpl::PerformKeyEquivalent(PEvent* event)
{
    if (!event || event->GetType() != PEventType::KeyDown || IsHiddenOrHasHiddenAncestor())
        return false;
    // Shift is not among these, so Shift with an arrow key still counts as plain.
    constexpr uint64_t kChords = PEventModifierFlagCommand | PEventModifierFlagControl | PEventModifierFlagOption;
    const bool plain = (event->GetModifierFlags() & kChords) == 0;
    const unsigned key = event->GetKeyCode();
    if (!m_list) {
        // Down opens the list of the box being edited.
        if (plain && key == kLComboKeyDown && IsBeingEdited()) {
            PopUpList();
            return true;
        }
        return false;
    }
    PRef<PView> keep;
    keep.Set(this);
    LCocoaComboBoxListView* view = m_list->GetListView();
    switch (key) {
    case kLComboKeyDown:
    case kLComboKeyUp:
        if (!plain)
            return false;
        view->MoveHighlight(key == kLComboKeyDown ? 1 : -1);
        return true;
    case kLComboKeyReturn:
    case kLComboKeyEnter: {
        const int row = view->GetHighlightedRow();
        // The pick runs a command that may itself close the list. This reference keeps the window
        // alive until the case ends, and DismissList then simply finds no list.
        PRef<PWindow> holdList;
        holdList.Set(m_list);
        // With no row highlighted the key only closes the list.
        if (row >= 0)
            m_cell->TableViewSelectionDidChange(this, row);
        DismissList();
        return true;
    }
    case kLKeyCodeEscape:
        DismissList();
        return true;
    case kLComboKeyTab:
        // Tab closes the list without a pick and answers false, so the key is not used up here.
        DismissList();
        return false;
    default:
        return false;
    }
}

// The text area ends where the arrow button begins: a box 120 wide leaves 100. A box narrower than
// the button gives width 0.
PRect LCocoaComboBoxImpl::GetFieldEditorFrame() const
{
    const PRect b = GetBounds();
    const double width = b.size.width - kLComboBoxArrowWidth;
    return PRectMake(b.origin.x, b.origin.y, width > 0 ? width : 0, b.size.height);
}

PRect LCocoaComboBoxImpl::GetTitleRect() const
{
    // The cell's inset applies after the button is taken off, so in a box 120 wide at x 0 the text
    // starts at 5 and is 95 wide.
    return m_cell->DrawingRectForBounds(GetFieldEditorFrame());
}

void LCocoaComboBoxImpl::DrawPrompt(PGC* gc, PRect bounds)
{
    // The prompt stays off the arrow button.
    DrawPromptClipped(gc, GetPrompt(), bounds, GetFieldEditorFrame());
}

void LCocoaComboBoxImpl::DrawRect(PGC* gc, PRect)
{
    // Written as "not greater than zero" so that a size that is not a number also stops the
    // drawing.
    if (!(GetVisibleRect().size.width > 0) || !(GetVisibleRect().size.height > 0))
        return;
    const PRect b = GetBounds();
    const bool enabled = IsEnabled();
    PGCSetFillColor(gc, 1, 1, 1, 1);
    PGCFillRect(gc, GetFieldEditorFrame());
    // The field editor draws the text while the box is edited.
    DrawField(gc, GetDrawingFont(), !IsBeingEdited());
    // The arrow button: pressed while the list is open.
    const double ax = b.origin.x + b.size.width - kLComboBoxArrowWidth;
    const PRect arrow = PRectMake(ax, b.origin.y, b.size.width - (ax - b.origin.x), b.size.height);
    const double grey = m_list ? 0.80 : 0.92;
    PGCSetFillColor(gc, grey, grey, grey, 1);
    PGCFillRect(gc, arrow);
    // The arrow mark is centred on the button, 8 points wide and 4 high.
    const double cx = ax + kLComboBoxArrowWidth * 0.5;
    const double cy = b.origin.y + b.size.height * 0.5;
    const double ink = enabled ? 0.25 : 0.65;
    PGCSetStrokeColor(gc, ink, ink, ink, 1);
    PGCSetLineWidth(gc, 1.5);
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, cx - 4, cy - 2);
    PGCAddLineToPoint(gc, cx, cy + 2);
    PGCAddLineToPoint(gc, cx + 4, cy - 2);
    PGCStrokePath(gc);
    // The frame in the control shadow colour, the button set off by a line.
    PGCSetStrokeColor(gc, 0.6, 0.6, 0.6, 1);
    PGCSetLineWidth(gc, 1);
    PGCBeginPath(gc);
    // The half point centres a one-point line on a pixel column at normal scale instead of
    // spreading it over two.
    PGCMoveToPoint(gc, ax + 0.5, b.origin.y);
    PGCAddLineToPoint(gc, ax + 0.5, b.origin.y + b.size.height);
    PGCStrokePath(gc);
    // Moved in by half a point on each side, so the whole stroke stays inside the bounds.
    PGCStrokeRect(gc, PRectMake(b.origin.x + 0.5, b.origin.y + 0.5, b.size.width - 1, b.size.height - 1));
    if (!IsBeingEdited())
        DrawPrompt(gc, b);
}
