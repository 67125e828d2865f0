#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drawing/PGeometry.h"
#include "platform/core/PObject.h"

class PFont;
class PImage;
class PMenu;
class PView;

// What a shown menu ended with: the menu (the shown one or one of its
// submenus, not retained) and the index of the chosen item in it, with
// that item's tag; no menu and index -1 when it was dismissed.
struct PMenuChoice {
    PMenu* menu = nullptr;
    long index = -1;
    int tag = 0;
    bool IsChosen() const { return menu && index >= 0; }
};

// A menu of titled items, shown as a popup. The view it pops up in is
// only compared, not retained.
class PMenu : public PObject {
public:
    void AddItem(const char* title, int tag);
    void AddSeparatorItem();
    unsigned long GetItemCount() const { return (unsigned long)m_items.size(); }
    // Empty and 0 past the end.
    const char* GetItemTitle(unsigned long index) const;
    int GetItemTag(unsigned long index) const;
    // Items are enabled when added; false past the end.
    bool IsItemEnabled(unsigned long index) const;
    void SetItemEnabled(unsigned long index, bool enabled);
    bool IsSeparatorItem(unsigned long index) const;
    // The check mark: PButtonStateOn (1) shows a tick, -1 (mixed) a dash.
    int GetItemState(unsigned long index) const;
    void SetItemState(unsigned long index, int state);
    // The key equivalent shown at the right (a character, or empty) and its
    // modifiers, the PEventModifierFlag bits of key events.
    const char* GetItemKeyEquivalent(unsigned long index) const;
    uint64_t GetItemKeyEquivalentModifierMask(unsigned long index) const;
    void SetItemKeyEquivalent(unsigned long index, const char* key, uint64_t modifierMask);
    // The submenu the item opens (retained; null removes it). A menu never
    // becomes a submenu of itself or of one of its own submenus.
    PMenu* GetItemSubmenu(unsigned long index) const;
    bool SetItemSubmenu(unsigned long index, PMenu* submenu);
    // The font the title shows in (retained; null for the menu font).
    PFont* GetItemFont(unsigned long index) const;
    void SetItemFont(unsigned long index, PFont* font);
    // The image shown before the title (retained; null removes it).
    PImage* GetItemImage(unsigned long index) const;
    void SetItemImage(unsigned long index, PImage* image);
    void RemoveAllItems();
    // Inserts before the index (at the end past it).
    void InsertItem(unsigned long index, const char* title, int tag);
    void InsertSeparatorItem(unsigned long index, int tag = 0);
    void RemoveItem(unsigned long index);
    void SetItemTitle(unsigned long index, const char* title);
    void SetItemTag(unsigned long index, int tag);
    // Hidden items take no row and cannot be chosen.
    bool IsItemHidden(unsigned long index) const;
    void SetItemHidden(unsigned long index, bool hidden);
    const char* GetItemToolTip(unsigned long index) const;
    void SetItemToolTip(unsigned long index, const char* text);
    // The menu's own title (what a menu bar shows for it).
    const char* GetTitle() const { return m_title.c_str(); }
    void SetTitle(const char* title) { m_title = title ? title : ""; }
    // The menu whose item opens this one (not retained); null at the top.
    PMenu* GetSupermenu() const { return m_supermenu; }
    // A pointer the owner attaches (not owned), such as the object that
    // receives the menu's choices.
    void* GetOwnerData() const { return m_ownerData; }
    void SetOwnerData(void* data) { m_ownerData = data; }
    // A deep copy: items, states and submenus (copied too); owner data
    // goes along. The caller owns the one reference.
    PMenu* Copy() const;

    // The width of the menu in points: the one set, or the width its items
    // need when that is more.
    double GetWidth() const;
    void SetWidth(double width) { m_width = width > 0 ? width : 0; }
    double GetMinimumWidth() const { return m_width; }

    // Pops the menu up at the location, in the view's coordinates or, with
    // screenCoordinates, in screen points, and tracks it until an item is
    // chosen or the menu is dismissed. Without a display it returns at once
    // with nothing chosen (unless a tracker is installed) and keeps where it
    // was shown.
    PMenuChoice PopUp(PView* view, PPoint location, bool screenCoordinates);
    uint64_t GetPopUpCount() const { return m_popUps; }
    const PView* GetLastPopUpView() const { return m_lastView; }
    PPoint GetLastPopUpLocation() const { return m_lastLocation; }
    bool GetLastPopUpInScreenCoordinates() const { return m_lastScreen; }

    // Chooses for every menu popped up while installed, in place of the
    // user (tests), called with the context given here; null takes it
    // away.
    using PopUpTracker = PMenuChoice (*)(PMenu* menu, void* context);
    static void SetPopUpTracker(PopUpTracker tracker, void* context = nullptr);

protected:
    ~PMenu() override;

private:
    struct Item {
        std::string title;
        int tag = 0;
        bool enabled = true;
        bool separator = false;
        int state = 0;
        std::string key;
        uint64_t modifiers = 0;
        PMenu* submenu = nullptr; // retained
        PFont* font = nullptr;    // retained
        PImage* image = nullptr;  // retained
        bool hidden = false;
        std::string toolTip;
    };
    Item& MakeItem(unsigned long index);
    bool Contains(const PMenu* menu) const;
    std::vector<Item> m_items;
    double m_width = 0;
    std::string m_title;
    PMenu* m_supermenu = nullptr;
    void* m_ownerData = nullptr;
    uint64_t m_popUps = 0;
    const PView* m_lastView = nullptr;
    PPoint m_lastLocation{};
    bool m_lastScreen = false;
};
