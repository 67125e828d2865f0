// Reads any lines as the stored recent-file list (the user settings file
// is written with them), then lists, adds and removes entries: only
// absolute paths of at most 259 bytes are entries, a new file goes to the
// top and pushes the rest down, a removal moves them back up.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/LRecentFileList.h"
#include "platform/files/PPreferences.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

class LRecentFileListFuzzWindow : public LRecentFileListWindow, public LRecentFileListMenu {
public:
    LRecentFileListMenu* GetMenuByCaption(const char*) override { return this; }
    LRecentFileListMenu* GetMenuByIndex(int) override { return this; }
    void RemoveMenuItem(unsigned) override {}
    void InsertMenuItemAfter(unsigned, unsigned, const char* text, unsigned) override
    {
        if (!text || std::strlen(text) > 259)
            __builtin_trap();
        ++inserted;
    }
    void SetMenuItemToolTipText(unsigned, const char*) override {}
    int GetMenuIndexById(unsigned) override { return -1; }
    void AppendMenuItem(unsigned, const char*) override {}
    void EnableMenuItem(unsigned, bool) override {}
    int inserted = 0;
};

class LRecentFileListFuzzList : public LRecentFileList {
public:
    using LRecentFileList::EvRecentFileOpen;
    void EvRecentFileOpen(const char*) override {}
};

std::vector<std::string> LRecentFileListFuzzEntries()
{
    std::vector<std::string> entries;
    for (int i = 0; i < kLRecentFileListCount; ++i) {
        char path[260];
        const bool found = LRecentFileList::RecentFileListGetEntry(i, path);
        if (found != (path[0] != 0) || (found && (path[0] != '/' || std::strlen(path) > 259)))
            __builtin_trap();
        entries.emplace_back(path);
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One value a line, File0 first.
    std::vector<std::string> values;
    size_t start = 0;
    for (size_t i = 0; i <= size && values.size() < kLRecentFileListCount; ++i) {
        if (i < size && data[i] != '\n')
            continue;
        values.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
        start = i + 1;
    }
    std::string file = "DuvezizPreferences 1\n";
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string key = std::string(kLRecentFileListSection) + "/File" + std::to_string(i);
        file += std::to_string(key.size()) + " " + std::to_string(values[i].size()) + "\n" + key + values[i] + "\n";
    }
    char path[4096];
    if (!PPreferencesGetFilePath(nullptr, kPPreferencesCurrentUser, path, sizeof(path)))
        __builtin_trap();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FuzzFilesWrite(path, file.data(), file.size());

    const std::vector<std::string> before = LRecentFileListFuzzEntries();
    for (size_t i = 0; i < before.size(); ++i) {
        // A stored value reads as itself up to its first zero byte.
        const std::string stored = i < values.size() ? std::string(values[i].c_str()) : std::string();
        if (!before[i].empty() && before[i] != stored)
            __builtin_trap();
    }
    int listed = 0;
    for (const std::string& entry : before)
        listed += entry.empty() ? 0 : 1;

    LRecentFileListFuzzWindow window;
    LRecentFileListFuzzList list;
    list.RecentFileListInit(&window);
    if (window.inserted != listed)
        __builtin_trap();

    // A file outside the home folder that is not listed yet.
    const std::string added = "/nonexistent-duveziz-fuzz/" + std::to_string(size) + ".dvz";
    bool known = false;
    for (const std::string& entry : before)
        known = known || entry == added;
    if (known)
        return 0;
    list.RecentFileListAdd(added.c_str());
    const std::vector<std::string> after = LRecentFileListFuzzEntries();
    if (after[0] != added)
        __builtin_trap();
    for (int i = 1; i < kLRecentFileListCount; ++i)
        if (after[i] != before[i - 1])
            __builtin_trap();
    list.RecentFileListDeleteItem(0);
    const std::vector<std::string> removed = LRecentFileListFuzzEntries();
    for (int i = 0; i + 1 < kLRecentFileListCount; ++i)
        if (removed[i] != before[i])
            __builtin_trap();
    if (!removed[kLRecentFileListCount - 1].empty())
        __builtin_trap();
    // A missing file chosen from the menu leaves the list.
    list.EvRecentFileOpen(0);
    return 0;
}
