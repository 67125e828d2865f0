/*
 * Drives the recent file list through its calls and compares three things: the ten stored settings
 * values, the entries of a recorded menu and the paths handed over for opening. The fixture gives
 * a test a scratch home, a window with a "Score" and a "File" menu, and a list object that records
 * opened paths instead of loading them. Tests write settings directly with SetEntries, act on the
 * list, then read the settings back with Entries or look at FileMenu. RecentFileListInit has to
 * come first where a menu is expected to change, since it is what hands the window to the list.
 */
#include "tests/library/core/LStartupTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "library/core/LRecentFileList.h"
#include "library/core/LSandboxBookmarks.h"
#include "library/core/LSettings.h"
#include "platform/files/PPreferences.h"
#include "tests/support/ScratchHome.h"

namespace {

namespace fs = std::filesystem;

// Built as {id, text, ""} by the menu code below, which leaves enabled at its default, so an entry
// counts as greyed only after an explicit EnableMenuItem call.
struct RecordedItem {
    unsigned id;
    std::string text;
    std::string tooltip;
    bool enabled = true;
};

class RecordingMenu : public LRecentFileListMenu {
public:
    int GetMenuIndexById(unsigned id) override
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].id == id)
                return static_cast<int>(i);
        // The value -1 for an unknown id is what EnableMenuItem and InsertMenuItemAfter test for
        // before they touch the vector.
        return -1;
    }
    void AppendMenuItem(unsigned id, const char* text) override { items.push_back({id, text, ""}); }
    void EnableMenuItem(unsigned id, bool enable) override
    {
        // An id that is not in this menu is ignored, and with a repeated id only the first entry
        // changes.
        const int i = GetMenuIndexById(id);
        if (i >= 0)
            items[i].enabled = enable;
    }
    std::vector<unsigned> Ids() const
    {
        std::vector<unsigned> ids;
        for (const RecordedItem& item : items)
            ids.push_back(item.id);
        return ids;
    }

    std::vector<RecordedItem> items;
};

// The main window's menus as plain lists: the main menu is a list of
// captioned menus.
class RecordingWindow : public LRecentFileListWindow {
public:
    LRecentFileListMenu* GetMenuByCaption(const char* caption) override
    {
        // Counted on every lookup by caption, found or not. The tests take this number as the
        // count of menu rebuilds, so it holds only while a rebuild looks the menu up by caption
        // exactly once.
        ++rebuilds;
        for (auto& [title, menu] : menus)
            if (title == caption)
                return &menu;
        return nullptr;
    }
    LRecentFileListMenu* GetMenuByIndex(int index) override
    {
        // The pointer goes into the menus vector, so it stays valid only until a menu is added
        // there.
        return index >= 0 && static_cast<size_t>(index) < menus.size() ? &menus[index].second : nullptr;
    }
    void RemoveMenuItem(unsigned id) override
    {
        // The id is removed from both menus and with every duplicate, so a leftover entry cannot
        // hide behind the first match.
        for (auto& [title, menu] : menus)
            std::erase_if(menu.items, [id](const RecordedItem& item) { return item.id == id; });
    }
    void InsertMenuItemAfter(unsigned afterId, unsigned id, const char* text, unsigned flags) override
    {
        // Only the first menu that holds afterId gets the entry; if none does, nothing is
        // inserted. The new entry lands directly behind afterId, so a second insert after the same
        // id ends up in front of the first one. The flags are not recorded.
        for (auto& [title, menu] : menus) {
            const int i = menu.GetMenuIndexById(afterId);
            if (i >= 0) {
                menu.items.insert(menu.items.begin() + i + 1, RecordedItem{id, text, ""});
                return;
            }
        }
    }
    void SetMenuItemToolTipText(unsigned id, const char* text) override
    {
        for (auto& [title, menu] : menus)
            for (RecordedItem& item : menu.items)
                if (item.id == id)
                    item.tooltip = text;
    }

    std::vector<std::pair<std::string, RecordingMenu>> menus;
    int rebuilds = 0;
};

// The override for a path would hide the base class overload that takes an index, so the using
// declaration brings it back and makes it callable from the tests. Opening by index therefore runs
// the real code and ends in the recorded path.
class RecordingList : public LRecentFileList {
public:
    using LRecentFileList::EvRecentFileOpen;
    void EvRecentFileOpen(const char* path) override { opened.emplace_back(path); }

    std::vector<std::string> opened;
};

class LRecentFileListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp at once, so no folder is created from the root of a
        // scratch home that was not made.
        ASSERT_TRUE(m_scratch.Made());
        m_root = m_scratch.Root();
        m_home = m_scratch.Home();
        m_files = m_root + "/files";
        fs::create_directories(m_files);
        m_scratch.UseOwnXdgFolders();
        // "File" must be at position 1: FileMenu and the fallback to the second menu both rely on
        // it. The item 100 stands for existing content that a rebuild has to leave alone.
        m_window.menus.push_back({"Score", {}});
        m_window.menus.push_back({"File", {}});
        m_window.menus[1].second.AppendMenuItem(100, "Open");
    }
    void TearDown() override
    {
        // Runs after every test, also those that created no manager, so bookmarks of one test do
        // not reach the next. It comes before the scratch home is given up.
        LSandboxBookmarkManager::Destroy();
        m_scratch.Restore();
    }
    std::string File(const std::string& name) const
    {
        const std::string path = m_files + "/" + name;
        // The temporary stream is closed at the end of the statement, so the file exists with one
        // byte when the path is returned.
        std::ofstream(path) << "x";
        return path;
    }
    // The ten stored values, "" for a free place.
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        for (int i = 0; i < 10; ++i) {
            LStringLongTemplate<char> value;
            // The default "" makes a key that is absent and a key with an empty value look the
            // same to the tests.
            LUserSettingGetString("RecentFileList", ("File" + std::to_string(i)).c_str(), "", value);
            entries.emplace_back(value.GetString());
        }
        return entries;
    }
    static void SetEntries(const std::vector<std::string>& entries)
    {
        // Without deleting the section first, a list of three written after one of ten would leave
        // File3 to File9 behind.
        LUserSettingDeleteSection("RecentFileList");
        for (size_t i = 0; i < entries.size(); ++i)
            LUserSettingSetString("RecentFileList", ("File" + std::to_string(i)).c_str(), entries[i].c_str());
    }
    static std::vector<std::string> Padded(std::vector<std::string> entries)
    {
        // Entries returns ten strings, so a shorter expectation is filled up with "" before the
        // two are compared.
        entries.resize(10);
        return entries;
    }
    // Goes by position and not by caption, so it still finds the menu after a test has renamed it.
    RecordingMenu& FileMenu() { return m_window.menus[1].second; }

    // Declared first, so it is built before the window and the list and destroyed after them.
    testsupport::ScratchHome m_scratch{"LRecentFileListTest."};
    std::string m_root;
    std::string m_home;
    std::string m_files;
    RecordingWindow m_window;
    RecordingList m_list;
};

TEST_F(LRecentFileListFixture, AddKeepsTenMostRecentFirst)
{
    std::vector<std::string> files;
    for (int i = 0; i < 11; ++i)
        files.push_back(File("f" + std::to_string(i)));
    for (const std::string& f : files)
        m_list.RecentFileListAdd(f.c_str());
    // The eleventh drops the oldest.
    std::vector<std::string> expected(files.rbegin(), files.rbegin() + 10);
    // Adding f0 to f10 leaves f10 down to f1; f0 is the one that falls out.
    EXPECT_EQ(Entries(), expected);

    // Moving "File3" to the top shifts 0 to 2 down; 4 and later stay.
    m_list.RecentFileListAdd(files[7].c_str());
    // files[7] stands at place 3 behind f10, f9 and f8. The rotation puts it first and gives f7,
    // f10, f9, f8, f6 and so on.
    std::rotate(expected.begin(), expected.begin() + 3, expected.begin() + 4);
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(Entries()[0], files[7]);
    EXPECT_EQ(Entries()[4], files[6]);

    // The top file again: nothing changes, the menu is not rebuilt.
    m_list.RecentFileListInit(&m_window);
    // Taken after RecentFileListInit, so lookups made during the initial fill do not count.
    const int rebuilds = m_window.rebuilds;
    m_list.RecentFileListAdd(files[7].c_str());
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(m_window.rebuilds, rebuilds);
    // files[0] dropped out earlier and is new to the list again, so this add changes the entries
    // and must cause exactly one rebuild.
    m_list.RecentFileListAdd(files[0].c_str());
    EXPECT_EQ(m_window.rebuilds, rebuilds + 1);

    // Paths the list cannot hold are not taken.
    const std::vector<std::string> before = Entries();
    const std::string tooLong = "/" + std::string(300, 'a');
    // The cast is needed because a bare nullptr has its own type and the braced list could not
    // settle on one element type.
    for (const char* bad : {static_cast<const char*>(nullptr), "", "relative/file", tooLong.c_str()})
        m_list.RecentFileListAdd(bad);
    EXPECT_EQ(Entries(), before);
}

TEST_F(LRecentFileListFixture, AddListsAHomeLinkByItsRealPath)
{
    const std::string real = File("real.txt");
    // The link lies in the home folder and its target outside it, so the stored value shows which
    // of the two paths was taken.
    fs::create_symlink(real, m_home + "/link.txt");
    m_list.RecentFileListAdd((m_home + "/link.txt").c_str());
    EXPECT_EQ(Entries()[0], real);
}

TEST_F(LRecentFileListFixture, DeleteItemMovesLaterEntriesUp)
{
    const std::vector<std::string> ten = {"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h", "/i", "/j"};
    const std::vector<std::string> three = {"/a", "/b", "/c"};
    struct Case {
        std::vector<std::string> entries;
        int index;
        std::vector<std::string> expected;
    };
    // Removing place 4 of ten moves /f to /j up by one and frees the last place. In {"/a", "",
    // "/c"} the gap moves up like any other entry and is not closed. The indices -1 and 10 lie
    // just outside the range 0 to 9 and must change nothing.
    const std::vector<Case> cases = {
        {ten, 9, {"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h", "/i", ""}},
        {ten, 4, {"/a", "/b", "/c", "/d", "/f", "/g", "/h", "/i", "/j", ""}},
        {three, 2, Padded({"/a", "/b"})},
        {three, 0, Padded({"/b", "/c"})},
        {{"/a", "", "/c"}, 0, Padded({"", "/c"})},
        {three, -1, Padded(three)},
        {three, 10, Padded(three)},
    };
    for (const Case& c : cases) {
        SetEntries(c.entries);
        m_list.RecentFileListDeleteItem(c.index);
        EXPECT_EQ(Entries(), c.expected) << "index " << c.index;
    }
}

TEST_F(LRecentFileListFixture, PopulateListsExistingFilesByFullPath)
{
    RecordingMenu none;
    // One path without a file and one free place leave nothing to show, so the menu gets a single
    // disabled entry with its own id, 9060.
    SetEntries({m_files + "/gone", ""});
    m_list.RecentFileListPopulate(none);
    ASSERT_EQ(none.Ids(), std::vector<unsigned>{9060});
    EXPECT_EQ(none.items[0].text, "No Recent Files");
    EXPECT_FALSE(none.items[0].enabled);

    const std::string a = File("a.txt");
    const std::string d = File("d.txt");
    // The id is 9050 plus the stored place. Place 1 has no file, 2 is free and 4 is a relative
    // path, so only 9050 and 9053 appear and the numbers keep the gap.
    SetEntries({a, m_files + "/gone", "", d, "d.txt"});
    RecordingMenu menu;
    m_list.RecentFileListPopulate(menu);
    EXPECT_EQ(menu.Ids(), (std::vector<unsigned>{9050, 9053}));
    EXPECT_EQ(menu.items[1].text, d);
}

TEST_F(LRecentFileListFixture, FileMenuShowsEntriesAfterRecentFiles)
{
    // None of these files is created. "garbled" has no absolute path and gets no entry.
    SetEntries({m_files + "/new.mvsc", "", m_files + "/old.mvsc", "garbled"});
    m_list.RecentFileListInit(&m_window);
    // The entries follow "Recent Files", the most recent nearest to it.
    // Existence is not tested here.
    EXPECT_EQ(FileMenu().Ids(), (std::vector<unsigned>{100, 9049, 9050, 9052}));
    EXPECT_EQ(FileMenu().items[1].text, "Recent Files");
    EXPECT_EQ(FileMenu().items[2].text, "new.mvsc");
    EXPECT_EQ(FileMenu().items[3].text, "old.mvsc");
    EXPECT_EQ(FileMenu().items[3].tooltip, m_files + "/old.mvsc");

    // A rebuild replaces the entries and keeps one "Recent Files".
    m_list.RecentFileListAdd(File("third.mvsc").c_str());
    EXPECT_EQ(FileMenu().Ids(), (std::vector<unsigned>{100, 9049, 9050, 9051, 9053}));
    EXPECT_EQ(FileMenu().items[2].text, "third.mvsc");

    EXPECT_TRUE(FileMenu().items[1].enabled);

    // An empty list keeps "Recent Files", greyed, so that the menu never
    // ends in the separator before it.
    m_list.RecentFileListClear();
    EXPECT_EQ(Entries(), Padded({}));
    EXPECT_EQ(FileMenu().Ids(), (std::vector<unsigned>{100, 9049}));
    EXPECT_FALSE(FileMenu().items[1].enabled);

    // Without a "File" menu the main menu's second menu is used.
    m_window.menus[1].first = "Fichier";
    SetEntries({m_files + "/a"});
    // SetEntries changes only the settings; the menu follows once the list loads them.
    m_list.RecentFileListLoad();
    EXPECT_EQ(FileMenu().Ids(), (std::vector<unsigned>{100, 9049, 9050}));
    EXPECT_TRUE(FileMenu().items[1].enabled);
}

TEST_F(LRecentFileListFixture, OpeningAnEntry)
{
    const std::string a = File("a");
    const std::string b = File("b");
    const std::string gone = m_files + "/gone";
    SetEntries({a, gone, b});

    // Without a window a missing file is left as it is.
    m_list.EvRecentFileOpen(1);
    EXPECT_TRUE(m_list.opened.empty());
    EXPECT_EQ(Entries(), Padded({a, gone, b}));

    m_list.RecentFileListInit(&m_window);
    // Place 2 holds b. Opening it also makes it the most recent, which moves a and the missing
    // file down by one.
    m_list.EvRecentFileOpen(2);
    EXPECT_EQ(m_list.opened, std::vector<std::string>{b});
    EXPECT_EQ(Entries(), Padded({b, a, gone}));

    // A missing file is removed, not opened and not put back.
    m_list.EvRecentFileOpen(2);
    EXPECT_EQ(m_list.opened, std::vector<std::string>{b});
    EXPECT_EQ(Entries(), Padded({b, a}));
    EXPECT_EQ(FileMenu().Ids(), (std::vector<unsigned>{100, 9049, 9050, 9051}));

    // Free places and indices out of range do nothing.
    for (int index : {2, 9, -1, 10})
        m_list.EvRecentFileOpen(index);
    EXPECT_EQ(Entries(), Padded({b, a}));
    EXPECT_EQ(m_list.opened.size(), 1u);
}

TEST_F(LRecentFileListFixture, EntriesKeepBookmarksUnderTheirPlace)
{
    LSandboxBookmarkManager* manager = LSandboxBookmarkManager::Create();
    ASSERT_NE(manager, nullptr);
    const std::string a = File("a");
    const std::string b = File("b");
    const std::string unregistered = File("c");
    ASSERT_TRUE(manager->InstanceAddFilePath(a.c_str(), nullptr, false, false, nullptr));
    ASSERT_TRUE(manager->InstanceAddFilePath(b.c_str(), nullptr, false, false, nullptr));

    // Returns nullopt for an absent key, so that case differs from an empty value. The text is
    // copied by its length before the value is freed.
    auto bookmark = [](const char* key) -> std::optional<std::string> {
        size_t length = 0;
        char* value = PPreferencesCopyValue(nullptr, kPPreferencesCurrentUser, key, &length);
        if (!value)
            return std::nullopt;
        std::string text(value, length);
        PPreferencesFreeValue(value);
        return text;
    };
    m_list.RecentFileListAdd(a.c_str());
    m_list.RecentFileListAdd(b.c_str());
    EXPECT_EQ(bookmark("RecentFileListFile0"), b);
    EXPECT_EQ(bookmark("RecentFileListFile1"), a);

    // The unregistered file takes place 0, so the bookmarks of b and a must move to places 1 and 2
    // together with their entries.
    m_list.RecentFileListAdd(unregistered.c_str());
    EXPECT_EQ(bookmark("RecentFileListFile1"), b);
    EXPECT_EQ(bookmark("RecentFileListFile2"), a);

    // The next run finds the files again.
    LSandboxBookmarkManager::Destroy();
    LSandboxBookmarkManager::Create();
    EXPECT_TRUE(LSandboxBookmarkManager::IsAccessStarted(a.c_str()));
    EXPECT_TRUE(LSandboxBookmarkManager::IsAccessStarted(b.c_str()));
    EXPECT_FALSE(LSandboxBookmarkManager::IsAccessStarted(unregistered.c_str()));
}

} // namespace
