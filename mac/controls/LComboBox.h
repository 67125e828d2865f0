#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "mac/controls/LTextControls.h"

class LCocoaComboBoxImpl;
class LCocoaComboBoxListWindow;
class LMacWindow;
class PImage;

// Any item with this text (thirty hyphens) is a separator line.
extern const char* const kLComboBoxSeparatorText;
// Posted on the default centre with the box as object.
extern const char* const kLComboBoxWillPopUpNotification;          // "NSComboBoxWillPopUpNotification"
extern const char* const kLComboBoxWillDismissNotification;        // "NSComboBoxWillDismissNotification"
extern const char* const kLComboBoxSelectionDidChangeNotification; // "NSComboBoxSelectionDidChangeNotification"
extern const char* const kLControlTextDidEndEditingNotification;   // "NSControlTextDidEndEditingNotification"

// The width of the arrow button at the right of a box, in points.
constexpr double kLComboBoxArrowWidth = 20;

// One entry of a box's list.
class LCocoaComboBoxItemModel : public PObject {
public:
    const char* GetText() const { return m_text.GetString() ? m_text.GetString() : ""; }
    void SetText(const char* text) { m_text = text ? text : ""; }
    uint64_t GetData() const { return m_data; }
    void SetData(uint64_t data) { m_data = data; }
    bool IsSeparator() const;

protected:
    ~LCocoaComboBoxItemModel() override = default;

private:
    LStringLongTemplate<char> m_text;
    uint64_t m_data = 0;
};

// An entry of an extended box, with its two images (retained).
class LCocoaComboBoxExtendedItemModel : public LCocoaComboBoxItemModel {
public:
    PImage* GetImage() const { return m_image; }
    void SetImage(PImage* image);
    PImage* GetImageSelected() const { return m_imageSelected; }
    void SetImageSelected(PImage* image);

protected:
    ~LCocoaComboBoxExtendedItemModel() override;

private:
    PImage* m_image = nullptr;
    PImage* m_imageSelected = nullptr;
};

// The keeper of a box's entries: its data source and delegate. Rows count
// every item, separators included; entry indexes count the others only.
// Texts are unique: adding a text that is there already answers its row.
class LCocoaComboBoxManager : public PObject {
public:
    LCocoaComboBoxManager(LCocoaComboBoxImpl* box, LMacWindow* window);

    LCocoaComboBoxImpl* GetComboBox() const { return m_box; }
    // The box goes: it is asked nothing more.
    void Detach();
    // Additions answer rows.
    int AddItem(const char* text);
    int AddItem(const char* text, uint64_t data);
    // Image positions index the image list; a positive one on a box that
    // is not extended answers -1.
    int AddItem(const char* text, uint64_t data, int image, int selectedImage);
    int InsertItem(const char* text, int row);
    int InsertItem(const char* text, int row, uint64_t data, int image, int selectedImage);
    void ReloadAndSelectItem(int row);
    void AddSeparator() { AddItem(kLComboBoxSeparatorText); }
    // By entry index; separators stay.
    void DeleteItemAtIndex(int index);
    void DeleteAllItems();
    void SelectItemAtIndex(int index);
    // The first row with the text, separators included.
    void SelectItemWithText(const char* text);
    // The entry index of the box's selected row; -1 for none or a
    // separator.
    int GetSelecteditem() const;
    // Buffers hold 260 bytes.
    void GetCurrentText(char* buffer) const;
    void SetCurrentText(const char* text);
    void GetItemText(char* buffer, int index, bool skipSeparators) const;
    void SetItemData(uint64_t data, int index);
    uint64_t GetItemDataAtIndex(int index) const;
    int GetItemWithText(const char* text) const;
    int GetItemCount() const;
    void SetImageForItem(int index, int image, int selectedImage);
    // Not owned; null for none.
    void SetImageList(const LVector<PImage*>* images) { m_imageList = images; }

    // What the box asks of its data source, by row.
    int NumberOfItemsInComboBox() const { return static_cast<int>(m_items.GetCount()); }
    const char* ComboBoxObjectValueForItemAtIndex(int row) const;
    LCocoaComboBoxItemModel* GetItemAtRow(int row) const;
    bool IsSeparatorRow(int row) const;
    // What the box tells its delegate.
    void ComboBoxWillPopUp();
    void ComboBoxWillDismiss() { m_popupOpen = false; }
    void ComboBoxSelectionDidChange();
    void ControlDidFailToValidatePartialString(const char* text, const char* error);
    void HandleEndEditing();

    int GetDropdownCommand() const { return m_dropdownCommand; }
    void SetDropdownCommand(int command) { m_dropdownCommand = command; }
    int GetSelectionChangeCommand() const { return m_selectionChangeCommand; }
    void SetSelectionChangeCommand(int command) { m_selectionChangeCommand = command; }
    bool IsPopupMenuOpen() const { return m_popupOpen; }

protected:
    ~LCocoaComboBoxManager() override;

private:
    static void Notified(void* context, const char* name, PObject* object);
    int RowOfEntry(int index) const;
    PImage* ImageAt(int position) const;
    LCocoaComboBoxItemModel* NewItem(const char* text, uint64_t data, int image, int selectedImage,
                                     bool withImages);
    void Reload();
    void DeleteAllItemsNow();

    LCocoaComboBoxImpl* m_box;                // not retained
    LMacWindow* m_window;                     // not retained
    LVector<LCocoaComboBoxItemModel*> m_items; // one reference each
    const LVector<PImage*>* m_imageList = nullptr;
    bool m_popupOpen = false;
    int m_dropdownCommand = -1;
    int m_selectionChangeCommand = -1;
    uint64_t m_observers[4] = {};
};

// The box's cell: where its text goes and what a pick in the open list
// does.
class LCocoaComboBoxImplCell : public PObject {
public:
    LCocoaComboBoxImplCell();
    const char* GetTitle() const { return ""; }
    PFont* GetFont() const { return m_font; }
    // The text rectangle of the platform's box moved 5 points in.
    PRect DrawingRectForBounds(PRect bounds) const;
    // Row r picked in the open list of the box.
    void TableViewSelectionDidChange(LCocoaComboBoxImpl* box, int row);

protected:
    ~LCocoaComboBoxImplCell() override;

private:
    PFont* m_font = nullptr; // one reference
};

// A one-line text input with a list of suggestions that opens below it
// from the arrow button at its right. The shared field editor types into
// it; the list is a window of its own while open.
class LCocoaComboBoxImpl : public LCocoaTextInputBase {
public:
    explicit LCocoaComboBoxImpl(PRect frame = PRect{}, LMacWindow* window = nullptr);

    bool IsNumeric() const { return m_numeric; }
    // Installs a digits-only formatter.
    void SetIsNumeric(bool numeric);
    bool IsExtended() const { return m_extended; }
    void SetIsExtended(bool extended) { m_extended = extended; }
    LCocoaComboBoxManager* GetManager() const { return m_manager; }
    // Retained.
    void SetManager(LCocoaComboBoxManager* manager);
    LCocoaComboBoxImplCell* GetCell() const { return m_cell; }
    const char* GetPrompt() const { return m_prompt.GetString() ? m_prompt.GetString() : ""; }
    void SetPrompt(const char* prompt);
    void SetAcceptsFirstResponder(bool accepts) { m_acceptsFirstResponder = accepts; }
    bool AcceptsFirstResponder() const override { return m_acceptsFirstResponder; }

    // The platform box's own state: the selected row (-1 for none) and the
    // text shown, which never reports a change.
    int GetIndexOfSelectedItem() const { return m_selectedRow; }
    // Selects the row and shows its text; -1 deselects.
    void SelectRow(int row);
    // The selected row alone (the text stays); rows out of range deselect.
    void SetSelectedRowOnly(int row);
    void SetStringValueQuietly(const char* text);
    // The row count changed: a selection past the end goes, the open list
    // redraws.
    void ReloadData();

    // The list below the box.
    bool IsListOpen() const { return m_list != nullptr; }
    LCocoaComboBoxListWindow* GetListWindow() const { return m_list; }
    // Opens the list (the manager hears of it first); nothing while
    // disabled or outside a shown window.
    void PopUpList();
    void DismissList();

    // Replaces the selected characters of the text being edited and
    // selects what was inserted.
    void PasteTextOverSelection(const char* text);
    // Selects the characters from the first index to the second, both
    // included, editing the box for it when it was not.
    void SelectTextFromIndex(int from, int to);

    // Text typed at the end is completed with the rest of the first entry
    // that begins with it (letters in either case), the rest selected.
    void CompleteTypedText();
    void TextDidChange() override;
    void TextDidEndEditing() override;
    void DidFailToValidatePartialString(const char* text, const char* error) override;
    void SetEnabled(bool enabled) override;
    void MouseDown(PEvent* event) override;
    bool PerformKeyEquivalent(PEvent* event) override;
    PRect GetTitleRect() const override;
    PRect GetFieldEditorFrame() const override;
    void DrawRect(PGC* gc, PRect dirty) override;
    // The prompt in light grey while the text is empty.
    void DrawPrompt(PGC* gc, PRect bounds);

protected:
    ~LCocoaComboBoxImpl() override;

private:
    bool m_numeric = false;
    bool m_acceptsFirstResponder = true;
    bool m_extended = false;
    LCocoaComboBoxManager* m_manager = nullptr; // one reference
    LCocoaComboBoxImplCell* m_cell = nullptr;   // one reference
    LStringLongTemplate<char> m_prompt;
    int m_selectedRow = -1;
    LCocoaComboBoxListWindow* m_list = nullptr; // one reference while open
    // The bytes the user typed, without what completion added.
    uint64_t m_typedBytes = 0;
};
