#pragma once

// An editor view whose context menus are read instead of shown: each menu
// is kept as a dump of its tree, and a chosen id (if any) comes back to the
// view while the menu is "up", as the window layer delivers it.

#include <map>
#include <string>

#include "app/editor/MVContextMenu.h"
#include "app/editor/MVEditorView.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/menus/PMenu.h"

namespace mvtest {

// Items by id; separators "-"; a submenu "Title{...}", with "#id" when its
// opening item carries an id. With states, a checked item ends in "*" and a
// disabled one in "!".
inline std::string DumpMenu(PMenu& menu, bool states = false)
{
    std::string out;
    for (unsigned long i = 0; i < menu.GetItemCount(); ++i) {
        if (!out.empty())
            out += ' ';
        if (menu.IsSeparatorItem(i)) {
            out += '-';
            continue;
        }
        if (PMenu* sub = menu.GetItemSubmenu(i)) {
            out += menu.GetItemTitle(i);
            if (menu.GetItemTag(i) != kMVMenuNoId)
                out += "#" + std::to_string(menu.GetItemTag(i));
            out += "{" + DumpMenu(*sub, states) + "}";
        } else {
            out += std::to_string(menu.GetItemTag(i));
        }
        if (states && menu.GetItemState(i) == 1)
            out += '*';
        if (states && !menu.IsItemEnabled(i))
            out += '!';
    }
    return out;
}

// Every item of the tree, depth-first.
template <class F>
void ForEachItem(PMenu& menu, F f)
{
    for (unsigned long i = 0; i < menu.GetItemCount(); ++i) {
        if (menu.IsSeparatorItem(i))
            continue;
        f(menu, i);
        if (PMenu* sub = menu.GetItemSubmenu(i))
            ForEachItem(*sub, f);
    }
}

class MenuRecordingView : public MVEditorView {
public:
    using MVEditorView::MVEditorView;
    void DisplayContextMenu(LPopupMenu& menu) override
    {
        ++shown;
        PMenu& m = *menu.GetMenu();
        tree = DumpMenu(m);
        withStates = DumpMenu(m, true);
        items.clear();
        ForEachItem(m, [&](PMenu& owner, unsigned long i) {
            Item item{owner.GetItemTitle(i), owner.IsItemEnabled(i), owner.GetItemState(i) == 1,
                      owner.GetItemKeyEquivalent(i), owner.GetItemKeyEquivalentModifierMask(i)};
            items.emplace(owner.GetItemTag(i), item);
        });
        if (choose != 0) {
            const int id = choose;
            choose = 0;
            PaintControlCommand(id, 0);
        }
    }
    struct Item {
        std::string text;
        bool enabled = false;
        bool checked = false;
        std::string key;
        uint64_t modifiers = 0;
    };
    // The first item with the id; a default (disabled, unchecked, no text)
    // when the menu has none.
    Item Get(int id) const
    {
        auto it = items.lower_bound(id);
        if (it != items.end() && it->first != id)
            it = items.end();
        return it == items.end() ? Item{} : it->second;
    }
    bool Has(int id) const { return items.count(id) != 0; }

    int shown = 0;
    int choose = 0;
    std::string tree;
    std::string withStates;
    std::multimap<int, Item> items;
};

} // namespace mvtest
