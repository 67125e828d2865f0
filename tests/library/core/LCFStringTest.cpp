/*
 * Tests the string, URL, dictionary and property list wrappers, mostly with real files. Plist
 * wraps a body in the XML frame, TempFolder writes it to disk, and the path goes to LCFDictionary
 * or LPlist, whose values are read with GetValue and ConvertFromValue. The hostile part feeds
 * broken, huge and entity-bearing lists. There FifoWatcher and Listener act as tripwires, each
 * with a thread of its own, and their results are read through Stop once the documents have been
 * parsed. Bundle registrations are shared by the whole process, so the tests that make them also
 * remove them.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "library/core/LCFString.h"
#include "platform/core/PBundle.h"

namespace {

// Copies by length, not up to a terminator. The callers pass pointers out of temporary references,
// which live until the end of the full expression, long enough for this copy.
std::u16string Units(const PString* string)
{
    return std::u16string(PStringGetCharacters(string), PStringGetLength(string));
}

// A private temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        // An unset and an empty TMPDIR both lead to /tmp.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/LCFStringTest.XXXXXX";
        // mkdtemp replaces the six X in place, so it needs the writable buffer. If it fails,
        // m_path stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }
    // Replaces a file of the same name, which the loops below use to write one name again and
    // again.
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = m_path + "/" + name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a caller opens the path.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string m_path;
};

// The body goes in unescaped, so a test can pass broken markup or entity references; the second
// argument replaces the usual document type.
std::string Plist(const std::string& body, const std::string& doctype =
                                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype + "\n<plist version=\"1.0\">\n" + body +
           "\n</plist>\n";
}

// Four entries: two short strings, an integer for the conversions that must fail, and a string too
// long for a 260-byte buffer.
const std::string kSystemVersion = Plist(R"(<dict>
  <key>ProductName</key><string>Mac OS X</string>
  <key>ProductVersion</key><string>15.0.0</string>
  <key>Build</key><integer>24</integer>
  <key>Long</key><string>)" + [] {
    std::string text;
    // 300 times the two bytes of e-acute, 600 bytes in all.
    for (int i = 0; i < 300; ++i)
        text += "\xC3\xA9";
    return text;
}() + R"(</string>
</dict>)");

// --- LCFString --------------------------------------------------------------

TEST(LCFString, KeepsValidUTF8)
{
    LCFString string("a\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_NE(string.Get(), nullptr);
    // Seven bytes (1 + 2 + 4) become four UTF-16 units, since the emoji takes a surrogate pair.
    EXPECT_EQ(Units(string.Get()), u"a\u00E9\U0001F600");
    LStringLongTemplate<char> out("old");
    string.GetString(out);
    EXPECT_STREQ(out.GetString(), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(out.GetLength(), 7u);
    // Six bytes for each of the four units plus the terminator: 25, although only 8 bytes are
    // used.
    EXPECT_EQ(out.GetCapacity(), 6u * 4 + 1);

    char buffer[4];
    // 'a', the two bytes of e-acute and the terminator fill the buffer exactly; the emoji is left
    // out whole.
    string.GetString(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "a\xC3\xA9");
    // With 3 bytes only one is free after 'a', too little for the e-acute, so it goes entirely
    // rather than leaving half a character.
    string.GetString(buffer, 3);
    EXPECT_STREQ(buffer, "a");
}

TEST(LCFString, EndsInvalidUTF8AtTheFirstIllFormedSequence)
{
    LCFString string;
    // The literal is split because "\xFFcd" would be read as one long hex escape.
    string.SetString("ab\xFF" "cd");
    char buffer[16];
    string.GetString(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "ab");
    // The first two bytes of a three-byte sequence, cut off by the end of the text.
    string.SetString("x\xE2\x82");
    string.GetString(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "x");
    // An overlong form of zero is ill-formed from its first byte. The result is an empty string,
    // not a null one.
    string.SetString("\xC0\x80");
    ASSERT_NE(string.Get(), nullptr);
    EXPECT_EQ(PStringGetLength(string.Get()), 0u);
}

TEST(LCFString, ReleasesTheStringItReplaces)
{
    LCFString string("first");
    PRef<PString> held;
    held.Set(string.Get());
    // One reference belongs to the wrapper, one to held. Holding the string keeps it alive, so its
    // count can still be read after the wrapper lets go.
    EXPECT_EQ(held->GetRetainCount(), 2);
    // Exactly one reference must go: a count of 2 would be a leak, and a lower one would take away
    // the reference of held.
    string.SetString("second");
    EXPECT_EQ(held->GetRetainCount(), 1);
    {
        LCFString scoped("third");
        // Set also drops the "first" string that held kept until now. At the end of the block the
        // destructor of scoped must give up its own reference.
        held.Set(scoped.Get());
        EXPECT_EQ(held->GetRetainCount(), 2);
    }
    EXPECT_EQ(held->GetRetainCount(), 1);
}

TEST(LCFString, WithoutStringDeliversTheEmptyText)
{
    LCFString string;
    EXPECT_EQ(string.Get(), nullptr);
    LStringLongTemplate<char> out("old");
    string.GetString(out);
    EXPECT_STREQ(out.GetString(), "");
    // Filled beforehand, so that a call which writes nothing would be noticed.
    char buffer[8] = "old";
    string.GetString(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "");
    string.SetString("text");
    string.SetString(nullptr);
    EXPECT_EQ(string.Get(), nullptr);
    char untouched = 'x';
    // With size 0 there is no room even for a terminator, so the character must stay as it is.
    string.GetString(&untouched, 0);
    EXPECT_EQ(untouched, 'x');
}

// --- Platform strings from texts -------------------------------------------

TEST(LMacNSStringFromString, FallsBackStepByStep)
{
    // Well-formed UTF-8 is taken whole. The cases below go on to the shortened copy and then to
    // the one-byte reading of the text.
    EXPECT_EQ(Units(LMacNSStringFromString("a\xC3\xA9").Get()), u"a\u00E9");
    // A cut character at the end is dropped.
    EXPECT_EQ(Units(LMacNSStringFromString("ab\xC3").Get()), u"ab");
    // An ill-formed byte inside: the text read as Mac OS Roman.
    EXPECT_EQ(Units(LMacNSStringFromString("a\xFF" "b").Get()), u"a\u02C7b");
    // Only non-ASCII bytes: nothing remains of the shortened copy.
    EXPECT_EQ(Units(LMacNSStringFromString("\x80\xFE").Get()), u"\u00C4\u02DB");
    // A long text: the shortened copy holds at most 259 bytes.
    const std::string longText = std::string(300, 'a') + "\xC3";
    // 301 bytes with a cut character at the end are not well-formed as a whole, so the shortened
    // copy is used and 259 of the 300 letters remain.
    EXPECT_EQ(Units(LMacNSStringFromString(longText.c_str()).Get()), std::u16string(259, u'a'));
    // Null and empty give the empty string, never null.
    PRef<PString> empty = LMacNSStringFromString(nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(PStringGetLength(empty.Get()), 0u);
    ASSERT_TRUE(LMacNSStringFromString(""));
}

TEST(LMacNSStringFromUnicodeString, RefusedUnitsGiveTheEmptyString)
{
    EXPECT_EQ(Units(LMacNSStringFromUnicodeString(u"a\U0001F600").Get()), u"a\U0001F600");
    // 0xD800 opens a surrogate pair, but 'b' cannot close it. The text is refused whole: unlike
    // the UTF-8 cases above, not even the leading 'a' is kept.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    PRef<PString> refused = LMacNSStringFromUnicodeString(lone);
    ASSERT_TRUE(refused);
    EXPECT_EQ(PStringGetLength(refused.Get()), 0u);
    PRef<PString> null = LMacNSStringFromUnicodeString(nullptr);
    ASSERT_TRUE(null);
    EXPECT_EQ(PStringGetLength(null.Get()), 0u);
}

// --- LCFURL -------------------------------------------------------------------

TEST(LCFURL, ResourcesFolderOfALoadedBundle)
{
    TempFolder folder;
    // The bundle folder is not created on disk; registering and looking up work on the path alone.
    const std::string resources = folder.Path() + "/Caf\xC3\xA9.bundle/Resources";
    ASSERT_TRUE(PBundleRegister("org.duveziz.test.resources", resources.c_str()));

    LCFURL url;
    EXPECT_TRUE(url.CreateFromBundleIdResourcesFolder("org.duveziz.test.resources"));
    char buffer[512];
    url.GetString(buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer), resources);
    // Cut at a character boundary: the e-acute does not fit.
    const uint64_t size = folder.Path().size() + 6; // ".../Caf" + the terminator
    // "/Caf" and the terminator take 5 bytes after the folder path. The sixth is one too few for
    // the two bytes of e-acute, so the cut must fall before it.
    url.GetString(buffer, size);
    EXPECT_EQ(std::string(buffer), folder.Path() + "/Caf");

    // A failed lookup must also drop the URL left by the successful one above.
    EXPECT_FALSE(url.CreateFromBundleIdResourcesFolder("org.duveziz.test.nobody"));
    EXPECT_EQ(url.Get(), nullptr);
    url.GetString(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "");

    // Removes the shared registration. The lookup after it must fail, and so must a second
    // removal.
    EXPECT_TRUE(PBundleUnregister("org.duveziz.test.resources"));
    EXPECT_FALSE(url.CreateFromBundleIdResourcesFolder("org.duveziz.test.resources"));
    EXPECT_FALSE(PBundleUnregister("org.duveziz.test.resources"));
}

TEST(LCFURL, RelativeResourcesFoldersBecomeAbsolute)
{
    ASSERT_TRUE(PBundleRegister("org.duveziz.test.relative", "Resources"));
    LCFURL url;
    ASSERT_TRUE(url.CreateFromBundleIdResourcesFolder("org.duveziz.test.relative"));
    char buffer[4096];
    url.GetString(buffer, sizeof(buffer));
    // The relative path is resolved against the current folder of the process.
    EXPECT_EQ(std::string(buffer), (std::filesystem::current_path() / "Resources").string());
    PBundleUnregister("org.duveziz.test.relative");
    // An empty identifier and an empty folder are both refused.
    EXPECT_FALSE(PBundleRegister("", "x"));
    EXPECT_FALSE(PBundleRegister("org.duveziz.test.empty", ""));
}

// --- LCFDictionary and LPlist ---------------------------------------------

TEST(LCFDictionary, ReadsAFileGivenAsURLOrPath)
{
    TempFolder folder;
    // The space in the name makes the plain path differ from its escaped URL form.
    const std::string path = folder.Write("System Version.plist", kSystemVersion);

    LCFDictionary dictionary;
    EXPECT_TRUE(dictionary.CreateFromFullPath(("file://localhost" + path).c_str()));
    ASSERT_NE(dictionary.Get(), nullptr);
    // The dictionary read here is immutable, while the one an LPlist reads from the same text is
    // mutable.
    EXPECT_FALSE(PDictionaryIsMutable(dictionary.Get()));
    EXPECT_EQ(PDictionaryGetCount(dictionary.Get()), 4u);

    std::string escaped = path;
    // Replaces the first space, which is the one in the file name as long as the temporary path
    // has none.
    escaped.replace(escaped.find(' '), 1, "%20");
    EXPECT_TRUE(dictionary.CreateFromFullPath(("file://" + escaped).c_str()));
    EXPECT_TRUE(dictionary.CreateFromFullPath(path.c_str()));

    // A failure leaves no dictionary.
    EXPECT_FALSE(dictionary.CreateFromFullPath((folder.Path() + "/missing.plist").c_str()));
    EXPECT_EQ(dictionary.Get(), nullptr);
    // Another scheme than file is refused.
    EXPECT_FALSE(dictionary.CreateFromFullPath("http://localhost/x.plist"));
    EXPECT_FALSE(dictionary.CreateFromFullPath(nullptr));
}

TEST(LPlist, ReadsKeysAndStringValues)
{
    TempFolder folder;
    const std::string path = folder.Write("SystemVersion.plist", kSystemVersion);
    LPlist plist;
    ASSERT_TRUE(plist.CreateFromFile(path.c_str()));
    EXPECT_TRUE(PDictionaryIsMutable(plist.Get()));
    EXPECT_TRUE(plist.TestKeyExists("ProductVersion"));
    // Keys are compared with regard to case.
    EXPECT_FALSE(plist.TestKeyExists("productversion"));
    EXPECT_FALSE(plist.TestKeyExists(nullptr));

    const PObject* value = nullptr;
    ASSERT_TRUE(plist.GetValue("ProductVersion", value));
    LStringLongTemplate<char> text;
    EXPECT_TRUE(LPlist::ConvertFromValue(text, value));
    EXPECT_STREQ(text.GetString(), "15.0.0");
    char buffer[260];
    EXPECT_TRUE(LPlist::ConvertFromValue(buffer, value));
    EXPECT_STREQ(buffer, "15.0.0");

    // A long text is cut at a character boundary within 260 bytes.
    ASSERT_TRUE(plist.GetValue("Long", value));
    EXPECT_TRUE(LPlist::ConvertFromValue(buffer, value));
    // 259 bytes are free beside the terminator. 129 characters of two bytes take 258, and the odd
    // byte left over must not receive half a character.
    EXPECT_EQ(std::strlen(buffer), 258u);

    // A value that is no string leaves the target unchanged.
    ASSERT_TRUE(plist.GetValue("Build", value));
    text = "unchanged";
    EXPECT_FALSE(LPlist::ConvertFromValue(text, value));
    EXPECT_STREQ(text.GetString(), "unchanged");
    std::strcpy(buffer, "unchanged");
    EXPECT_FALSE(LPlist::ConvertFromValue(buffer, value));
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_FALSE(LPlist::ConvertFromValue(text, nullptr));

    // value still points to the integer from above; a failed lookup must leave the caller's
    // pointer alone.
    const PObject* before = value;
    EXPECT_FALSE(plist.GetValue("Missing", value));
    EXPECT_EQ(value, before);
}

TEST(LPlist, AFailedReadKeepsTheOldContents)
{
    TempFolder folder;
    const std::string good = folder.Write("good.plist", kSystemVersion);
    // Half of the text ends inside the long string, so its element and the ones around it stay
    // open.
    const std::string bad = folder.Write("bad.plist", kSystemVersion.substr(0, kSystemVersion.size() / 2));
    // A well-formed list whose root is an array, not a dictionary.
    const std::string array = folder.Write("array.plist", Plist("<array><string>a</string></array>"));
    LPlist plist;
    EXPECT_FALSE(plist.TestKeyExists("ProductVersion"));
    ASSERT_TRUE(plist.CreateFromFile(good.c_str()));
    // Each of the three failures happens after a good read, so the key found at the end shows that
    // none of them cleared the contents.
    EXPECT_FALSE(plist.CreateFromFile(bad.c_str()));
    EXPECT_FALSE(plist.CreateFromFile(array.c_str()));
    EXPECT_FALSE(plist.CreateFromFile((folder.Path() + "/missing").c_str()));
    EXPECT_TRUE(plist.TestKeyExists("ProductVersion"));
}

// --- Hostile property lists --------------------------------------------------

TEST(LPlistHostile, TruncatedNestedAndOversizedFilesFailCleanly)
{
    TempFolder folder;
    LPlist plist;
    // Samples the prefixes in steps of 37 bytes, beginning with the empty file. The same file is
    // overwritten in each round, and the cut is printed on failure.
    for (size_t cut = 0; cut < kSystemVersion.size(); cut += 37) {
        const std::string path = folder.Write("cut.plist", kSystemVersion.substr(0, cut));
        EXPECT_FALSE(plist.CreateFromFile(path.c_str())) << cut;
    }
    std::string deep;
    // 50000 levels that are never closed: a reader that recurses without a bound would run out of
    // stack here.
    for (int i = 0; i < 50000; ++i)
        deep += "<dict><key>k</key>";
    EXPECT_FALSE(plist.CreateFromFile(folder.Write("deep.plist", Plist(deep)).c_str()));
    std::string nested;
    // These 200 arrays are closed properly, so it is the depth alone that makes the list
    // unacceptable.
    for (int i = 0; i < 200; ++i)
        nested += "<array>";
    for (int i = 0; i < 200; ++i)
        nested += "</array>";
    EXPECT_FALSE(plist.CreateFromFile(
        folder.Write("nested.plist", Plist("<dict><key>a</key>" + nested + "</dict>")).c_str()));

    // Larger than the limit: refused before it is read.
    const std::string large = folder.Path() + "/large.plist";
    const int fd = open(large.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sets the size to one byte above the limit without writing any data.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kPPlistMaxFileSize) + 1), 0);
    close(fd);
    PPlistError error = PPlistError::None;
    EXPECT_FALSE(PPlistCreateDictionaryFromURL(PURLCreateWithFileSystemPath(large.c_str()).Get(), &error));
    // The error code matters here: a file of zero bytes would fail as XML as well, so false alone
    // would not show that the size was the reason.
    EXPECT_EQ(error, PPlistError::TooLarge);
    EXPECT_FALSE(plist.CreateFromFile(large.c_str()));

    // A folder and a FIFO are no files (and reading does not block).
    EXPECT_FALSE(plist.CreateFromFile(folder.Path().c_str()));
    const std::string fifo = folder.Path() + "/fifo";
    // An ordinary open for reading would wait here until a writer came, and the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(PPlistCreateDictionaryFromURL(PURLCreateWithFileSystemPath(fifo.c_str()).Get(), &error));
    EXPECT_EQ(error, PPlistError::NotAFile);
    // Not one of the reads above succeeded, so the object still holds nothing.
    EXPECT_FALSE(plist.Get());
}

// Watches a FIFO: if a reader opens it, the watcher notices (its
// non-blocking open for writing succeeds) and closes it again so that the
// reader gets an end of file instead of waiting for ever.
class FifoWatcher {
public:
    explicit FifoWatcher(std::string path) : m_path(std::move(path))
    {
        // Started in the constructor body, when the flags are already initialised. The thread uses
        // this, so the object must stay where it is; the atomic members rule out copying and
        // moving.
        m_thread = std::thread([this] {
            while (!m_stop) {
                // A non-blocking open for writing fails while no reader has the FIFO open, so a
                // valid descriptor proves that there is one.
                const int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_opened = true;
                    close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // A std::thread destroyed while joinable ends the program, and the thread uses the other
    // members, so it is joined first.
    ~FifoWatcher() { Stop(); }
    // The answer is final because it is read after the join. A second call, such as the one from
    // the destructor, finds nothing to join and returns the same.
    bool Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_opened;
    }

private:
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

// A local TCP listener that accepts and counts every connection.
class Listener {
public:
    Listener()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port is 0 and the system picks a free one, which getsockname then
        // reports.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // If any step fails no thread is started and m_port stays 0, which the test checks before
        // using the port.
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_fd, 8) != 0 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                // The wait ends after 5 milliseconds, so m_stop is looked at regularly, and accept
                // is called when a connection is pending.
                if (poll(&p, 1, 5) > 0) {
                    const int client = accept(m_fd, nullptr, nullptr);
                    if (client >= 0) {
                        ++m_connections;
                        close(client);
                    }
                }
            }
        });
    }
    ~Listener()
    {
        // The thread must end before the descriptor is closed, or it could go on polling a closed
        // or reused number.
        Stop();
        if (m_fd >= 0)
            close(m_fd);
    }
    int Port() const { return m_port; }
    int Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_connections;
    }

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

TEST(LPlistHostile, ExternalEntitiesAreNeverFetched)
{
    TempFolder folder;
    // If this text turns up in a parsed value, the file behind the entity has been read.
    const std::string secret = folder.Write("secret.txt", "SECRET");
    const std::string fifo = folder.Path() + "/entity-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Listener listener;
    ASSERT_NE(listener.Port(), 0);
    const std::string http = "http://127.0.0.1:" + std::to_string(listener.Port());

    // Three lists use a general entity inside a value (file, FIFO, HTTP), two a parameter entity
    // in the document type (FIFO, HTTP).
    const std::string documents[] = {
        // General entities in a value.
        Plist("<dict><key>a</key><string>&x;</string></dict>",
              "<!DOCTYPE plist [<!ENTITY x SYSTEM \"file://" + secret + "\">]>"),
        Plist("<dict><key>a</key><string>&x;</string></dict>",
              "<!DOCTYPE plist [<!ENTITY x SYSTEM \"" + fifo + "\">]>"),
        Plist("<dict><key>a</key><string>&x;</string></dict>",
              "<!DOCTYPE plist [<!ENTITY x SYSTEM \"" + http + "/entity\">]>"),
        // Parameter entities in the internal subset.
        Plist("<dict><key>a</key><string>b</string></dict>",
              "<!DOCTYPE plist [<!ENTITY % p SYSTEM \"" + fifo + "\"> %p;]>"),
        Plist("<dict><key>a</key><string>b</string></dict>",
              "<!DOCTYPE plist [<!ENTITY % p SYSTEM \"" + http + "/parameter\"> %p;]>"),
    };
    // Created after mkfifo, since its open does not create the FIFO.
    FifoWatcher watcher(fifo);
    LPlist plist;
    for (const std::string& document : documents) {
        const std::string path = folder.Write("entity.plist", document);
        // Refusing the list and reading it without the entity are both accepted; what counts is
        // that the secret does not appear and no tripwire fires.
        if (plist.CreateFromFile(path.c_str())) {
            const PObject* value = nullptr;
            ASSERT_TRUE(plist.GetValue("a", value));
            LStringLongTemplate<char> text;
            LPlist::ConvertFromValue(text, value);
            EXPECT_EQ(std::strstr(text.GetString(), "SECRET"), nullptr);
        }
    }
    // The external DTD of a property list is not loaded either.
    const std::string withDTD = folder.Write(
        "dtd.plist",
        Plist("<dict><key>a</key><string>b</string></dict>",
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"" + http + "/PropertyList-1.0.dtd\">"));
    // Naming an external DTD is normal for a property list, so here the read must succeed, and
    // without a connection.
    EXPECT_TRUE(plist.CreateFromFile(withDTD.c_str()));
    const std::string withFileDTD = folder.Write(
        "filedtd.plist", Plist("<dict><key>a</key><string>b</string></dict>", "<!DOCTYPE plist SYSTEM \"" + fifo + "\">"));
    // The same with the FIFO in place of the DTD: a reader that loaded it would open the FIFO and
    // set off the watcher.
    EXPECT_TRUE(plist.CreateFromFile(withFileDTD.c_str()));

    // Read after all documents have been parsed, so these two checks cover each of them.
    EXPECT_FALSE(watcher.Stop()) << "the FIFO was opened";
    EXPECT_EQ(listener.Stop(), 0) << "a network fetch was made";
}

TEST(LPlistHostile, GeneralEntitiesRefuseTheList)
{
    TempFolder folder;
    // The entity is defined inside the document, with nothing to fetch, and still its use makes
    // the list fail.
    const std::string path = folder.Write(
        "entity.plist", Plist("<dict><key>a</key><string>&x;</string></dict>",
                              "<!DOCTYPE plist [<!ENTITY x \"expanded\">]>"));
    LPlist plist;
    EXPECT_FALSE(plist.CreateFromFile(path.c_str()));
    PPlistError error = PPlistError::None;
    // LPlist reports only false; the direct call also gives the reason.
    EXPECT_FALSE(PPlistCreateDictionaryFromURL(PURLCreateWithFileSystemPath(path.c_str()).Get(), &error));
    EXPECT_EQ(error, PPlistError::EntityRef);
}

} // namespace
