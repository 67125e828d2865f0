// The cloud interface: the ordered listing, the entry record, the defaults
// of the optional operations, and a whole save / list / download round
// through an in-memory service seen only as an LCloud.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/LProcess.h"
#include "library/net/LCloud.h"

namespace {

// Taken before any test makes an entry.
const int kFirstID = LCloudFile::uNextID;

struct Entry {
    const char* path;
    bool folder;
};

// Puts the kind and the path of each entry in one string, so a single vector comparison checks
// both the order and the folder flag. A folder "/z" becomes "D/z", a file "/b.mvd" becomes
// "F/b.mvd". The list itself is only read.
std::vector<std::string> Paths(const LList<LCloudFile>& list)
{
    std::vector<std::string> out;
    for (LCloudFile* e = list.GetHead(); e; e = e->next)
        out.push_back(std::string(e->bFolder ? "D" : "F") + e->szPath);
    return out;
}

// The name is what follows the last slash: "/Scores/a" gives "a", "/" gives an empty name, and a
// path without a slash is its own name. The entry is allocated with new for the caller to hand to
// a list.
LCloudFile* Make(const Entry& e)
{
    const char* slash = std::strrchr(e.path, '/');
    return new LCloudFile(slash ? slash + 1 : e.path, e.path, e.folder, e.folder ? 0 : 10, "");
}

TEST(LCloudFileList, AddOrderedPutsFoldersFirstThenPathsAscending)
{
    // The text in what is printed when the case fails, since the loop below reports every case
    // from the same line.
    struct Case {
        const char* what;
        std::vector<Entry> added;
        std::vector<std::string> expected;
    };
    // The folder flag outranks the path, and equal kinds are compared byte by byte. In the fourth
    // case 'B' is 0x42, '_' is 0x5F and 'a' is 0x61, which gives B, _x, a. A comparison that
    // ignored case or followed a locale could order them differently.
    const std::vector<Case> cases = {
        {"file between files, folder before both",
         {{"/b.mvd", false}, {"/d.mvd", false}, {"/c.mvd", false}, {"/z", true}},
         {"D/z", "F/b.mvd", "F/c.mvd", "F/d.mvd"}},
        {"file with a small path still after every folder",
         {{"/y", true}, {"/z", true}, {"/a.mvd", false}},
         {"D/y", "D/z", "F/a.mvd"}},
        {"folder among folders, before the first file",
         {{"/m.mvd", false}, {"/c", true}, {"/a", true}, {"/b", true}},
         {"D/a", "D/b", "D/c", "F/m.mvd"}},
        {"bytes compared, upper case first",
         {{"/a.mvd", false}, {"/B.mvd", false}, {"/_x.mvd", false}},
         {"F/B.mvd", "F/_x.mvd", "F/a.mvd"}},
        {"prefix before its extensions",
         {{"/Scores/a", true}, {"/Scores", true}, {"/", true}},
         {"D/", "D/Scores", "D/Scores/a"}},
        {"appended at the end", {{"/a", false}, {"/b", false}}, {"F/a", "F/b"}},
    };
    for (const Case& c : cases) {
        // A new list for each case, so entries of one case cannot shift the positions in the next.
        LList<LCloudFile> list;
        for (const Entry& e : c.added)
            list.AddOrdered(Make(e));
        EXPECT_EQ(Paths(list), c.expected) << c.what;
    }
}

// An entry whose kind and path equal those of entries already listed goes behind them. The three
// files are added as first, second, third and must stay so, while the folder of the same path,
// added after second, still moves to the front.
TEST(LCloudFileList, EqualPathsKeepTheirOrderAndNullIsIgnored)
{
    LList<LCloudFile> list;
    // Null is tried on an empty list here and again on a filled one below, because inserting takes
    // different paths in the two situations.
    list.AddOrdered(nullptr);
    EXPECT_TRUE(list.IsEmpty());
    LCloudFile* first = Make({"/same.mvd", false});
    LCloudFile* folder = Make({"/same.mvd", true});
    LCloudFile* second = Make({"/same.mvd", false});
    LCloudFile* third = Make({"/same.mvd", false});
    list.AddOrdered(first);
    list.AddOrdered(second);
    list.AddOrdered(folder);
    list.AddOrdered(nullptr);
    list.AddOrdered(third);
    // The entries are compared by address, because the three files have the same path and kind and
    // Paths could not tell them apart.
    std::vector<LCloudFile*> order;
    for (LCloudFile* e = list.GetHead(); e; e = e->next)
        order.push_back(e);
    EXPECT_EQ(order, (std::vector<LCloudFile*>{folder, first, second, third}));
}

// The counter is shared by the whole process and other tests advance it. Its starting value is
// therefore checked through kFirstID, while the numbers of a and b are checked only relative to
// each other.
TEST(LCloudFileRecord, RunningNumbersStartAtOneAndAdvanceByOne)
{
    EXPECT_EQ(kFirstID, 1);
    LCloudFile a("a", "/a", false, 1, nullptr);
    LCloudFile b("b", "/b", false, 1, nullptr);
    EXPECT_NE(a.uID, 0);
    EXPECT_EQ(b.uID, a.uID + 1);
    // The counter holds the number the next entry will get, not the last one given out.
    EXPECT_EQ(LCloudFile::uNextID, b.uID + 1);
}

TEST(LCloudFileRecord, CopiesTextsWithinTheirBuffers)
{
    // 5000000000 is above 4294967295, the largest 32-bit value, so a size narrowed to 32 bits on
    // its way into the record would fail the check below.
    LCloudFile big("score.mvd", "/Scores/score.mvd", false, 5000000000ul, "id-42");
    EXPECT_EQ(big.next, nullptr);
    EXPECT_STREQ(big.szName, "score.mvd");
    EXPECT_STREQ(big.szServiceID, "id-42");
    EXPECT_EQ(big.uSize, 5000000000ull);
    EXPECT_FALSE(big.bFolder);
    char out[kLCloudPathSize];
    // The buffer is filled with 'x' first, so a GetPath that left out the terminating zero would
    // not pass by finding one already there.
    std::memset(out, 'x', sizeof out);
    big.GetPath(out);
    EXPECT_STREQ(out, "/Scores/score.mvd");

    // Null texts are accepted and stored as empty strings, so readers of a record need no null
    // check for them.
    LCloudFile empty(nullptr, nullptr, true, 0, nullptr);
    EXPECT_STREQ(empty.szName, "");
    EXPECT_STREQ(empty.szPath, "");
    EXPECT_STREQ(empty.szServiceID, "");

    // 259 bytes fit; a longer text is cut there, but never inside a
    // two-byte character that straddles the limit.
    const std::string fits(259, 'a');
    const std::string cutPlain(300, 'b');
    // Bytes 1 to 258 are 'c', and the two-byte character takes bytes 259 and 260. A plain cut at
    // 259 would keep only its first byte, so the text has to end at 258.
    const std::string cutInChar = std::string(258, 'c') + "\xC3\xA9" + "tail";
    LCloudFile longTexts(fits.c_str(), cutPlain.c_str(), false, 0, cutInChar.c_str());
    EXPECT_EQ(std::string(longTexts.szName), fits);
    EXPECT_EQ(std::string(longTexts.szPath), std::string(259, 'b'));
    EXPECT_EQ(std::string(longTexts.szServiceID), std::string(258, 'c'));
}

// A service that has only the operations every service must have, each
// counting that it was reached.
class BareService : public LCloud {
public:
    BareService() : LCloud(LCloudServiceDropbox) {}
    int TestAuthorizationStatus(LProcessInterface&, LCloudAuthResult&, LCloudAuthScope) override { return Hit(); }
    int AuthorizeApplication(LProcessInterface&, LCloudAuthScope) override { return Hit(); }
    int DeAuthorizeApplication() override { return Hit(); }
    int UploadFile(LProcessInterface&, const char*, const char*, char*, bool, char*) override { return Hit(); }
    int DownloadFile(LProcessInterface&, const char*, const char*, unsigned, const char*) override { return Hit(); }
    int Delete(LProcessInterface&, const char*, unsigned) override { return Hit(); }
    int TestFileExists(LProcessInterface&, const char*) override { return Hit(); }
    int GetFileList(LProcessInterface&, const char*, LList<LCloudFile>&) override { return Hit(); }
    // Counts the calls that reached an overridden operation. The defaults test needs it to stay 0,
    // which shows that no default falls back on one of these.
    int calls = 0;

private:
    int Hit()
    {
        ++calls;
        return 0;
    }
};

// Records every report, so a default that reports is seen.
class WatchingInterface : public LProcessInterfaceVoid {
public:
    // The answer comes from the stop flag, which a test may set at any moment, and every question
    // is counted even when the answer is false.
    bool IsToStop() override
    {
        ++asked;
        return stop;
    }
    void SetError(const char*) override { ++reports; }
    void SetStatus(const char*, int) override { ++reports; }
    void SetProgress(double) override { ++reports; }
    bool stop = false;
    int asked = 0;
    int reports = 0;
};

// Each optional operation is called on a service that does not override it. All must return the
// failed result, and the arguments, the interface and the service must be as before, apart from
// the link buffer, which is cleared.
TEST(LCloudDefaults, UnsupportedOperationsFailAndTouchNothing)
{
    BareService service;
    // The calls have to go through the base reference. BareService declares a GetFileList with
    // three parameters, and that hides the inherited overload with five, so the filtered call
    // would not compile on service itself.
    LCloud& cloud = service;
    WatchingInterface pi;
    EXPECT_EQ(cloud.nServiceType, LCloudServiceDropbox);

    LList<LCloudFile> list;
    LList<LCloudShareMember> members;
    // One member is present beforehand, so a default that emptied the list would be noticed as
    // well as one that added to it.
    members.AddTail(new LCloudShareMember("owner@example.org", 0));
    LCloudFile entry("a.mvd", "/a.mvd", false, 3, "sid");
    const int entryID = entry.uID;

    // The initialisers run from top to bottom, so all calls are made before the first result is
    // checked. A single failure therefore does not keep the later operations from being called.
    const std::vector<std::pair<const char*, int>> results = {
        {"TestFolderExists", cloud.TestFolderExists(pi, "/")},
        {"GetFileList filtered", cloud.GetFileList(pi, "/", list, "k", "v")},
        {"GetSharedFileList", cloud.GetSharedFileList(pi, list)},
        {"GetSharedFileList filtered", cloud.GetSharedFileList(pi, list, "k", "v")},
        {"CopyFile", cloud.CopyFile(pi, "/a.mvd", "/b.mvd")},
        {"MoveFile", cloud.MoveFile(pi, "/a.mvd", "/b.mvd")},
        {"MoveFolder", cloud.MoveFolder(pi, "/x", "/y")},
        {"CreateFolder", cloud.CreateFolder(pi, "/x")},
        {"ShareFolder", cloud.ShareFolder(pi, "/x", "a@example.org", "hello", true)},
        {"UnshareFolder", cloud.UnshareFolder(pi, "/x", "a@example.org")},
        {"MountSharedFolder", cloud.MountSharedFolder(pi, entry, "/x")},
        {"GetSharedFolderMembers", cloud.GetSharedFolderMembers(pi, "/x", members)},
        {"AddProperty", cloud.AddProperty(pi, entry, "k", "v")},
        {"AddFileProperty", cloud.AddFileProperty(pi, "/a.mvd", "k", "v")},
        {"AddFolderProperty", cloud.AddFolderProperty(pi, "/x", "k", "v")},
        {"CreateShortcut", cloud.CreateShortcut(pi, entry, "/x")},
        {"CreateFileShortcut", cloud.CreateFileShortcut(pi, "/a.mvd", "/x")},
        {"CreateFolderShortcut", cloud.CreateFolderShortcut(pi, "/x", "/y")},
    };
    for (const auto& [name, result] : results)
        EXPECT_EQ(result, LProcessResultFailed) << name;

    char link[kLCloudPathSize];
    // An old link is left in the buffer to show that a failed call replaces it with an empty
    // string, so that a caller cannot mistake a stale link for a new one.
    std::strcpy(link, "https://old.example.org/link");
    EXPECT_EQ(cloud.CreateSharingLink(pi, "/a.mvd", link), LProcessResultFailed);
    EXPECT_STREQ(link, "");
    EXPECT_FALSE(cloud.IsSharingLinkSupported());

    EXPECT_EQ(service.calls, 0);
    EXPECT_EQ(pi.asked, 0);
    EXPECT_EQ(pi.reports, 0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(members.GetCount(), 1u);
    EXPECT_STREQ(entry.szPath, "/a.mvd");
    EXPECT_STREQ(entry.szServiceID, "sid");
    EXPECT_EQ(entry.uID, entryID);
}

// A service kept in memory: a token that sign-in sets, files and folders
// by path. It honours the stop request before it changes anything.
class MemoryService : public LCloud {
public:
    // The root exists from the start. GetFileList fails for a folder that is not in the map, so
    // without this entry "/" could not be listed.
    MemoryService() : LCloud(LCloudServiceGoogleDrive) { folders.insert({"/", true}); }

    int TestAuthorizationStatus(LProcessInterface& pi, LCloudAuthResult& result, LCloudAuthScope) override
    {
        // The stop check comes before result is written, so after a stopped call the caller still
        // has the value it passed in.
        if (pi.IsToStop())
            return LProcessResultStopped;
        result = signedIn ? LCloudAuthAuthorized : LCloudAuthNotAuthorized;
        return signedIn ? LProcessResultDone : LProcessResultFailed;
    }
    int AuthorizeApplication(LProcessInterface& pi, LCloudAuthScope scope) override
    {
        if (pi.IsToStop())
            return LProcessResultStopped;
        // Signing in works only for the scope of the application's own files. Asking for any other
        // scope fails and also ends an earlier sign-in, because the flag is assigned either way.
        signedIn = scope == LCloudAuthScopeAppFiles;
        return signedIn ? LProcessResultDone : LProcessResultFailed;
    }
    int DeAuthorizeApplication() override
    {
        signedIn = false;
        return LProcessResultDone;
    }
    int UploadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, char* link,
                   bool overwrite, char*) override
    {
        // Sign-in is checked before the stop request, so a stopped upload reports failure, not a
        // stop, while nobody is signed in.
        if (!signedIn)
            return LProcessResultFailed;
        if (pi.IsToStop())
            return LProcessResultStopped;
        if (files.count(remotePath) && !overwrite)
            return LProcessResultFailed;
        std::ifstream in(localPath, std::ios::binary);
        if (!in)
            return LProcessResultFailed;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Reached only once the local file has been opened and read, so a missing local file
        // leaves an existing remote one as it was.
        files[remotePath] = bytes.str();
        // The link is optional. A caller that passes a buffer must give it kLCloudPathSize bytes,
        // the size assumed here.
        if (link)
            std::snprintf(link, kLCloudPathSize, "https://files.example.org%s", remotePath);
        return LProcessResultDone;
    }
    int DownloadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, unsigned,
                     const char*) override
    {
        if (pi.IsToStop())
            return LProcessResultStopped;
        // The lookup comes before the output stream is opened, so an unknown remote path neither
        // creates nor truncates the local file.
        auto it = files.find(remotePath);
        if (it == files.end())
            return LProcessResultFailed;
        std::ofstream out(localPath, std::ios::binary);
        out << it->second;
        return out ? LProcessResultDone : LProcessResultFailed;
    }
    int Delete(LProcessInterface& pi, const char* remotePath, unsigned) override
    {
        if (pi.IsToStop())
            return LProcessResultStopped;
        // Files are tried first. Because || stops at the first success, a folder is erased only
        // when no file has that path.
        return files.erase(remotePath) || folders.erase(remotePath) ? LProcessResultDone : LProcessResultFailed;
    }
    int TestFileExists(LProcessInterface& pi, const char* remotePath) override
    {
        // A folder's path counts here too; TestFolderExists is the one that tells the kinds apart.
        return files.count(remotePath) || folders.count(remotePath) ? LProcessResultDone : LProcessResultFailed;
    }
    int TestFolderExists(LProcessInterface& pi, const char* remotePath) override
    {
        return folders.count(remotePath) ? LProcessResultDone : LProcessResultFailed;
    }
    int CreateFolder(LProcessInterface& pi, const char* folder) override
    {
        // Inserting a path that is already present changes nothing, so creating an existing folder
        // succeeds too.
        folders.insert({folder, true});
        return LProcessResultDone;
    }
    int GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list) override
    {
        if (pi.IsToStop())
            return LProcessResultStopped;
        if (!folders.count(folder))
            return LProcessResultFailed;
        // The closing slash keeps "/Scores" from matching "/Scores2/a". The root already ends in a
        // slash and must not get a second one, since no path starts with "//".
        const std::string prefix = std::string(folder) == "/" ? "/" : std::string(folder) + "/";
        auto add = [&](const std::string& path, bool isFolder, size_t size) {
            // Skips paths outside the folder and the folder itself: when the root is listed, "/"
            // is no longer than the prefix "/" and drops out.
            if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
                return;
            const std::string name = path.substr(prefix.size());
            // Only direct children are listed. Under "/Scores/" the path "/Scores/a.mvd" leaves
            // "a.mvd", while "/Scores/Old/x" leaves "Old/x", whose slash marks it as one level
            // deeper.
            if (name.find('/') == std::string::npos)
                list.AddOrdered(new LCloudFile(name.c_str(), path.c_str(), isFolder, size, ""));
        };
        // Files are added before folders, but AddOrdered still places the folders first, so the
        // order of these loops does not matter.
        for (const auto& [path, bytes] : files)
            add(path, false, bytes.size());
        for (const auto& [path, unused] : folders)
            add(path, true, 0);
        return LProcessResultDone;
    }

    bool signedIn = false;
    std::map<std::string, std::string> files;
    // Only the keys count; the value is never read.
    std::map<std::string, bool> folders;
};

class LCloudService : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/lcloudtest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so every file a test creates in dir has to be named
        // here. Unlinking one that was never made simply fails.
        for (const char* name : {"/score.mvd", "/back.mvd"})
            unlink((dir + name).c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
};

TEST_F(LCloudService, SignInThenSaveListAndDownloadAScore)
{
    std::unique_ptr<LCloud> cloud(new MemoryService);
    WatchingInterface pi;
    EXPECT_EQ(cloud->nServiceType, LCloudServiceGoogleDrive);

    // The main window's order: test, sign in when not authorised, test again.
    LCloudAuthResult auth = LCloudAuthTestFailed;
    EXPECT_EQ(cloud->TestAuthorizationStatus(pi, auth, LCloudAuthScopeAppFiles), LProcessResultFailed);
    EXPECT_EQ(auth, LCloudAuthNotAuthorized);
    ASSERT_EQ(cloud->AuthorizeApplication(pi, LCloudAuthScopeAppFiles), LProcessResultDone);
    EXPECT_EQ(cloud->TestAuthorizationStatus(pi, auth, LCloudAuthScopeAppFiles), LProcessResultDone);
    EXPECT_EQ(auth, LCloudAuthAuthorized);

    // The length is given because the text contains a zero byte. Without it the string would end
    // after "MVD" and the round trip would not show whether binary data survives.
    const std::string score("MVD\0\x01\x02 bytes", 12);
    // The temporary stream is closed at the end of the statement, so all bytes are in the file
    // before UploadFile opens it.
    std::ofstream(dir + "/score.mvd", std::ios::binary) << score;
    ASSERT_EQ(cloud->CreateFolder(pi, "/Scores"), LProcessResultDone);
    char link[kLCloudPathSize] = "";
    ASSERT_EQ(cloud->UploadFile(pi, "/Scores/b.mvd", (dir + "/score.mvd").c_str(), link, false, nullptr),
              LProcessResultDone);
    EXPECT_STREQ(link, "https://files.example.org/Scores/b.mvd");
    ASSERT_EQ(cloud->UploadFile(pi, "/Scores/a.mvd", (dir + "/score.mvd").c_str(), nullptr, false, nullptr),
              LProcessResultDone);
    ASSERT_EQ(cloud->CreateFolder(pi, "/Scores/Old"), LProcessResultDone);
    // Without overwrite an existing file stays.
    EXPECT_EQ(cloud->UploadFile(pi, "/Scores/a.mvd", (dir + "/score.mvd").c_str(), nullptr, false, nullptr),
              LProcessResultFailed);

    LList<LCloudFile> list;
    ASSERT_EQ(cloud->GetFileList(pi, "/Scores", list), LProcessResultDone);
    // b.mvd was uploaded before a.mvd and the folder was created last, so this order comes from
    // the sorting and not from the sequence of calls.
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"D/Scores/Old", "F/Scores/a.mvd", "F/Scores/b.mvd"}));
    // The entry after the folder is a.mvd, whose size must be the 12 bytes of score.
    EXPECT_EQ(list.GetHead()->next->uSize, score.size());
    EXPECT_STREQ(list.GetHead()->next->szName, "a.mvd");

    ASSERT_EQ(cloud->DownloadFile(pi, "/Scores/a.mvd", (dir + "/back.mvd").c_str(), 0, nullptr),
              LProcessResultDone);
    std::ifstream back(dir + "/back.mvd", std::ios::binary);
    std::ostringstream bytes;
    bytes << back.rdbuf();
    EXPECT_EQ(bytes.str(), score);

    EXPECT_EQ(cloud->TestFileExists(pi, "/Scores/a.mvd"), LProcessResultDone);
    EXPECT_EQ(cloud->Delete(pi, "/Scores/a.mvd", 0), LProcessResultDone);
    EXPECT_EQ(cloud->TestFileExists(pi, "/Scores/a.mvd"), LProcessResultFailed);
    EXPECT_EQ(cloud->DownloadFile(pi, "/Scores/a.mvd", (dir + "/back.mvd").c_str(), 0, nullptr),
              LProcessResultFailed);
}

TEST_F(LCloudService, StopRequestEndsOperationsWithoutChanges)
{
    MemoryService service;
    LCloud& cloud = service;
    WatchingInterface pi;
    // Signing in must come before stop is set. Otherwise AuthorizeApplication would itself stop,
    // and UploadFile would then return the failed result instead of the stopped one.
    ASSERT_EQ(cloud.AuthorizeApplication(pi, LCloudAuthScopeAppFiles), LProcessResultDone);
    std::ofstream(dir + "/score.mvd") << "x";

    pi.stop = true;
    // Starts with a value that TestAuthorizationStatus of this service never assigns, so finding
    // it again shows that the result was not written.
    LCloudAuthResult auth = LCloudAuthTestFailed;
    EXPECT_EQ(cloud.TestAuthorizationStatus(pi, auth, LCloudAuthScopeAppFiles), LProcessResultStopped);
    EXPECT_EQ(auth, LCloudAuthTestFailed);
    // Overwrite is allowed and the local file exists, so the stop request is all that can end this
    // upload.
    EXPECT_EQ(cloud.UploadFile(pi, "/a.mvd", (dir + "/score.mvd").c_str(), nullptr, true, nullptr),
              LProcessResultStopped);
    LList<LCloudFile> list;
    EXPECT_EQ(cloud.GetFileList(pi, "/", list), LProcessResultStopped);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(service.files.empty());
}

} // namespace
