#include "library/core/LRecentFileList.h"

#include <cstring>

#include "library/core/LFile.h"
#include "library/core/LSandboxBookmarks.h"
#include "library/core/LSettings.h"
#include "library/core/LString.h"

namespace {

void LRecentFileListMakeName(char* out, int index)
{
    LStringShortTemplate<char> name;
    name.sprintf("File%d", index);
    std::memcpy(out, name.GetString(), name.GetLength() + 1);
}

// A path the list can hold: absolute, at most 259 bytes.
bool LRecentFileListCopyPath(char* out, const char* path)
{
    out[0] = 0;
    const uint64_t n = tstrlen(path);
    if (n == 0 || n > 259 || path[0] != '/')
        return false;
    std::memcpy(out, path, n + 1);
    return true;
}

struct LRecentFileListEntries {
    char path[kLRecentFileListCount][260];
};

void LRecentFileListRead(LRecentFileListEntries& entries)
{
    for (int i = 0; i < kLRecentFileListCount; ++i)
        LRecentFileList::RecentFileListGetEntry(i, entries.path[i]);
}

// Writes the places whose text differs from before.
void LRecentFileListWrite(const LRecentFileListEntries& before, const LRecentFileListEntries& after)
{
    for (int i = 0; i < kLRecentFileListCount; ++i) {
        if (std::strcmp(before.path[i], after.path[i]) == 0)
            continue;
        char name[16];
        LRecentFileListMakeName(name, i);
        if (after.path[i][0])
            LUserSettingSetString(kLRecentFileListSection, name, after.path[i]);
        else
            LUserSettingDeleteItem(kLRecentFileListSection, name);
    }
}

void LRecentFileListStoreBookmark(const char* path, int index)
{
    char key[32];
    std::memcpy(key, kLRecentFileListSection, std::strlen(kLRecentFileListSection) + 1);
    LRecentFileListMakeName(key + std::strlen(key), index);
    LSandboxBookmarkManager::AddFilePathToSettings(path, false, key);
}

} // namespace

bool LRecentFileList::RecentFileListGetEntry(int index, char* out)
{
    out[0] = 0;
    if (index < 0 || index >= kLRecentFileListCount)
        return false;
    char name[16];
    LRecentFileListMakeName(name, index);
    LStringLongTemplate<char> value;
    LUserSettingGetString(kLRecentFileListSection, name, "", value);
    return LRecentFileListCopyPath(out, value.GetString());
}

void LRecentFileList::RecentFileListInit(LRecentFileListWindow* window)
{
    m_window = window;
    RecentFileListUpdateFileMenu();
}

void LRecentFileList::RecentFileListLoad()
{
    if (m_window)
        RecentFileListUpdateFileMenu();
}

void LRecentFileList::RecentFileListClear()
{
    LUserSettingDeleteSection(kLRecentFileListSection);
    if (m_window)
        RecentFileListUpdateFileMenu();
}

void LRecentFileList::RecentFileListAdd(const char* path)
{
    char top[260];
    if (!LRecentFileListCopyPath(top, path))
        return;
    // A link in the home folder to a file elsewhere is listed by the file's
    // real path.
    char real[260];
    char mapped[260];
    if (LFile::IsPathInSandbox(top) && LFile::MakeNonSandboxedFilePath(real, top) &&
        LRecentFileListCopyPath(mapped, real))
        std::memcpy(top, mapped, sizeof(mapped));

    LRecentFileListEntries before;
    LRecentFileListRead(before);
    int found = -1;
    for (int i = 0; i < kLRecentFileListCount && found < 0; ++i)
        if (std::strcmp(before.path[i], top) == 0)
            found = i;
    if (found == 0)
        return;

    // Entries above the old place of the file (all but the last when it was
    // not listed) move one place down.
    LRecentFileListEntries after = before;
    const int last = found > 0 ? found : kLRecentFileListCount - 1;
    for (int i = last; i > 0; --i)
        std::memcpy(after.path[i], before.path[i - 1], 260);
    std::memcpy(after.path[0], top, 260);
    LRecentFileListWrite(before, after);

    for (int i = 1; i <= last; ++i)
        if (after.path[i][0])
            LRecentFileListStoreBookmark(after.path[i], i);
    LRecentFileListStoreBookmark(top, 0);

    if (m_window)
        RecentFileListUpdateFileMenu();
}

void LRecentFileList::RecentFileListDeleteItem(int index)
{
    if (index < 0 || index >= kLRecentFileListCount)
        return;
    LRecentFileListEntries before;
    LRecentFileListRead(before);
    LRecentFileListEntries after = before;
    for (int i = index; i + 1 < kLRecentFileListCount; ++i)
        std::memcpy(after.path[i], before.path[i + 1], 260);
    after.path[kLRecentFileListCount - 1][0] = 0;
    LRecentFileListWrite(before, after);
}

void LRecentFileList::RecentFileListPopulate(LRecentFileListMenu& menu)
{
    bool any = false;
    for (int i = 0; i < kLRecentFileListCount; ++i) {
        char path[260];
        if (!RecentFileListGetEntry(i, path) || !LFile::TestFileExists(path))
            continue;
        menu.AppendMenuItem(kLRecentFileListFirstId + i, path);
        any = true;
    }
    if (!any) {
        menu.AppendMenuItem(kLRecentFileListNoneId, "No Recent Files");
        menu.EnableMenuItem(kLRecentFileListNoneId, false);
    }
}

void LRecentFileList::RecentFileListUpdateFileMenu()
{
    if (!m_window)
        return;
    LRecentFileListMenu* menu = m_window->GetMenuByCaption("File");
    if (!menu)
        menu = m_window->GetMenuByIndex(1);
    if (!menu)
        return;
    if (menu->GetMenuIndexById(kLRecentFileListMenuId) == -1)
        menu->AppendMenuItem(kLRecentFileListMenuId, "Recent Files");
    for (int i = 0; i < kLRecentFileListCount; ++i)
        m_window->RemoveMenuItem(kLRecentFileListFirstId + i);

    // Each entry goes directly after "Recent Files", the least recent
    // first, so the menu reads newest first as desktop menus do.
    bool any = false;
    for (int i = kLRecentFileListCount - 1; i >= 0; --i) {
        char path[260];
        if (!RecentFileListGetEntry(i, path))
            continue;
        char name[260];
        LFile::_GetFileFromPath(name, path);
        m_window->InsertMenuItemAfter(kLRecentFileListMenuId, kLRecentFileListFirstId + i, name, 0);
        m_window->SetMenuItemToolTipText(kLRecentFileListFirstId + i, path);
        any = true;
    }
    // An empty list keeps its heading, greyed: removing it would leave the
    // File menu ending in a bare separator.
    menu->EnableMenuItem(kLRecentFileListMenuId, any);
}

void LRecentFileList::EvRecentFileOpen(int index)
{
    char path[260];
    if (!RecentFileListGetEntry(index, path))
        return;
    if (LFile::TestFileExists(path)) {
        EvRecentFileOpen(static_cast<const char*>(path));
        RecentFileListAdd(path);
        return;
    }
    // A file that is gone leaves the list and is not opened: opening it
    // would only put it back at the top.
    if (!m_window)
        return;
    RecentFileListDeleteItem(index);
    RecentFileListUpdateFileMenu();
}
