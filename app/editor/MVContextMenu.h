#pragma once

// The item tree of the editor's context menus, on the platform menu. Ids
// act on the whole tree: enabling reaches every item with the id at any
// depth, a check mark the first one found depth-first. An id
// the menu does not hold is ignored, so that shared check routines may touch
// ids only some menus carry.

class PMenu;

// Items that only open a submenu and have no id of their own send nothing.
constexpr int kMVMenuNoId = -1;

// Where a shortcut shown beside an item comes from: the key only shows,
// the menu never handles it.
enum MVMenuShortcut : int {
    kMVMenuShortcutNone = 0,
    kMVMenuShortcutCommandX,
    kMVMenuShortcutCommandC,
    kMVMenuShortcutCommandV,
    kMVMenuShortcutForwardDelete,
    kMVMenuShortcutCommandDelete,
};

void MVMenuAppend(PMenu& menu, int id, const char* text, MVMenuShortcut shortcut = kMVMenuShortcutNone);
void MVMenuAppendSeparator(PMenu& menu);
// A submenu under an item with the title (and the id, for enabling the
// submenu as a whole); the item keeps it. Null when memory ran out.
PMenu* MVMenuAppendSubmenu(PMenu& menu, const char* title, int id = kMVMenuNoId);

void MVMenuEnable(PMenu& menu, int id, bool enable);
void MVMenuCheck(PMenu& menu, int id, bool check);

// The first item with the id, depth-first; false when there is none.
bool MVMenuFind(PMenu& menu, int id, PMenu*& owner, unsigned long& index);
