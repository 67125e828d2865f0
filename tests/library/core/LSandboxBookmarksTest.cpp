#include "tests/library/core/LStartupTestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "library/core/LSandboxBookmarks.h"
#include "library/core/LSettings.h"
#include "platform/files/PPreferences.h"
#include "tests/support/RawPreferences.h"
#include "tests/support/ScratchHome.h"

namespace {

namespace fs = std::filesystem;

// HOME and the XDG folders in a scratch folder of the test's own; "files"
// beside the home folder is outside what needs no bookmark.
class LSandboxBookmarksFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_root = m_scratch.Root();
        m_home = m_scratch.Home();
        m_files = m_root + "/files";
        fs::create_directories(m_files);
        m_scratch.UseOwnXdgFolders();
    }
    void TearDown() override
    {
        LSandboxBookmarkManager::Destroy();
        m_scratch.Restore();
    }
    static std::string MakeFile(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
        return path;
    }
    static std::optional<std::string> Raw(const std::string& key) { return testsupport::RawPreference(key); }
    static void SetRaw(const std::string& key, const std::string& value) { testsupport::SetRawPreference(key, value); }
    static std::vector<std::string> Paths(const LList<LSandboxBookmarkItem>& list)
    {
        std::vector<std::string> paths;
        for (LSandboxBookmarkItem* item = list.GetHead(); item; item = item->next)
            paths.emplace_back(item->path);
        return paths;
    }
    static LSandboxBookmarkItem* Item(const LList<LSandboxBookmarkItem>& list, const std::string& path)
    {
        for (LSandboxBookmarkItem* item = list.GetHead(); item; item = item->next)
            if (path == item->path)
                return item;
        return nullptr;
    }
    static std::vector<std::string> Keys()
    {
        std::vector<std::string> keys;
        for (const LStringLongTemplate<char>& key : LSandboxBookmarkManager::pInstance->GetKeys())
            keys.emplace_back(key.GetString());
        return keys;
    }
    static void Restart()
    {
        LSandboxBookmarkManager::Destroy();
        ASSERT_NE(LSandboxBookmarkManager::Create(), nullptr);
    }

    testsupport::ScratchHome m_scratch{"LSandboxBookmarksTest."};
    std::string m_root;
    std::string m_home;
    std::string m_files;
};

using S = std::vector<std::string>;

TEST_F(LSandboxBookmarksFixture, RegistersEachPathOnceByKind)
{
    LSandboxBookmarkManager* manager = LSandboxBookmarkManager::Create();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(LSandboxBookmarkManager::Create(), manager);

    const std::string file = MakeFile(m_files + "/Score.txt");
    const std::string other = MakeFile(m_files + "/score.txt");
    const std::string missing = m_files + "/new.txt";
    const std::string folder = m_files + "/folder";
    fs::create_directories(folder);

    EXPECT_TRUE(manager->InstanceAddFilePath(file.c_str(), nullptr, false, false, nullptr));
    EXPECT_TRUE(manager->InstanceAddFilePath(file.c_str(), nullptr, false, false, nullptr));
    // Letter case tells two files apart here.
    EXPECT_TRUE(manager->InstanceAddFilePath(other.c_str(), nullptr, false, false, nullptr));
    // A file still to be written (a save panel's choice) counts as a file.
    EXPECT_TRUE(manager->InstanceAddFilePath(missing.c_str(), nullptr, false, false, nullptr));
    PRef<PURL> url = PURLCreateWithFileSystemPath(folder.c_str());
    EXPECT_TRUE(manager->InstanceAddFilePath(folder.c_str(), url.Get(), false, false, nullptr));
    EXPECT_TRUE(manager->InstanceAddFilePath((folder + "/").c_str(), nullptr, false, false, nullptr));

    EXPECT_EQ(Paths(manager->GetFiles()), (S{missing, other, file}));
    EXPECT_EQ(Paths(manager->GetFolders()), S{folder});
    EXPECT_EQ(Item(manager->GetFolders(), folder)->url.Get(), url.Get());
    for (const std::string& path : {file, other, folder})
        EXPECT_TRUE(LSandboxBookmarkManager::IsAccessStarted(path.c_str())) << path;
    // Registering stores nothing unless asked to.
    EXPECT_FALSE(Raw(kLSandboxBookmarkKeysKey));

    const std::string tooLong = "/" + std::string(300, 'a');
    for (const char* bad : {static_cast<const char*>(nullptr), "", "files/relative.txt", tooLong.c_str()})
        EXPECT_FALSE(manager->InstanceAddFilePath(bad, nullptr, false, false, nullptr));
    EXPECT_EQ(manager->GetFiles().GetCount(), 3u);
}

TEST_F(LSandboxBookmarksFixture, PathsInHomeNeedNoItemUnlessTheyLeadOut)
{
    LSandboxBookmarkManager* manager = LSandboxBookmarkManager::Create();
    const std::string inside = MakeFile(m_home + "/Documents/a.txt");
    fs::create_symlink(m_files, m_home + "/outside");
    const std::string throughLink = MakeFile(m_home + "/outside/b.txt");

    EXPECT_TRUE(LSandboxBookmarkManager::IsAccessAllowedByEntitlement(inside.c_str(), false));
    EXPECT_TRUE(manager->InstanceAddFilePath(inside.c_str(), nullptr, true, false, "Inside"));
    EXPECT_TRUE(manager->GetFiles().IsEmpty());
    EXPECT_FALSE(LSandboxBookmarkManager::AddFilePathToSettings(inside.c_str(), false, "Inside"));
    EXPECT_FALSE(Raw("Inside"));

    EXPECT_FALSE(LSandboxBookmarkManager::IsAccessAllowedByEntitlement(throughLink.c_str(), false));
    EXPECT_TRUE(manager->InstanceAddFilePath(throughLink.c_str(), nullptr, false, false, nullptr));
    EXPECT_EQ(Paths(manager->GetFiles()), S{throughLink});
}

// A folder covers itself and what lies below it, by whole components.
TEST_F(LSandboxBookmarksFixture, AccessCoversWholePathComponents)
{
    LSandboxBookmarkManager* manager = LSandboxBookmarkManager::Create();
    fs::create_directories(m_files + "/al/sub");
    fs::create_directories(m_files + "/alice");
    MakeFile(m_files + "/al/x.txt");
    MakeFile(m_files + "/alice/x.txt");
    MakeFile(m_files + "/alx");
    const std::string file = MakeFile(m_files + "/one.txt");
    MakeFile(m_files + "/one.txt.bak");
    ASSERT_TRUE(manager->InstanceAddFilePath((m_files + "/al").c_str(), nullptr, false, false, nullptr));
    ASSERT_TRUE(manager->InstanceAddFilePath(file.c_str(), nullptr, false, false, nullptr));

    const std::vector<std::pair<std::string, bool>> cases = {
        {"/al", true},           {"/al/", true},          {"/al/x.txt", true},
        {"/al/sub", true},       {"/al/sub/later.txt", true}, {"/alice", false},
        {"/alice/x.txt", false}, {"/alx", false},         {"/a", false},
        {"/one.txt", true},      {"/one.txt.bak", false}, {"", false},
    };
    for (const auto& [rest, expected] : cases) {
        const std::string path = rest.empty() ? m_files : m_files + rest;
        EXPECT_EQ(LSandboxBookmarkManager::IsAccessStarted(path.c_str()), expected) << path;
    }
    EXPECT_FALSE(LSandboxBookmarkManager::IsAccessStarted(nullptr));

    // Stopped access is not running, and starts again once.
    LSandboxBookmarkItem* folder = manager->GetFolders().GetHead();
    ASSERT_TRUE(folder->StopAccessingSecurityScopedResource());
    EXPECT_FALSE(LSandboxBookmarkManager::IsAccessStarted((m_files + "/al/x.txt").c_str()));
    EXPECT_TRUE(LSandboxBookmarkManager::StartAccessingSecurityScopedResource((m_files + "/al").c_str()));
    EXPECT_FALSE(LSandboxBookmarkManager::StartAccessingSecurityScopedResource((m_files + "/al").c_str()));
    EXPECT_FALSE(LSandboxBookmarkManager::StartAccessingSecurityScopedResource((m_files + "/alice").c_str()));
    EXPECT_TRUE(LSandboxBookmarkManager::IsAccessStarted((m_files + "/al/x.txt").c_str()));

    // The root folder covers every absolute path.
    ASSERT_TRUE(manager->InstanceAddFilePath("/", nullptr, false, false, nullptr));
    EXPECT_TRUE(LSandboxBookmarkManager::IsAccessStarted((m_files + "/alice/x.txt").c_str()));
}

TEST_F(LSandboxBookmarksFixture, StoredBookmarksComeBackInTheNextRun)
{
    LSandboxBookmarkManager* manager = LSandboxBookmarkManager::Create();
    const std::string file = MakeFile(m_files + "/a.txt");
    const std::string folder = m_files + "/folder";
    fs::create_directories(folder);
    ASSERT_TRUE(manager->InstanceAddFilePath(file.c_str(), nullptr, true, false, "KFile"));
    ASSERT_TRUE(manager->InstanceAddFilePath(folder.c_str(), nullptr, true, false, "KFolder"));
    EXPECT_TRUE(LSandboxBookmarkManager::AddFilePathToSettings(file.c_str(), false, "KSecond"));
    EXPECT_EQ(Raw(kLSandboxBookmarkKeysKey), "KFile\nKFolder\nKSecond");
    EXPECT_EQ(Raw("KFile"), file);
    EXPECT_EQ(Raw("KSecond"), file);
    EXPECT_EQ(Raw("KFolder"), folder);

    Restart();
    manager = LSandboxBookmarkManager::pInstance;
    EXPECT_EQ(Keys(), (S{"KFile", "KFolder", "KSecond"}));
    // Two keys of one file give one item.
    ASSERT_EQ(Paths(manager->GetFiles()), S{file});
    ASSERT_EQ(Paths(manager->GetFolders()), S{folder});
    LSandboxBookmarkItem* item = manager->GetFiles().GetHead();
    EXPECT_TRUE(item->HasKey("KFile"));
    EXPECT_TRUE(item->HasKey("KSecond"));
    EXPECT_TRUE(item->IsAccessing());
    EXPECT_TRUE(LSandboxBookmarkManager::IsAccessStarted((folder + "/later.txt").c_str()));

    // A file gone since is forgotten at the next start, the others stay.
    fs::remove(file);
    Restart();
    EXPECT_EQ(Keys(), S{"KFolder"});
    EXPECT_EQ(Raw(kLSandboxBookmarkKeysKey), "KFolder");
    EXPECT_FALSE(Raw("KFile"));
    EXPECT_FALSE(Raw("KSecond"));
    EXPECT_EQ(Raw("KFolder"), folder);
}

TEST_F(LSandboxBookmarksFixture, AddFilePathToSettingsNeedsRegisteredPathAndValidKey)
{
    LSandboxBookmarkManager* manager = LSandboxBookmarkManager::Create();
    const std::string a = MakeFile(m_files + "/a.txt");
    const std::string b = MakeFile(m_files + "/b.txt");

    EXPECT_FALSE(LSandboxBookmarkManager::AddFilePathToSettings(a.c_str(), false, "Key"));
    EXPECT_FALSE(Raw("Key"));
    EXPECT_FALSE(Raw(kLSandboxBookmarkKeysKey));

    ASSERT_TRUE(manager->InstanceAddFilePath(a.c_str(), nullptr, false, false, nullptr));
    ASSERT_TRUE(manager->InstanceAddFilePath(b.c_str(), nullptr, false, false, nullptr));
    // Keys that are no flat bookmark key would reach settings values.
    const std::string longKey(260, 'k');
    for (const char* key : {static_cast<const char*>(nullptr), "", "RecentFileList/File0",
                            kLSandboxBookmarkKeysKey, "two\nlines", longKey.c_str()}) {
        EXPECT_FALSE(LSandboxBookmarkManager::AddFilePathToSettings(a.c_str(), false, key));
        if (key && *key) {
            EXPECT_FALSE(Raw(key)) << key;
        }
    }
    EXPECT_FALSE(Raw(kLSandboxBookmarkKeysKey));

    // A key handed to another file belongs to that file alone: rewriting
    // the bookmarks keeps the new one.
    ASSERT_TRUE(LSandboxBookmarkManager::AddFilePathToSettings(a.c_str(), false, "Key"));
    ASSERT_TRUE(LSandboxBookmarkManager::AddFilePathToSettings(b.c_str(), false, "Key"));
    manager->InstanceSaveBookmarksToFile(true);
    EXPECT_EQ(Raw("Key"), b);
    EXPECT_FALSE(Item(manager->GetFiles(), a)->HasKey("Key"));
    EXPECT_EQ(Keys(), S{"Key"});
}

TEST_F(LSandboxBookmarksFixture, DamagedStoreIsForgottenWithoutTouchingSettings)
{
    const std::string good = MakeFile(m_files + "/good.txt");
    SetRaw(kLSandboxBookmarkKeysKey, std::string("Empty\nGone\nRelative\nZero\nLong\nRecentFileList/File0\n") +
                                         kLSandboxBookmarkKeysKey + "\n\nGood\nGood\nBad\x01Key\n" +
                                         std::string("Mid\0dle", 7));
    SetRaw("Empty", "");
    SetRaw("Gone", m_files + "/gone.txt");
    SetRaw("Relative", "files/good.txt");
    SetRaw("Zero", good + std::string(1, '\0') + "x");
    SetRaw("Long", "/" + std::string(300, 'a'));
    SetRaw("Good", good);
    SetRaw("Bad\x01Key", good);
    LUserSettingSetString("RecentFileList", "File0", good.c_str());

    ASSERT_NE(LSandboxBookmarkManager::Create(), nullptr);
    EXPECT_EQ(Keys(), S{"Good"});
    EXPECT_EQ(Raw(kLSandboxBookmarkKeysKey), "Good");
    for (const char* key : {"Empty", "Gone", "Relative", "Zero", "Long"})
        EXPECT_FALSE(Raw(key)) << key;
    EXPECT_EQ(Paths(LSandboxBookmarkManager::pInstance->GetFiles()), S{good});
    EXPECT_EQ(Raw("RecentFileList/File0"), good);
    EXPECT_EQ(Raw("Bad\x01Key"), good);
}

TEST_F(LSandboxBookmarksFixture, KeyListIsBounded)
{
    std::string keys;
    for (int i = 0; i < 5000; ++i)
        keys += "K" + std::to_string(i) + "\n";
    SetRaw(kLSandboxBookmarkKeysKey, keys);
    const std::string file = MakeFile(m_files + "/a.txt");
    SetRaw("K3", file);

    LSandboxBookmarkManager* manager = LSandboxBookmarkManager::Create();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Keys(), S{"K3"});
    EXPECT_EQ(Raw(kLSandboxBookmarkKeysKey), "K3");

    // A full key list takes no more keys, and then nothing is stored.
    ASSERT_TRUE(manager->InstanceAddFilePath(file.c_str(), nullptr, false, false, nullptr));
    for (uint64_t i = 1; i < kLSandboxBookmarkKeyLimit; ++i)
        ASSERT_TRUE(manager->InstanceAddKey(("L" + std::to_string(i)).c_str()));
    EXPECT_FALSE(LSandboxBookmarkManager::AddFilePathToSettings(file.c_str(), false, "Extra"));
    EXPECT_FALSE(Raw("Extra"));
    EXPECT_TRUE(LSandboxBookmarkManager::AddFilePathToSettings(file.c_str(), false, "K3"));
}

} // namespace

// The stored key list: valid keys once each, in order, bounded.
TEST(LSandboxBookmarkKeyList, KeepsValidKeysOnceInOrder)
{
    const std::string text = std::string("b\n\na/x\nSECURITY_BOOKMARK_KEYS\nb\n\x01z\na\0c\n", 39) + "c";
    LVector<LStringLongTemplate<char>> keys;
    LSandboxBookmarkParseKeyList(text.data(), text.size(), keys);
    ASSERT_EQ(keys.GetCount(), 2u);
    EXPECT_STREQ(keys[0].GetString(), "b");
    EXPECT_STREQ(keys[1].GetString(), "c");

    std::string many;
    for (int i = 0; i < 1100; ++i)
        many += "k" + std::to_string(i) + "\n";
    LSandboxBookmarkParseKeyList(many.data(), many.size(), keys);
    EXPECT_EQ(keys.GetCount(), kLSandboxBookmarkKeyLimit);
    LSandboxBookmarkParseKeyList(nullptr, 5, keys);
    EXPECT_EQ(keys.GetCount(), 0u);
}
