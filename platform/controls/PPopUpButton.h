#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls/PButton.h"
#include "platform/windows/PKeyboard.h"

class PFont;
class PImage;
class PMenu;
class PPopUpButton;

// One item of a pop-up button's menu: a titled entry or a separator.
class PMenuItem : public PObject {
public:
    explicit PMenuItem(const char* title = "", bool separator = false)
        : m_title(title ? title : ""), m_separator(separator)
    {
    }
    const char* GetTitle() const { return m_title.c_str(); }
    void SetTitle(const char* title) { m_title = title ? title : ""; }
    bool IsSeparatorItem() const { return m_separator; }
    int GetTag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // The 64-bit value the program keeps with the item.
    uint64_t GetRepresentedData() const { return m_data; }
    void SetRepresentedData(uint64_t data) { m_data = data; }
    const char* GetKeyEquivalent() const { return m_key.c_str(); }
    void SetKeyEquivalent(const char* key) { m_key = key ? key : ""; }
    // The key equivalent's modifiers: PEventModifierFlag bits.
    uint64_t GetKeyEquivalentModifierMask() const { return m_modifiers; }
    void SetKeyEquivalentModifierMask(uint64_t mask) { m_modifiers = mask; }
    // Retained; null removes it.
    PImage* GetImage() const { return m_image; }
    void SetImage(PImage* image);
    // The font the title is shown in (retained; null for the menu font)
    // and the baseline offset of that attributed title.
    PFont* GetTitleFont() const { return m_font; }
    void SetTitleFont(PFont* font, double baselineOffset);
    double GetBaselineOffset() const { return m_baselineOffset; }

protected:
    ~PMenuItem() override;

private:
    std::string m_title;
    bool m_separator = false;
    int m_tag = 0;
    int m_state = PButtonStateOff;
    bool m_enabled = true;
    uint64_t m_data = 0;
    std::string m_key;
    uint64_t m_modifiers = 0;
    PImage* m_image = nullptr;
    PFont* m_font = nullptr;
    double m_baselineOffset = 0;
};

// Told when a pop-up button's menu opens and closes.
class PPopUpMenuDelegate {
public:
    virtual ~PPopUpMenuDelegate() = default;
    virtual void MenuWillOpen(PPopUpButton* button) = 0;
    virtual void MenuDidClose(PPopUpButton* button) = 0;
};

// A button that opens a menu of items. In pull-down mode it shows its own
// title (the owner keeps it to the chosen item) and choosing an item does
// not change the item states; the owner moves any check mark.
class PPopUpButton : public PButton {
public:
    explicit PPopUpButton(PRect frame = PRect{}, bool pullsDown = true);

    bool PullsDown() const { return m_pullsDown; }
    bool AutoenablesItems() const { return m_autoenables; }
    void SetAutoenablesItems(bool on) { m_autoenables = on; }
    // Not retained.
    PPopUpMenuDelegate* GetMenuDelegate() const { return m_delegate; }
    void SetMenuDelegate(PPopUpMenuDelegate* delegate) { m_delegate = delegate; }

    long GetNumberOfItems() const { return (long)m_items.size(); }
    // Null past the end.
    PMenuItem* ItemAtIndex(long index) const;
    // -1 when absent.
    long IndexOfItem(const PMenuItem* item) const;
    long IndexOfItemWithTag(int tag) const;
    PMenuItem* ItemWithTag(int tag) const;
    // Appends an item titled so (or a separator) and answers it.
    PMenuItem* AddMenuItem(const char* title);
    PMenuItem* AddSeparatorItem();
    // At the position (clamped to the end); an older item of the same title
    // is removed first.
    PMenuItem* InsertItemWithTitle(const char* title, long index);
    // At the position (clamped), whatever the other titles are.
    PMenuItem* InsertMenuItem(const char* title, long index);
    PMenuItem* InsertSeparatorAtIndex(long index);
    void RemoveItemAtIndex(long index);
    void RemoveAllItems();

    // Null when none; choosing an item not in the menu chooses none.
    PMenuItem* GetSelectedItem() const { return m_selected; }
    void SelectItem(PMenuItem* item);

    // Opens the menu: the delegate's MenuWillOpen, the menu tracked until
    // an item is chosen or it is dismissed, then the chosen item and
    // MenuDidClose, then the action for an enabled entry.
    void OpenMenu();
    bool IsMenuOpen() const { return m_menuOpen; }
    // Tracks an open menu and answers the index of the item chosen, or -1.
    // Without a tracker the menu is drawn below the button and tracked
    // there (PMenuSession); without a display nothing is chosen then. The
    // tracker is called with the context given here; null takes it away.
    using MenuTracker = long (*)(PPopUpButton* button, void* context);
    static void SetMenuTracker(MenuTracker tracker, void* context = nullptr);
    // The menu that opening shows (the caller owns it): the entries after
    // the title entry of a pull-down, each with its index here as the tag.
    PMenu* CreateShownMenu() const;

    void DrawRect(PGC* gc, PRect dirty) override;
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent*) override {}
    void MouseUp(PEvent*) override {}

protected:
    ~PPopUpButton() override;

private:
    // The drawn menu of the items after the title entry of a pull-down.
    long TrackMenu();

    std::vector<PMenuItem*> m_items; // one reference each
    PMenuItem* m_selected = nullptr; // one of m_items
    PPopUpMenuDelegate* m_delegate = nullptr;
    bool m_pullsDown = true;
    bool m_autoenables = true;
    bool m_menuOpen = false;
};
