#pragma once

#include "library/core/LVector.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/menus/LToolBar.h"
#include "platform/windows/PView.h"

class LCocoaToolbarImpl;
class LMacWindow;
class PToolbar;
class PTrackingArea;

// Nominal button widths and heights of toolbar items, in points.
constexpr double kLToolbarSplitWidth = 65;
constexpr double kLToolbarWholeWidth = 58;
constexpr double kLToolbarPlainWidth = 48;
constexpr double kLToolbarButtonHeight = 42;
constexpr double kLToolbarLabelHeight = 14;
constexpr double kLToolbarBandPadding = 3; // above and below the items
constexpr double kLToolbarItemGap = 4;

// One item of the toolbar: its button, drawn by itself (plain, split or
// whole drop-down, the check look while on), and its label in the strip
// below. Flipped.
class LCocoaToolbarItemImpl : public PView {
public:
    LCocoaToolbarItemImpl(LCocoaToolbarImpl& owner, int row);

    int GetRow() const { return m_row; }
    int GetCommandID() const { return m_command; }
    void SetCommandID(int command) { m_command = command; }
    int GetIconID() const { return m_icon; }
    void SetIconID(int icon);
    bool IsDropDown() const { return m_dropDown; }
    bool IsDropDownWhole() const { return m_dropDownWhole; }
    bool IsCheckItem() const { return m_check; }
    int GetDropDownCommand() const { return m_dropDownCommand; }
    void SetDropDownCommand(int command) { m_dropDownCommand = command; }
    // Sizes the item: the larger of the nominal width and the label + 8.
    void SetItemString(const char* label);
    const char* GetItemString() const { return m_label; }
    double GetNominalWidth() const;
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;
    // The on state of the button (selected group items, checked items).
    bool IsOn() const { return m_on; }
    void SetOn(bool on);
    bool IsPressed() const { return m_pressed; }
    bool IsArrowPressed() const { return m_arrowPressed; }
    // Whether a press at x (the item's points) counts as one on the arrow.
    bool IsArrowPoint(double x) const;

    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override;
    void DrawRect(PGC* gc, PRect dirty) override;

private:
    bool Inside(PEvent* event) const;
    LCocoaToolbarImpl& m_owner;
    int m_row;
    int m_command = -1;
    int m_icon = -1;
    int m_dropDownCommand = -1;
    bool m_dropDown = false, m_dropDownWhole = false, m_check = false;
    bool m_enabled = true, m_on = false, m_pressed = false, m_arrowPressed = false;
    char m_label[260] = {};
    LGuiJPG m_image;
};

// The native side of an LToolBar: the platform toolbar of the window, the
// view over its band and the items made from the rows.
class LCocoaToolbarImpl {
public:
    LCocoaToolbarImpl(LMacWindow& window, const char* identifier);
    LCocoaToolbarImpl(const LCocoaToolbarImpl&) = delete;
    LCocoaToolbarImpl& operator=(const LCocoaToolbarImpl&) = delete;
    ~LCocoaToolbarImpl(); // destroyToolbar

    void SetItems(const LToolBar* items) { m_items = items; }
    void CreateItems();
    // Null for a missing or separator row; kind 5 gives a flexible space.
    LCocoaToolbarItemImpl* CreateItem(int index);
    // kind 5 and 6 their platform names, else the identifier and
    // "_<label>_<command>"; into 520 bytes.
    void GetItemIdentifier(int index, char* out) const;
    void ShowToolbar(bool show);
    bool IsToolbarVisible() const;
    void ResetItems();
    void EnableItem(int command, bool enabled);
    bool IsItemEnabled(int command) const;
    void ShowItem(int command, bool visible);
    bool IsItemVisible(int command) const;
    void SetItemLabel(int command, const char* label);
    void SetItemIcon(int command, int icon);
    void SetItemTooltip(int command, const char* tooltip);
    void SelectItem(int command, bool selected);
    bool IsItemSelected(int command) const;
    void SetDropDownCommand(int command, int dropDownCommand);
    // In the content view's coordinates (points, y up), spanning the band.
    PRect GetDropDownItemBounds(int command) const;
    // A button's press ended on it: its command goes to the window.
    void HandleItemClick(LCocoaToolbarItemImpl* item);
    // The items in their order, flexible spaces as null entries.
    unsigned long GetNativeItemCount() const { return m_native.GetCount(); }
    LCocoaToolbarItemImpl* GetNativeItem(unsigned long index) const;
    LCocoaToolbarItemImpl* FindItem(int command) const;
    PToolbar* GetToolbar() const { return m_toolbar; }
    PView* GetBandView() const { return m_band; }
    LMacWindow& GetWindow() const { return m_window; }
    const LToolBar::Row* GetRowOf(int index) const;
    // Places the items left to right, the flexible spaces sharing the rest.
    void LayoutItems();

private:
    bool CanAct() const;
    LMacWindow& m_window;
    const LToolBar* m_items = nullptr;
    PToolbar* m_toolbar = nullptr; // one reference
    PView* m_band = nullptr;       // one reference
    LVector<LCocoaToolbarItemImpl*> m_native; // one reference each; null for a flexible space
    char m_identifier[260] = {};
    LCocoaToolbarItemImpl* m_selected = nullptr;
};
