#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "library/core/LSettings.h"
#include "library/core/LXML.h"
#include "platform/files/PPreferences.h"
#include "tests/support/RawPreferences.h"
#include "tests/support/ScratchHome.h"

namespace {

namespace fs = std::filesystem;

// HOME and the XDG folders in a scratch folder of the test's own.
class LSettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_root = m_scratch.Root();
        m_scratch.UseOwnXdgFolders();
    }
    void TearDown() override { m_scratch.Restore(); }

    // The store as the platform holds it, by full key.
    static std::optional<std::string> Raw(const std::string& key) { return testsupport::RawPreference(key); }
    static void SetRaw(const std::string& key, const std::string& value) { testsupport::SetRawPreference(key, value); }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string SharedPath() const { return m_root + "/data/Duveziz/Shared/SharedSettings.xml"; }

    testsupport::ScratchHome m_scratch{"LSettingsTest."};
    std::string m_root;
};

using LSettings = LSettingsFixture;
using LSharedSettings = LSettingsFixture;

TEST_F(LSettings, KeysJoinSectionAndName)
{
    struct Case {
        const char* section;
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {"Settings", "FirstRun", "Settings/FirstRun"},
        {"A/", "x", "A/x"},
        {"A/B/", "y", "A/B/y"},
        {"RecentFileList", "File0", "RecentFileList/File0"},
    };
    for (const Case& c : cases) {
        LUserSettingSetString(c.section, c.name, c.key);
        EXPECT_EQ(Raw(c.key), c.key);
        EXPECT_TRUE(LUserSettingTestExists(c.section, c.name)) << c.key;
        EXPECT_TRUE(LUserSettingTestKeyFullPathExists(c.key));
        char buffer[260];
        EXPECT_TRUE(_LUserSettingGetString(c.section, c.name, "fallback", buffer));
        EXPECT_STREQ(buffer, c.key);
    }
    EXPECT_FALSE(LUserSettingTestExists("Settings", "Missing"));
}

// A key is never cut: two names that differ only past the limit would
// otherwise share one value.
TEST_F(LSettings, OverlongKeysStoreNothing)
{
    const std::string section(400, 's');
    const std::string first = std::string(119, 'n') + "1";
    const std::string second = std::string(119, 'n') + "2";
    LStringLongTemplate<char> key;
    EXPECT_TRUE(LSettingMakeKey(key, section.c_str(), std::string(118, 'n').c_str()));
    EXPECT_EQ(key.GetLength(), 519u);
    EXPECT_FALSE(LSettingMakeKey(key, section.c_str(), first.c_str()));
    EXPECT_TRUE(key.IsEmpty());

    LUserSettingSetString(section.c_str(), first.c_str(), "one");
    LStringLongTemplate<char> value;
    EXPECT_FALSE(_LUserSettingGetString(section.c_str(), second.c_str(), "fallback", value));
    EXPECT_STREQ(value.GetString(), "fallback");
    EXPECT_FALSE(LUserSettingTestExists(section.c_str(), first.c_str()));
}

TEST_F(LSettings, BufferFormsCutAtCharacterBoundariesAndSayWhen)
{
    // 258 ASCII bytes and a two-byte character that does not fit.
    const std::string longText = std::string(258, 'a') + "\xC3\xA9" + std::string(500, 'b');
    LUserSettingSetString("Tokens", "Access", longText.c_str());

    LStringLongTemplate<char> whole;
    EXPECT_TRUE(_LUserSettingGetString("Tokens", "Access", "", whole));
    EXPECT_EQ(std::string(whole.GetString()), longText);

    char buffer[260];
    bool cut = false;
    EXPECT_TRUE(_LUserSettingGetString("Tokens", "Access", "", buffer, &cut));
    EXPECT_TRUE(cut);
    EXPECT_EQ(std::string(buffer), std::string(258, 'a'));

    LUserSettingSetString("Tokens", "Short", "abc");
    EXPECT_TRUE(_LUserSettingGetString("Tokens", "Short", "", buffer, &cut));
    EXPECT_FALSE(cut);
    EXPECT_STREQ(buffer, "abc");

    // The fallback is cut the same way.
    EXPECT_FALSE(_LUserSettingGetString("Tokens", "Missing", longText.c_str(), buffer, &cut));
    EXPECT_TRUE(cut);
    EXPECT_EQ(std::string(buffer), std::string(258, 'a'));
    EXPECT_FALSE(_LUserSettingGetString("Tokens", "Missing", nullptr, buffer));
    EXPECT_STREQ(buffer, "");

    // An empty stored text is a value, not a missing one.
    LUserSettingSetString("Tokens", "Empty", "");
    EXPECT_TRUE(_LUserSettingGetString("Tokens", "Empty", "fallback", buffer));
    EXPECT_STREQ(buffer, "");
}

TEST_F(LSettings, NumbersAreDecimalText)
{
    struct Case {
        const char* stored;
        int asInt;
        long asLong;
    };
    const Case cases[] = {
        {"12abc", 12, 12},
        {"", -99, -99},
        {"4294967297", 1, 4294967297L},
        {"  -7", -7, -7},
        {"+15", 15, 15},
        {"x12", 0, 0},
        {"9000000000", static_cast<int32_t>(static_cast<uint32_t>(9000000000L)), 9000000000L},
    };
    for (const Case& c : cases) {
        LUserSettingSetString("Numbers", "n", c.stored);
        EXPECT_EQ(LUserSettingGet<int>("Numbers", "n", -99), c.asInt) << c.stored;
        EXPECT_EQ(LUserSettingGet<long>("Numbers", "n", -99), c.asLong) << c.stored;
    }
    EXPECT_EQ(LUserSettingGet<int>("Numbers", "missing", 42), 42);
    EXPECT_EQ(LUserSettingGet<double>("Numbers", "missing", 0.5), 0.5);
    LUserSettingSetString("Numbers", "d", " 2.25mm");
    EXPECT_EQ(LUserSettingGet<double>("Numbers", "d", 0.0), 2.25);

    LSettingSetInt("Numbers", "i", -5);
    EXPECT_EQ(Raw("Numbers/i"), "-5");
    EXPECT_EQ(LUserSettingGet<int>("Numbers", "i", 0), -5);
}

TEST_F(LSettings, DeletingItemsAndSections)
{
    LUserSettingSetString("Email", "SMTPPassword", "plain");
    LUserSettingSetPassword("Email", "SMTPPassword", "secret");
    LUserSettingSetString("Email", "Server", "mail");
    ASSERT_TRUE(Raw("Email/__SMTPPassword"));
    LUserSettingDeleteItem("Email", "SMTPPassword");
    EXPECT_EQ(Raw("Email/SMTPPassword"), std::nullopt);
    EXPECT_EQ(Raw("Email/__SMTPPassword"), std::nullopt);
    EXPECT_EQ(Raw("Email/Server"), "mail");

    for (const char* key : {"google/AccessToken", "Google/", "GOOGLE/Refresh", "GoogleDrive/x",
                            "Other/Google/x", "A/B/x", "a/b/y", "A/x", "A/B"})
        SetRaw(key, "v");
    LUserSettingDeleteSection("Google");
    EXPECT_EQ(Raw("google/AccessToken"), std::nullopt);
    EXPECT_EQ(Raw("Google/"), std::nullopt);
    EXPECT_EQ(Raw("GOOGLE/Refresh"), std::nullopt);
    EXPECT_EQ(Raw("GoogleDrive/x"), "v");
    EXPECT_EQ(Raw("Other/Google/x"), "v");

    // A section path ending with '/' is the prefix itself.
    _LSettingDeleteSection(kLSettingCurrentUser, "A/B/");
    EXPECT_EQ(Raw("A/B/x"), std::nullopt);
    EXPECT_EQ(Raw("a/b/y"), std::nullopt);
    EXPECT_EQ(Raw("A/x"), "v");
    EXPECT_EQ(Raw("A/B"), "v");
    EXPECT_EQ(Raw("Email/Server"), "mail");
}

TEST_F(LSettings, PrimaryKeysAndParentMarkers)
{
    const std::pair<const char*, const char*> primary[] = {
        {"A/B/", "B"}, {"A/B", "B"}, {"A", "A"}, {"A//", ""}, {"/", ""}, {"", ""}, {"/Top/", "Top"}};
    for (const auto& [path, key] : primary) {
        char out[260];
        _LSettingMakePrimaryKeyFromPath(out, path);
        EXPECT_STREQ(out, key) << path;
    }

    const LSharedSettingsRecord record(kLSettingCurrentUser, "A/B/");
    EXPECT_STREQ(record.primaryKey, "B");
    EXPECT_STREQ(record.sectionPath, "A/B/");
    record.SetString("name", "text");
    EXPECT_EQ(Raw("A/"), "A");
    EXPECT_EQ(Raw("A/B/"), "B");
    EXPECT_EQ(Raw("A/B/name"), "text");
    char buffer[260];
    EXPECT_TRUE(record.GetString("name", buffer));
    EXPECT_STREQ(buffer, "text");
    EXPECT_FALSE(record.GetString("missing", buffer));
    EXPECT_STREQ(buffer, "");

    // A marker already there stays; runs of '/' count as one level.
    SetRaw("X//", "kept");
    EXPECT_TRUE(_LSettingMakeParentKeyPath(kLSettingCurrentUser, "//X//Y/Z"));
    EXPECT_EQ(Raw("X//"), "kept");
    EXPECT_EQ(Raw("X//Y/"), "Y");
    EXPECT_EQ(Raw("X//Y/Z"), std::nullopt);

    const LSharedSettingsRecord noSlash(kLSettingCurrentUser, "P/Q");
    EXPECT_STREQ(noSlash.sectionPath, "P/Q/");
    EXPECT_STREQ(noSlash.primaryKey, "Q");
    const LSharedSettingsRecord tooLong(kLSettingCurrentUser, std::string(300, 'p').c_str());
    tooLong.SetString("name", "text");
    EXPECT_FALSE(tooLong.GetString("name", buffer));
}

// Stored secrets depend on the phrase, the zero filling, the byte order of
// the blocks and the Base64 form: these texts were made by an independent
// implementation of the cipher.
TEST_F(LSettings, SecretsKeepTheirStoredForm)
{
    const std::pair<std::string, std::string> known[] = {
        {"secret", "kDubXGgCYCc="},
        {"12345678", "WAMIMNDo5ONqhsLyRq1Zhg=="},
        {std::string(60, 'x'),
         "EgUu3Q8H/3wSBS7dDwf/fBIFLt0PB/98EgUu3Q8H/3wSBS7dDwf/fBIFLt0PB/98EgUu3Q8H/3y8\r\nBBYLivrBlg=="},
    };
    for (const auto& [text, stored] : known) {
        LStringLongTemplate<char> out;
        LSettingEncrypt(out, text.c_str());
        EXPECT_EQ(std::string(out.GetString()), stored) << text;
    }

    // n bytes take (n + 8) rounded down to 8: at least one zero byte.
    const std::pair<size_t, size_t> sizes[] = {{1, 12}, {7, 12}, {8, 24}, {15, 24}, {16, 32}, {57, 88}};
    for (const auto& [n, characters] : sizes) {
        const std::string text(n, 'k');
        LStringLongTemplate<char> out;
        LSettingEncrypt(out, text.c_str());
        std::string base64(out.GetString());
        base64.erase(std::remove(base64.begin(), base64.end(), '\r'), base64.end());
        base64.erase(std::remove(base64.begin(), base64.end(), '\n'), base64.end());
        EXPECT_EQ(base64.size(), characters) << n;
        LSettingDecrypt(out);
        EXPECT_EQ(std::string(out.GetString()), text) << n;
    }

    LStringLongTemplate<char> empty;
    LSettingEncrypt(empty, "");
    EXPECT_TRUE(empty.IsEmpty());
    LSettingEncrypt(empty, nullptr);
    EXPECT_TRUE(empty.IsEmpty());
    LSettingDecrypt(empty);
    EXPECT_TRUE(empty.IsEmpty());

    char buffer[260] = "kDubXGgCYCc=";
    LSettingDecrypt(buffer);
    EXPECT_STREQ(buffer, "secret");
}

TEST_F(LSettings, PasswordsRoundTripWhateverTheirLength)
{
    char buffer[260];
    bool cut = true;
    EXPECT_FALSE(LUserSettingGetPassword("Cloud", "Token", "", buffer, &cut));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(cut);

    // 200 bytes: the stored text is longer than a buffer, the secret is not.
    const std::string token(200, 't');
    LUserSettingSetPassword("Cloud", "Token", token.c_str());
    ASSERT_TRUE(Raw("Cloud/__Token"));
    EXPECT_GT(Raw("Cloud/__Token")->size(), 259u);
    EXPECT_TRUE(LUserSettingGetPassword("Cloud", "Token", "", buffer, &cut));
    EXPECT_EQ(std::string(buffer), token);
    EXPECT_FALSE(cut);

    const std::string longToken = std::string(1500, 'L') + "end";
    LUserSettingSetPassword("Cloud", "Long", LStringLongTemplate<char>(longToken.c_str()));
    LStringLongTemplate<char> secret;
    EXPECT_TRUE(LUserSettingGetPassword("Cloud", "Long", "", secret));
    EXPECT_EQ(std::string(secret.GetString()), longToken);
    EXPECT_TRUE(LUserSettingGetPassword("Cloud", "Long", "", buffer, &cut));
    EXPECT_TRUE(cut);
    EXPECT_EQ(std::string(buffer), std::string(259, 'L'));
}

TEST_F(LSettings, PassPhraseIsASettingWithTheOldDefault)
{
    LStringLongTemplate<char> phrase;
    LSettingGetPassPhrase(phrase);
    EXPECT_STREQ(phrase.GetString(), "vaultphrasekey482");

    // A secret stored before any phrase was set reads back as it always did.
    SetRaw("Email/__SMTPPassword", "kDubXGgCYCc=");
    LStringLongTemplate<char> secret;
    EXPECT_TRUE(LUserSettingGetPassword("Email", "SMTPPassword", "", secret));
    EXPECT_STREQ(secret.GetString(), "secret");

    LUserSettingSetString(kLSettingPassPhraseSection, kLSettingPassPhraseName, "another phrase");
    LUserSettingGetPassword("Email", "SMTPPassword", "", secret);
    EXPECT_STRNE(secret.GetString(), "secret");
    LUserSettingSetPassword("Email", "New", "fresh");
    EXPECT_NE(Raw("Email/__New"), "kDubXGgCYCc=");
    LUserSettingGetPassword("Email", "New", "", secret);
    EXPECT_STREQ(secret.GetString(), "fresh");

    // An empty phrase would key nothing: the default stands in.
    LUserSettingSetString(kLSettingPassPhraseSection, kLSettingPassPhraseName, "");
    LUserSettingGetPassword("Email", "SMTPPassword", "", secret);
    EXPECT_STREQ(secret.GetString(), "secret");
}

TEST_F(LSettings, HostileStoredSecretsDecipherSafely)
{
    const std::string cases[] = {
        "!!!!", "A", "AAAA", "====", std::string(259, 'A'), std::string(5000, '/'), "kDubXGgC\r\n!YCc=",
    };
    for (const std::string& stored : cases) {
        SetRaw("H/__x", stored);
        LStringLongTemplate<char> secret;
        LUserSettingGetPassword("H", "x", "", secret);
        char buffer[260];
        bool cut = false;
        LUserSettingGetPassword("H", "x", "", buffer, &cut);
        EXPECT_LE(std::strlen(buffer), 259u);
        EXPECT_EQ(std::string(secret.GetString()).compare(0, std::strlen(buffer), buffer), 0) << stored;
        if (stored.size() <= 259) {
            std::memcpy(buffer, stored.c_str(), stored.size() + 1);
            LSettingDecrypt(buffer);
            EXPECT_LE(std::strlen(buffer), 259u);
        }
    }
    // Characters outside the alphabet are skipped.
    SetRaw("H/__x", "kDub\r\nXGg*CYCc=");
    LStringLongTemplate<char> secret;
    LUserSettingGetPassword("H", "x", "", secret);
    EXPECT_STREQ(secret.GetString(), "secret");
}

TEST_F(LSharedSettings, WritesOneElementPerNameInTheSaversForm)
{
    EXPECT_TRUE(LSharedSettingSetString("Library", "Folder", "first"));
    EXPECT_TRUE(LSharedSettingSetString("Library", "Folder", "second"));
    EXPECT_TRUE(LSharedSettingSetString("Library", "Quote", "a<b & \"c\" > 'd'"));
    EXPECT_TRUE(LSharedSettingSetString("Other", "x", ""));
    EXPECT_EQ(Read(SharedPath()),
              "<Library>\n"
              "\t<Folder value=\"second\"/>\n"
              "\t<Quote value=\"a&lt;b &amp; &quot;c&quot; &gt; 'd'\"/>\n"
              "</Library>\n"
              "<Other>\n"
              "\t<x value=\"\"/>\n"
              "</Other>\n");
    struct stat info;
    ASSERT_EQ(stat(SharedPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (const auto& entry : fs::directory_iterator(fs::path(SharedPath()).parent_path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "SharedSettings.xml" || name == "SharedSettings.xml.lock") << name;
    }

    char buffer[260];
    EXPECT_TRUE(_LSharedSettingGetString("Library", "Quote", "fb", buffer));
    EXPECT_STREQ(buffer, "a<b & \"c\" > 'd'");
    EXPECT_TRUE(_LSharedSettingGetString("Other", "x", "fb", buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(_LSharedSettingGetString("Library", "Missing", "fb", buffer));
    EXPECT_STREQ(buffer, "fb");
    EXPECT_FALSE(_LSharedSettingGetString("Missing", "Folder", "fb", buffer));
    EXPECT_STREQ(buffer, "fb");

    const std::string longValue(1000, 'z');
    EXPECT_TRUE(LSharedSettingSetString("Library", "Long", longValue.c_str()));
    LStringLongTemplate<char> whole;
    EXPECT_TRUE(_LSharedSettingGetString("Library", "Long", "", whole));
    EXPECT_EQ(std::string(whole.GetString()), longValue);
    bool cut = false;
    EXPECT_TRUE(_LSharedSettingGetString("Library", "Long", "", buffer, &cut));
    EXPECT_TRUE(cut);
    EXPECT_EQ(std::string(buffer), std::string(259, 'z'));

    LXMLDocument document;
    EXPECT_TRUE(LSharedSettingsLoad(document));
    EXPECT_NE(document.GetElement("Library"), nullptr);
}

TEST_F(LSharedSettings, MissingDamagedAndForeignFiles)
{
    char buffer[260];
    LXMLDocument document;
    EXPECT_TRUE(LSharedSettingsLoad(document));
    EXPECT_TRUE(document.children.IsEmpty());
    EXPECT_FALSE(_LSharedSettingGetString("S", "n", "fb", buffer));
    EXPECT_STREQ(buffer, "fb");
    EXPECT_TRUE(fs::is_directory(fs::path(SharedPath()).parent_path()));

    // Names that would not read back as written are refused.
    for (const char* name : {"", "a b", "1x", "<x>", "a/b", "!--", "?pi"}) {
        EXPECT_FALSE(LSharedSettingSetString(name, "n", "v")) << name;
        EXPECT_FALSE(LSharedSettingSetString("S", name, "v")) << name;
        EXPECT_FALSE(_LSharedSettingGetString(name, "n", "fb", buffer));
    }
    EXPECT_FALSE(fs::exists(SharedPath()));

    // A cut document keeps what was read before the cut.
    std::ofstream(SharedPath()) << "<S>\n\t<n value=\"1\"/>\n\t<m value=\"2";
    EXPECT_TRUE(_LSharedSettingGetString("S", "n", "fb", buffer));
    EXPECT_STREQ(buffer, "1");
    EXPECT_TRUE(LSharedSettingSetString("S", "k", "3"));
    EXPECT_TRUE(_LSharedSettingGetString("S", "n", "fb", buffer));
    EXPECT_TRUE(_LSharedSettingGetString("S", "k", "fb", buffer));
    EXPECT_STREQ(buffer, "3");

    for (const std::string& bytes : {std::string("\x00\xff<<<&#;", 9), std::string(100000, '<'),
                                     std::string(3000, '<') + "S>"}) {
        std::ofstream(SharedPath(), std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_FALSE(_LSharedSettingGetString("S", "n", "fb", buffer));
        EXPECT_TRUE(LSharedSettingsLoad(document));
    }

    // What cannot be read is not replaced.
    fs::remove(SharedPath());
    fs::create_directories(SharedPath());
    EXPECT_FALSE(LSharedSettingsLoad(document));
    EXPECT_FALSE(LSharedSettingSetString("S", "n", "v"));
    EXPECT_TRUE(fs::is_directory(SharedPath()));
}

TEST_F(LSharedSettings, FailedSaveKeepsThePreviousFile)
{
    ASSERT_TRUE(LSharedSettingSetString("S", "keep", "old"));
    const std::string before = Read(SharedPath());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {static_cast<rlim_t>(before.size()), static_cast<rlim_t>(before.size())};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(LSharedSettingSetString("S", "big", std::string(1000, 'b').c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(SharedPath()), before);
}

// Each writer reads back what it wrote; a lost update shows as a missing
// name at the end.
TEST_F(LSharedSettings, TwoProcessesLoseNoUpdate)
{
    constexpr int kWriters = 2;
    constexpr int kUpdates = 30;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < kUpdates; ++i) {
                const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
                const std::string value = std::to_string(w * 1000 + i);
                if (!LSharedSettingSetString("Stress", name.c_str(), value.c_str()))
                    ++failures;
                char buffer[260];
                if (!_LSharedSettingGetString("Stress", name.c_str(), "", buffer) || value != buffer)
                    ++failures;
            }
            _exit(failures ? 1 : 0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    LXMLDocument document;
    ASSERT_TRUE(LSharedSettingsLoad(document));
    const LXMLElement* section = document.GetElement("Stress");
    ASSERT_NE(section, nullptr);
    int count = 0;
    for (const LXMLElement* e = section->children.GetHead(); e; e = e->next)
        count += e->name ? 1 : 0;
    EXPECT_EQ(count, kWriters * kUpdates);
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kUpdates; ++i) {
            char buffer[260];
            const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            EXPECT_TRUE(_LSharedSettingGetString("Stress", name.c_str(), "", buffer)) << name;
            EXPECT_EQ(std::string(buffer), std::to_string(w * 1000 + i));
        }
}

} // namespace

// Damaged documents whose tree, written again, would stop reading before
// the change (found by fuzzing): the change must still read back, and the
// readable values before the damage stay.
TEST_F(LSharedSettings, AChangeToADamagedDocumentReadsBack)
{
    const std::string damaged[] = {
        // An element named by a quote mark.
        std::string("\x01\xff\xef<\"\n", 6),
        // An attribute value that runs on over the following elements.
        "<Editor>\n\t<Theme value=\"dark/>\n\t<Zo\n</Editor>\n<Network>\n\t<Proxy value=\"a&amp;b "
        "&quot;c&quot;\"/>\n</N</Network>\n",
        "<S>\n\t<n value=\"1\"/>\n</S>\n<\"x\"/>\n",
    };
    for (const std::string& bytes : damaged) {
        std::ofstream(SharedPath(), std::ios::binary | std::ios::trunc) << bytes;
        ASSERT_TRUE(LSharedSettingSetString("Fuzz", "Value", "changed")) << bytes;
        char buffer[260];
        EXPECT_TRUE(_LSharedSettingGetString("Fuzz", "Value", "fb", buffer)) << bytes;
        EXPECT_STREQ(buffer, "changed");
    }
    EXPECT_TRUE(_LSharedSettingGetString("S", "n", "fb", nullptr));
}

// The file and memory forms of the reader see the same document, byte-order
// marks included.
TEST_F(LSharedSettings, ReadsFromAGivenFileAndFromMemoryAlike)
{
    const std::string text = "<A>\n\t<b value=\"\xC3\xA9\"/>\n</A>\n";
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("<A><b value=\"x\"/></A>")) {
        utf16 += c;
        utf16 += '\0';
    }
    for (const std::string& bytes : {text, "\xEF\xBB\xBF" + text, utf16}) {
        const std::string path = m_root + "/given.xml";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        LXMLDocument fromFile;
        ASSERT_TRUE(LSharedSettingsLoadFromFile(path.c_str(), fromFile));
        LXMLDocument fromMemory;
        LSharedSettingsLoadFromData(bytes.data(), bytes.size(), fromMemory);
        LStringLongTemplate<char> a, b;
        fromFile.SaveToString(a);
        fromMemory.SaveToString(b);
        EXPECT_STREQ(a.GetString(), b.GetString());
        ASSERT_NE(fromMemory.GetElement("A"), nullptr);
        EXPECT_NE(fromMemory.GetElement("A")->GetElement("b"), nullptr);
    }
    LXMLDocument missing;
    EXPECT_TRUE(LSharedSettingsLoadFromFile((m_root + "/none.xml").c_str(), missing));
    EXPECT_TRUE(missing.children.IsEmpty());
}

// A deciphered secret is whole blocks of 8 bytes, so it can be longer than
// the bytes its text decodes to; with a phrase of its own it round-trips.
TEST_F(LSettings, SecretsUnderAGivenPhrase)
{
    LStringLongTemplate<char> stored;
    LSettingEncryptWithPhrase(stored, "password", "four");
    LStringLongTemplate<char> secret(stored);
    LSettingDecryptWithPhrase(secret, "four");
    EXPECT_STREQ(secret.GetString(), "password");
    LStringLongTemplate<char> wrong(stored);
    LSettingDecryptWithPhrase(wrong, "five");
    EXPECT_STRNE(wrong.GetString(), "password");
    // The default phrase, given or through the store.
    LSettingEncryptWithPhrase(stored, "x", nullptr);
    LStringLongTemplate<char> viaStore(stored);
    LSettingDecrypt(viaStore);
    EXPECT_STREQ(viaStore.GetString(), "x");
    LStringLongTemplate<char> shortText(",TT");
    LSettingDecryptWithPhrase(shortText, ",");
    EXPECT_LE(shortText.GetLength(), 8u);
}
