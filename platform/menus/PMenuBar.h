#pragma once

#include <cstdint>
#include <vector>

#include "platform/menus/PMenu.h"
#include "platform/windows/PView.h"

// The character a menu item's key equivalent uses for a key without one
// of its own (Return, Delete, the arrows, the function keys ...), as
// UTF-8; null for a key code that has none.
const char* PMenuKeyEquivalentForKeyCode(unsigned keyCode);

// Whether a key event (its characters ignoring modifiers, key code and
// modifier flags) presses the key equivalent with the modifier mask.
// Letters match in either case with Shift as given; a shifted punctuation
// character matches without Shift in the mask (the character carries it).
bool PMenuKeyEquivalentMatches(const char* key, uint64_t mask, const char* characters, uint16_t keyCode,
                               uint64_t modifiers);

// The first enabled, visible item of the menu or its submenus (depth
// first) whose key equivalent the event presses; false when there is none.
bool PMenuFindKeyEquivalent(PMenu* menu, const char* characters, uint16_t keyCode, uint64_t modifiers,
                            PMenu*& owner, unsigned long& index);

// Told what the user chose from a menu bar.
class PMenuBarTarget {
public:
    virtual ~PMenuBarTarget() = default;
    // The item of the menu (the bar's menu or one of its submenus); byKey
    // when its key equivalent chose it. Returns whether it was taken.
    virtual bool MenuBarChose(PMenu* menu, unsigned long index, bool byKey) = 0;
};

// A menu bar drawn as a strip inside a window: the titles of the menu's
// top-level items left to right, each opening its submenu below it as a
// drawn menu; the items' key equivalents are offered to it before the
// window's keys. Flipped.
class PMenuBar : public PView {
public:
    static constexpr double kHeight = 24;    // points
    static constexpr double kTitlePadding = 9; // left and right of a title

    PMenuBar();
    // The menu (retained; null for none). Its top-level items are the
    // bar's titles; items without a submenu show but open nothing.
    PMenu* GetMenu() const { return m_menu; }
    void SetMenu(PMenu* menu);
    // Not owned.
    void SetTarget(PMenuBarTarget* target) { m_target = target; }
    PMenuBarTarget* GetTarget() const { return m_target; }

    // The title of a top-level item in the bar's coordinates (empty when
    // hidden or past the end), and the item under a point (-1 for none).
    PRect GetTitleRect(long index) const;
    long TitleAtPoint(PPoint point) const;
    // Opens the top-level item's submenu below its title, tracks it and
    // hands the choice to the target. False when nothing was chosen.
    bool OpenMenu(long index);
    long GetOpenIndex() const { return m_open; }

    bool PerformKeyEquivalent(PEvent* event) override;
    void MouseDown(PEvent* event) override;
    void DrawRect(PGC* gc, PRect dirty) override;

protected:
    ~PMenuBar() override;

private:
    std::vector<PRect> Layout() const;
    PMenu* m_menu = nullptr; // one reference
    PMenuBarTarget* m_target = nullptr;
    long m_open = -1;
};
