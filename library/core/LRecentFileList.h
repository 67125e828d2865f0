#pragma once

// The ten files the user opened or saved last, most recent first, kept in
// the user settings (section "RecentFileList", names "File0" to "File9";
// an empty or missing value is a free place). Each entry's file keeps a
// sandbox bookmark under "RecentFileList" + its name ("RecentFileListFile0")
// so that it opens again in a later run. The main window derives from the
// list, supplies EvRecentFileOpen(path) and shows the entries in its File
// menu through LRecentFileListWindow.
//
// A stored value that is not an absolute path of at most 259 bytes counts
// as a free place.

#include <cstdint>

#include "library/core/LDebugObject.h"

constexpr const char* kLRecentFileListSection = "RecentFileList";
constexpr int kLRecentFileListCount = 10;
// The "Recent Files" item of the File menu.
constexpr unsigned kLRecentFileListMenuId = 9049;
// Entry n is the item kLRecentFileListFirstId + n.
constexpr unsigned kLRecentFileListFirstId = 9050;
// The "No Recent Files" item of the pop-up menu.
constexpr unsigned kLRecentFileListNoneId = 9060;

// The menu operations the list uses: the main menu's menus and pop-up
// menus implement them.
class LRecentFileListMenu {
public:
    virtual ~LRecentFileListMenu() = default;
    // The index of the item with the id; -1 when absent.
    virtual int GetMenuIndexById(unsigned id) = 0;
    virtual void AppendMenuItem(unsigned id, const char* text) = 0;
    virtual void EnableMenuItem(unsigned id, bool enable) = 0;
};

// The main window's menu services.
class LRecentFileListWindow {
public:
    virtual ~LRecentFileListWindow() = default;
    // The main menu's menu with that title; null when none.
    virtual LRecentFileListMenu* GetMenuByCaption(const char* caption) = 0;
    // The main menu's menu at the index; null when none.
    virtual LRecentFileListMenu* GetMenuByIndex(int index) = 0;
    virtual void RemoveMenuItem(unsigned id) = 0;
    // Inserts the item directly after the item afterId, in its menu.
    virtual void InsertMenuItemAfter(unsigned afterId, unsigned id, const char* text, unsigned flags) = 0;
    virtual void SetMenuItemToolTipText(unsigned id, const char* text) = 0;
};

class LRecentFileList : public LDebugObject {
public:
    LRecentFileList() = default;
    LRecentFileList(const LRecentFileList&) = delete;
    LRecentFileList& operator=(const LRecentFileList&) = delete;
    virtual ~LRecentFileList() = default;

    // Attaches the window (null detaches) and rebuilds its File menu.
    void RecentFileListInit(LRecentFileListWindow* window);
    void RecentFileListLoad();
    // Forgets every entry.
    void RecentFileListClear();
    // Puts the file at the top; a file already at the top changes nothing.
    // A path that is not absolute or longer than 259 bytes is not taken.
    void RecentFileListAdd(const char* path);
    // Removes entry index (0 to 9); the later entries move up one place.
    // Bookmarks and menus are not touched.
    void RecentFileListDeleteItem(int index);
    // Lists the entries whose files exist, by full path; else one disabled
    // "No Recent Files".
    void RecentFileListPopulate(LRecentFileListMenu& menu);
    void RecentFileListUpdateFileMenu();
    // The main window's command for item kLRecentFileListFirstId + index.
    // An entry whose file exists is opened and moved to the top; a missing
    // one is removed (with a window attached) and not opened.
    void EvRecentFileOpen(int index);
    // Opens the file; the main window loads it and saves its session.
    virtual void EvRecentFileOpen(const char* path) = 0;

    // Entry index into a 260-byte buffer; false (empty) for a free place or
    // an index out of range.
    static bool RecentFileListGetEntry(int index, char* out);

    LRecentFileListWindow* GetRecentFileListWindow() const { return m_window; }

private:
    LRecentFileListWindow* m_window = nullptr;
};
