#pragma once

// Included by mac/controls/LControlKinds.h after LEnabledView.
#include <cstdint>

#include "library/core/LList.h"
#include "mac/controls/LControlKinds.h"
#include "platform/controls/PPopUpButton.h"

class LGuiImage;
class LKey;
class LMacWindow;
class LCocoaPullDownListImpl;

// The command keys of a pull-down list: its menu opened and closed.
extern const char keyCmdPDLDropDown[];
extern const char keyCmdPDLDropDownClosed[];

// The bytes of a title that pull-down lists hand out.
constexpr unsigned long kLPullDownTextBytes = 260;

// A status bar told of picks in its window's pull-down lists.
class LPullDownListStatusTarget {
public:
    virtual ~LPullDownListStatusTarget() = default;
    virtual void EvPullDownListMenuItemSelected(PView* pullDownList) = 0;
};

// Watches a pull-down list's menu: remembers the chosen item while it is
// open and moves the check mark once it closes.
class LCocoaPullDownListMenuDelegate : public PObject, public PPopUpMenuDelegate {
public:
    LCocoaPullDownListMenuDelegate(LCocoaPullDownListImpl* list, LMacWindow* window) : m_pdl(list), m_window(window)
    {
    }
    bool IsMenuOpen() const { return m_menuOpen; }
    void MenuWillOpen(PPopUpButton* button) override;
    void MenuDidClose(PPopUpButton* button) override;

private:
    LCocoaPullDownListImpl* m_pdl = nullptr; // not retained
    LMacWindow* m_window = nullptr;          // not retained
    PMenuItem* m_selectedItem = nullptr;     // not retained
    bool m_menuOpen = false;
};

// The fixed-choice control: a button showing the chosen entry that opens
// a menu of entries. Menu position 0 is a title item (tag -1) made with
// the first entry; entries carry their index as tag, separators keep tag
// 0 and are no entries.
class LCocoaPullDownListImpl : public PPopUpButton, public LFontBearingView {
public:
    explicit LCocoaPullDownListImpl(PRect frame = PRect{}, LMacWindow* window = nullptr);

    LMacWindow* GetLlibWindow() const { return m_window; }
    // Tag := id; a pick sends the selection change command.
    void SetID(int id);
    // Retained.
    LCocoaPullDownListMenuDelegate* GetPullDownMenuDelegate() const { return m_menuDelegate; }
    void SetPullDownMenuDelegate(LCocoaPullDownListMenuDelegate* delegate);
    int GetSelectionChangeCommand() const { return m_selectionChangeCommand; }
    void SetSelectionChangeCommand(int command) { m_selectionChangeCommand = command; }

    // The new entry's index, or -1 for a null or empty text.
    int AddItem(const char* text);
    int AddItemWithData(const char* text, uint64_t data);
    int AddItemWithImageWithData(const char* text, const LGuiImage* image, uint64_t data);
    // Shown in the installed family's font; a family that is not
    // installed leaves the plain title.
    int AddItemWithFont(const char* text, const char* family);
    int InsertItemAtIndex(const char* text, int index);
    void AddItemSeparator();
    void InsertItemSeparatorAtIndex(int index);
    void ClearSeparators();
    void DeleteItemAtIndex(int index);
    void DeleteAllItems();
    // -1 when there is none.
    int FindItem(const char* text) const;
    int FindItemWithData(uint64_t data) const;
    void SetItemDataAtIndex(uint64_t data, int index);
    uint64_t GetItemDataAtIndex(int index) const;
    void SetItemKeyAtIndex(const LKey& key, int index);
    // "" when there is no such entry.
    const char* GetItemTitleAtIndex(int index) const;
    int GetItemCount() const;
    int GetSelectedItem() const;
    void SelectAtIndex(int index);
    void SelectWithTitle(const char* text);
    void UpdateTitle();
    // The chosen title shortened to the control's width; "" when none.
    LStringLongTemplate<char> GetSelectedItemTitle() const;
    void EnableItemAtIndex(int index, bool enable);
    void EnableAllItems(bool enable);
    bool IsItemAtIndexEnabled(int index) const;
    // The user chose an entry.
    void HandleSelection();

    const char* GetButtonTitle() const override { return GetTitle(); }
    PFont* GetButtonFont() const override { return GetControlFont(); }
    bool AcceptsFirstResponder() const override { return true; }
    bool ResignFirstResponder() override;
    bool IsFlipped() const override { return true; }
    void Action() override { HandleSelection(); }
    void DrawRect(PGC* gc, PRect dirty) override;
    void MouseDown(PEvent* event) override;

protected:
    ~LCocoaPullDownListImpl() override;

private:
    PMenuItem* EntryWithIndex(int index) const;
    void Renumber(long fromPosition, int delta);

    LMacWindow* m_window = nullptr; // not retained
    int m_selectionChangeCommand = -1;
    LCocoaPullDownListMenuDelegate* m_menuDelegate = nullptr; // retained
};
