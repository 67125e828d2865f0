// The Dropbox client against a loopback TLS stand-in for its API and
// content hosts: the exact requests (paths, header lines, JSON bodies), the
// sign-in through the URL-scheme handler with the browser replaced,
// listings with paging, uploads in one piece and in sessions, downloads,
// the service's refusals and errors, and stops.

#include "library/net/LDropBox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/core/LSettings.h"
#include "library/net/LURISchemeHandler.h"
#include "platform/files/PDesktop.h"
#include "tests/library/net/DropBoxTestServer.h"

namespace {

using nettest::ReadFile;
using nettest::WriteFile;
using dropboxtest::Reply;
using dropboxtest::Request;

// Waits on signals in short steps as a progress dialog does, and keeps what
// the operation reports.
class Process : public LProcessInterfaceVoid {
public:
    // A stopAt of -1 means that no stop time is set; from the set time on, each call answers true.
    bool IsToStop() override { return stop || (stopAt >= 0 && nettest::NowMs() >= stopAt); }
    int ProcessWait(unsigned ms) override
    {
        // Sleeps in steps of 10 ms and looks for a stop before each, so a wait of 25 ms takes
        // three steps, about 30 ms. A wait that runs its full time returns LProcessWaitSignaled,
        // not the timed-out value.
        for (unsigned waited = 0; waited < ms; waited += 10) {
            if (IsToStop())
                return LProcessWaitStopRequested;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return LProcessWaitSignaled;
    }
    int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) override
    {
        // Puts the single signal in a group, so that one loop below handles stops and time limits
        // for both kinds of wait.
        LSignalObjectGroup group;
        group.Add(signal);
        return ProcessWaitSignalObjectGroup(group, ms);
    }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override
    {
        // The stop is looked at before the signals, so it wins when both are there. With
        // kLProcessWaitForever the counter is ignored, and just a signal or a stop ends the loop.
        // A finite wait of 0 times out without looking at the signals.
        for (unsigned waited = 0; ms == kLProcessWaitForever || waited < ms; waited += 10) {
            if (IsToStop())
                return LProcessWaitStopRequested;
            if (group.WaitSignal(10))
                return LProcessWaitSignaled;
        }
        return LProcessWaitTimedOut;
    }
    void SetError(const char* text) override { error = text; }
    void SetStatus(const char* text, int line) override { status[line & 3] = text; }
    void SetProgress(double fraction) override
    {
        // Keeps every reported value in order, so that a test can look for steps backwards as well
        // as for the highest value.
        progress.push_back(fraction);
        if (fraction > maxProgress)
            maxProgress = fraction;
    }
    void SetProgressIndeterminateOn() override { indeterminate = true; }
    void SetProgressIndeterminateOff() override { indeterminate = false; }
    // Counts from the moment of this call, so it belongs right before the operation that is to be
    // stopped.
    void StopIn(long long ms) { stopAt = nettest::NowMs() + ms; }

    // The two stop fields are atomic and may be changed from another thread while an operation
    // polls them. The fields below are plain and are read by the tests after the operation has
    // returned.
    std::atomic<bool> stop{false};
    std::atomic<long long> stopAt{-1};
    std::string error;
    std::string status[4];
    std::vector<double> progress;
    double maxProgress = 0;
    bool indeterminate = false;
};

// What the browser was asked to open; it answers with the redirect the
// test gives, through the URL-scheme handler, as the desktop would.
struct Browser {
    // Holds the last argument of each launch, one entry per launch, including launches that report
    // failure.
    std::vector<std::string> opened;
    std::string redirect;
    // When false, the launch is still recorded, but no redirect is delivered and the launcher
    // reports failure.
    bool works = true;
};

bool OpenInBrowser(const char* const* argv, void* context)
{
    // context is the Browser whose address the test gave to PDesktopSetLauncher, so that object
    // has to live as long as a launch can happen.
    Browser& browser = *static_cast<Browser*>(context);
    // argv ends with a null pointer and needs at least one entry, because a string is built from
    // last. The address to open is taken to be the final argument, whatever program and options
    // stand before it.
    const char* last = argv[0];
    for (int i = 0; argv[i]; ++i)
        last = argv[i];
    browser.opened.push_back(last);
    // The redirect is delivered before the launcher returns. The sign-in must therefore have its
    // handler in place before it starts the browser, and must notice an answer that came before it
    // began to wait.
    if (browser.works && !browser.redirect.empty())
        LURISchemeHandler::instance->Invoke(browser.redirect.c_str());
    return browser.works;
}

std::string StoredToken()
{
    LStringLongTemplate<char> token;
    // Reads through the password call, which gives the readable token back. With nothing stored
    // the default applies and the result is an empty string.
    LUserSettingGetPassword(kLDropBoxSection, kLDropBoxTokenKey, "", token);
    return token.GetString();
}

TEST(LDropBoxPaths, RemotePathsAreNormalised)
{
    // With the slash put in front, 259 letters would make 260 characters. The expected result has
    // 259 in all, so the last letter is dropped and the slash stays.
    const std::string long259(259, 'a');
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"Music/a.mvd", "/Music/a.mvd"}, {"/Music/a.mvd", "/Music/a.mvd"}, {"/", ""}, {"", ""}, {nullptr, ""},
        {"a", "/a"}, {long259.c_str(), "/" + std::string(258, 'a')},
    };
    // The root has one form, the empty string: a lone slash, an empty path and a null pointer all
    // lead to it. The null row also needs its own text in the failure message, since a null
    // pointer can't be printed as a string.
    for (const auto& c : cases) {
        char out[kLCloudPathSize];
        LDropBox::RemotePathSanitize(out, c.in);
        EXPECT_EQ(std::string(out), c.out) << (c.in ? c.in : "(null)");
    }
}

class LDropBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        // A server that can't start skips the test with the reason instead of failing it; the test
        // body doesn't run then.
        if (!m_server.Start(why))
            GTEST_SKIP() << why;
        m_server.PointHostSettingsHere();
        // Sets the token directly, so the tests need no sign-in first. It is the value expected
        // after "Bearer" in the requests.
        m_client.strAccessToken = "tok-1";
        m_folder = m_server.Folder();
    }
    // The launcher's context points to a Browser local to the test body, which is gone by now, so
    // the launcher must not stay installed for the next test.
    void TearDown() override { PDesktopSetLauncher(nullptr, nullptr); }

    // Answers each request path with the next reply queued for it.
    void Script(std::vector<std::pair<std::string, std::string>> replies)
    {
        // The route outlives this call and may be copied, so the queue and its lock are held
        // through shared pointers and every copy draws on the same replies. The lock covers
        // requests that are answered on different threads.
        auto queue = std::make_shared<std::vector<std::pair<std::string, std::string>>>(std::move(replies));
        auto lock = std::make_shared<std::mutex>();
        m_server.SetRoute([queue, lock](const Request& request) {
            std::lock_guard<std::mutex> guard(*lock);
            // Takes the first reply with this path, so several replies for one path are given out
            // in the order they were queued, while different paths may be asked in any order.
            for (auto it = queue->begin(); it != queue->end(); ++it)
                if (it->first == request.path) {
                    // The text is copied before the erase, which destroys the element it lives in.
                    const std::string answer = it->second;
                    queue->erase(it);
                    return answer;
                }
            // A request that wasn't scripted, or comes once too often, gets an error, so it shows
            // up as a failed operation.
            return Reply(404, "{\"error_summary\":\"no route\"}");
        });
    }
    std::vector<std::string> Paths()
    {
        // Reduces the recorded requests to their paths, in the order the server lists them, for
        // tests where just the sequence of calls matters.
        std::vector<std::string> paths;
        for (const Request& r : m_server.Requests())
            paths.push_back(r.path);
        return paths;
    }

    // Declared before the client and so destroyed after it: the server outlasts the client that
    // talks to it.
    dropboxtest::Server m_server;
    LDropBox m_client;
    std::string m_folder;
};

TEST_F(LDropBoxTest, TheSignInStoresTheTokenOfTheRedirectEnciphered)
{
    LDropBox client;
    Browser browser;
    // Has to come before the sign-in, which opens the browser from within AuthorizeApplication.
    PDesktopSetLauncher(&OpenInBrowser, &browser);
    // The token stands in the fragment after the # and is percent-encoded: %2F must come out as a
    // slash, while the dash, the dot and the underscore pass unchanged. The token type and uid
    // beside it must not end up in the token.
    browser.redirect = "reriru.duveziz:dropboxauth#access_token=sl.A%2Fb-c_d&token_type=bearer&uid=12";
    Process process;
    ASSERT_EQ(client.AuthorizeApplication(process, LCloudAuthScopeAppFiles), 0) << process.error;
    // An assertion rather than an expectation, because the next check reads element 0.
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0], "https://auth.invalid:8443/oauth2/authorize?response_type=token&client_id="
                                 "zo7rarez3i9zida&redirect_uri=reriru.duveziz:dropboxauth");
    EXPECT_EQ(std::string(client.strAccessToken.GetString()), "sl.A/b-c_d");
    EXPECT_EQ(StoredToken(), "sl.A/b-c_d");
    // Only the enciphered form is kept.
    char plain[260];
    // The plain key must be empty, and the value under the second key must not contain the start
    // of the token. An empty second value would pass that check too; the StoredToken check above
    // is what shows that something was kept.
    LUserSettingGetString(kLDropBoxSection, "Token", "", plain);
    EXPECT_STREQ(plain, "");
    LUserSettingGetString(kLDropBoxSection, "__Token", "", plain);
    EXPECT_EQ(std::string(plain).find("sl.A"), std::string::npos);

    // A new client starts from the settings alone, so this shows that the token outlives the
    // client that signed in. Signing out then has to clear both the copy in memory and the stored
    // one.
    LDropBox later;
    later.SetAccessTokenFromRegistry();
    EXPECT_STREQ(later.strAccessToken.GetString(), "sl.A/b-c_d");
    EXPECT_EQ(later.DeAuthorizeApplication(), 0);
    EXPECT_TRUE(later.strAccessToken.IsEmpty());
    EXPECT_EQ(StoredToken(), "");
    // The handler no longer knows the script once the sign-in is over.
    LURISchemeHandler::instance->Invoke("reriru.duveziz:dropboxauth#access_token=late");
}

TEST_F(LDropBoxTest, RedirectsWithoutAUsableTokenFailOrCountAsACancel)
{
    // The text for every answer in which no usable token is found. The refusal by the user is
    // different: it returns 1, like a stop, and sets no text, whereas 2 stands for a failure.
    const char kParse[] = "Couldn't parse access token from response.";
    const struct {
        const char* redirect;
        int result;
        const char* error;
    } cases[] = {
        {"reriru.duveziz:dropboxauth#error=access_denied&error_description=The+user+chose+not+to+give+access", 1,
         ""},
        {"reriru.duveziz:dropboxauth?access_token=abc", 2, kParse},
        {"reriru.duveziz:dropboxauth#token_type=bearer&uid=1", 2, kParse},
        {"reriru.duveziz:dropboxauth#access_token=&uid=1", 2, kParse},
        {"reriru.duveziz:dropboxauth", 2, kParse},
        // A token that would break the header line it travels in.
        {"reriru.duveziz:dropboxauth#access_token=abc%0D%0AX-Other:%201", 2, kParse},
        {"reriru.duveziz:dropboxauth#access_token=a%20b", 2, kParse},
    };
    // Each row has its own client, browser and process, so neither a token nor an error text can
    // carry over. The rows with %0D%0A and %20 look harmless until they are decoded, so the check
    // has to look at the decoded token. The row with a question mark has a token in the query,
    // which doesn't count.
    for (const auto& c : cases) {
        LDropBox client;
        Browser browser;
        browser.redirect = c.redirect;
        PDesktopSetLauncher(&OpenInBrowser, &browser);
        Process process;
        EXPECT_EQ(client.AuthorizeApplication(process, LCloudAuthScopeAppFiles), c.result) << c.redirect;
        EXPECT_EQ(process.error, c.error) << c.redirect;
        EXPECT_TRUE(client.strAccessToken.IsEmpty());
        EXPECT_EQ(StoredToken(), "");
    }

    // The user cancels while the browser never answers.
    Browser silent;
    // With an empty redirect the launch succeeds but nothing is ever delivered, so the stop after
    // 100 ms is what ends the wait. The result is 1, the same as for a refusal in the browser.
    PDesktopSetLauncher(&OpenInBrowser, &silent);
    Process process;
    process.StopIn(100);
    LDropBox client;
    EXPECT_EQ(client.AuthorizeApplication(process, LCloudAuthScopeAppFiles), 1);
    EXPECT_EQ(silent.opened.size(), 1u);

    // No browser could be started, or no client identifier is configured:
    // nothing to wait for.
    Browser broken;
    broken.works = false;
    PDesktopSetLauncher(&OpenInBrowser, &broken);
    // This process has no stop time, so the sign-in has to end by itself as soon as the launcher
    // reports failure.
    Process failed;
    EXPECT_EQ(client.AuthorizeApplication(failed, LCloudAuthScopeAppFiles), 2);
    EXPECT_FALSE(failed.error.empty());
    // With the identifier blank, the check has to come before the browser is started: the test
    // expects an error text and no launch at all.
    LUserSettingSetString(kLDropBoxSection, kLDropBoxClientIDKey, "");
    Browser unused;
    PDesktopSetLauncher(&OpenInBrowser, &unused);
    Process unconfigured;
    EXPECT_EQ(client.AuthorizeApplication(unconfigured, LCloudAuthScopeAppFiles), 2);
    EXPECT_NE(unconfigured.error.find("client identifier"), std::string::npos);
    EXPECT_TRUE(unused.opened.empty());
}

TEST_F(LDropBoxTest, TheAccountTestTellsAuthorisedRefusedAndFailed)
{
    // Without a token nothing is sent.
    LDropBox signedOut;
    // Starts with the opposite of the expected value, so the check below passes only if the call
    // writes its result even when it sends nothing.
    LCloudAuthResult result = LCloudAuthAuthorized;
    Process process;
    EXPECT_EQ(signedOut.TestAuthorizationStatus(process, result, LCloudAuthScopeAppFiles), 2);
    EXPECT_EQ(result, LCloudAuthNotAuthorized);
    EXPECT_TRUE(m_server.Requests().empty());

    // All three failures return 2; the separate result tells them apart. 401 and 403 speak about
    // the token, while 500 says nothing about it, so that row must not be reported as a lost
    // authorisation.
    const struct {
        int status;
        int returned;
        LCloudAuthResult result;
    } cases[] = {
        {200, 0, LCloudAuthAuthorized},
        {401, 2, LCloudAuthNotAuthorized},
        {403, 2, LCloudAuthNotAuthorized},
        {500, 2, LCloudAuthTestFailed},
    };
    for (const auto& c : cases) {
        // Starts the row with no recorded requests, which the count of one below depends on.
        m_server.Clear();
        m_server.SetRoute([&](const Request&) { return Reply(c.status, "{\"account_id\":\"dbid:1\"}"); });
        Process test;
        LStringLongTemplate<char> reply;
        LCloudAuthResult got = LCloudAuthAuthorized;
        EXPECT_EQ(m_client.GetAccountInfo(test, reply, &got), c.returned) << c.status;
        EXPECT_EQ(got, c.result) << c.status;
        // The body is handed over for the error statuses as well, not just for 200.
        EXPECT_STREQ(reply.GetString(), "{\"account_id\":\"dbid:1\"}");
        EXPECT_EQ(test.status[0], "Request Account Information");
        // After an error status the second line keeps the text set before the request, so it never
        // claims completion.
        EXPECT_EQ(test.status[1], c.status == 200 ? "Request completed" : "Preparing request...");
        const std::vector<Request> requests = m_server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        // Compares the whole head, so the order of the header lines counts too. This request uses
        // HTTP/1.0, names the test server as host and states a length of 0 because it has no body;
        // the JSON requests in the next test use HTTP/1.1 and a different Host line.
        EXPECT_EQ(requests[0].head, "POST /2/users/get_current_account HTTP/1.0\r\nHost: " + m_server.Host() +
                                        "\r\nContent-Length: 0\r\nAuthorization: Bearer tok-1\r\n");
    }
}

TEST_F(LDropBoxTest, JSONRequestsSendTheirArgumentsExactly)
{
    const std::string ok = Reply(200, "{}");
    // Each row wraps one client call in a function of the same shape, so a single loop can check
    // them all. The bodies are compared character by character, including the order of the keys.
    // Paths are normalised on the way: "Scores" becomes "/Scores", and the root "/" becomes an
    // empty string. Quotes inside a name are escaped. The last argument of AddFolderMember, true
    // here, gives the access level "viewer".
    const struct {
        const char* name;
        std::function<int(LDropBox&, Process&)> call;
        const char* path;
        const char* body;
    } cases[] = {
        {"delete", [](LDropBox& c, Process& p) { return c.Delete(p, "Music/a \"b\".mvd", 0); }, "/2/files/delete",
         "{\"path\":\"/Music/a \\\"b\\\".mvd\"}"},
        {"metadata",
         [](LDropBox& c, Process& p) {
             LStringLongTemplate<char> reply;
             return c.GetMetadata(p, "/", reply);
         },
         "/2/files/get_metadata", "{\"path\":\"\",\"include_deleted\":true}"},
        {"copy", [](LDropBox& c, Process& p) { return c.CopyFile(p, "a.mvd", "/b/a.mvd"); }, "/2/files/copy_v2",
         "{\"from_path\":\"/a.mvd\",\"to_path\":\"/b/a.mvd\"}"},
        {"move", [](LDropBox& c, Process& p) { return c.MoveFile(p, "/a", "b"); }, "/2/files/move_v2",
         "{\"from_path\":\"/a\",\"to_path\":\"/b\"}"},
        {"move folder", [](LDropBox& c, Process& p) { return c.MoveFolder(p, "/a", "/c"); }, "/2/files/move_v2",
         "{\"from_path\":\"/a\",\"to_path\":\"/c\"}"},
        {"create folder", [](LDropBox& c, Process& p) { return c.CreateFolder(p, "Scores"); },
         "/2/files/create_folder_v2", "{\"path\":\"/Scores\"}"},
        {"add member",
         [](LDropBox& c, Process& p) { return c.AddFolderMember(p, "84528192421", "x@example.org", "Hi", true); },
         "/2/sharing/add_folder_member",
         "{\"shared_folder_id\":\"84528192421\",\"custom_message\":\"Hi\",\"members\":[{\"member\":{\".tag\":"
         "\"email\",\"email\":\"x@example.org\"},\"access_level\":\"viewer\"}]}"},
        {"mount", [](LDropBox& c, Process& p) { return c.MountSharedFolder(p, "77"); }, "/2/sharing/mount_folder",
         "{\"shared_folder_id\":\"77\"}"},
    };
    for (const auto& c : cases) {
        // Without this the requests of earlier rows would still be counted, and element 0 would
        // belong to the first row.
        m_server.Clear();
        m_server.SetRoute([&](const Request&) { return ok; });
        Process process;
        EXPECT_EQ(c.call(m_client, process), 0) << c.name;
        const std::vector<Request> requests = m_server.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.name;
        EXPECT_EQ(requests[0].method, "POST") << c.name;
        EXPECT_EQ(requests[0].path, c.path) << c.name;
        EXPECT_EQ(requests[0].body, c.body) << c.name;
        EXPECT_EQ(requests[0].Header("Authorization"), "Bearer tok-1") << c.name;
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/json") << c.name;
        EXPECT_EQ(requests[0].Header("Host"), "localhost") << c.name;
        // The length is that of the body in bytes: for the create folder row, {"path":"/Scores"}
        // makes 18. Comparing the whole head also shows that no further header line is sent.
        EXPECT_EQ(requests[0].head, std::string("POST ") + c.path + " HTTP/1.1\r\nHost: localhost\r\n"
                                        "Authorization: Bearer tok-1\r\nContent-Type: application/json\r\n"
                                        "Content-Length: " + std::to_string(std::strlen(c.body)) + "\r\n")
            << c.name;
    }
}

TEST_F(LDropBoxTest, ChangesReportTheServicesErrorSummary)
{
    // The summary must reach the user's error text unchanged, with its trailing dots; the "error"
    // object beside it is not used for the text.
    const std::string conflict =
        Reply(409, "{\"error_summary\":\"to/conflict/file/..\",\"error\":{\".tag\":\"to\"}}");
    const struct {
        const char* name;
        std::function<int(LDropBox&, Process&)> call;
    } cases[] = {
        {"copy", [](LDropBox& c, Process& p) { return c.CopyFile(p, "/a", "/b"); }},
        {"move", [](LDropBox& c, Process& p) { return c.MoveFile(p, "/a", "/b"); }},
        {"create folder", [](LDropBox& c, Process& p) { return c.CreateFolder(p, "/a"); }},
    };
    for (const auto& c : cases) {
        m_server.SetRoute([&](const Request&) { return conflict; });
        Process process;
        EXPECT_EQ(c.call(m_client, process), 2) << c.name;
        EXPECT_EQ(process.error, "to/conflict/file/..") << c.name;
        // An error body that is no JSON keeps the failure and sets no text.
        m_server.SetRoute([&](const Request&) { return Reply(500, "<html>busy</html>", "text/html"); });
        // A new process for each reply, since the error text of the conflict would otherwise still
        // be there and hide whether this reply set one.
        Process plain;
        EXPECT_EQ(c.call(m_client, plain), 2) << c.name;
        EXPECT_EQ(plain.error, "") << c.name;
        // A success whose body is no JSON is the parser's failure.
        m_server.SetRoute([&](const Request&) { return Reply(200, "not json", "text/plain"); });
        // Just the result is checked here, not the text, because the message depends on the
        // parser.
        Process odd;
        EXPECT_EQ(c.call(m_client, odd), 2) << c.name;
    }
}

TEST_F(LDropBoxTest, ExistenceFollowsTheMetadataTag)
{
    // The metadata request asks for deleted entries too, so a status of 200 doesn't prove that
    // something exists and the tag has to decide. "Deleted" with a capital shows that the tag is
    // compared without regard to case. A refusal and a broken body both count as a failure.
    const struct {
        std::string reply;
        int result;
    } cases[] = {
        {Reply(200, "{\".tag\":\"file\",\"name\":\"a.mvd\"}"), 0},
        {Reply(200, "{\".tag\":\"folder\",\"name\":\"a\"}"), 0},
        {Reply(200, "{\".tag\":\"Deleted\",\"name\":\"a\"}"), 2},
        {Reply(409, "{\"error_summary\":\"path/not_found/..\"}"), 2},
        {Reply(200, "{broken"), 2},
    };
    for (const auto& c : cases) {
        m_server.SetRoute([&](const Request&) { return c.reply; });
        Process process;
        // The file test and the folder test are held to the same results: a "folder" tag satisfies
        // the first and a "file" tag the second.
        EXPECT_EQ(m_client.TestFileExists(process, "/a"), c.result) << c.reply;
        Process folder;
        EXPECT_EQ(m_client.TestFolderExists(folder, "/a"), c.result) << c.reply;
        EXPECT_EQ(folder.status[1], "Request File/Directory Information");
    }
}

TEST_F(LDropBoxTest, ListingsFollowTheCursorAndKeepFilesAndFoldersInReplyOrder)
{
    // Of the five entries on the first page two are kept. The deleted one, the file without a size
    // and the one with an empty name are left out, while a folder needs no size and gets 0. The
    // size 5000000000 is above 4294967295, so it would be cut if it passed through 32 bits.
    Script({
        {"/2/files/list_folder",
         Reply(200, "{\"entries\":[{\".tag\":\"file\",\"name\":\"b.mvd\",\"path_display\":\"/M/b.mvd\",\"size\":"
                    "5000000000},{\".tag\":\"deleted\",\"name\":\"gone\",\"path_display\":\"/M/gone\"},"
                    "{\".tag\":\"folder\",\"name\":\"Sub\",\"path_display\":\"/M/Sub\"},"
                    "{\".tag\":\"file\",\"name\":\"nosize\",\"path_display\":\"/M/nosize\"},"
                    "{\".tag\":\"file\",\"name\":\"\",\"path_display\":\"/M/x\",\"size\":1}],"
                    "\"cursor\":\"c-1\",\"has_more\":true}")},
        {"/2/files/list_folder/continue",
         Reply(200, "{\"entries\":[{\".tag\":\"file\",\"name\":\"a.mvd\",\"path_display\":\"/M/a.mvd\",\"size\":"
                    "12}],\"cursor\":\"c-2\",\"has_more\":false}")},
    });
    LList<LCloudFile> list;
    // This entry is missing from the expected list: a listing replaces what was there and doesn't
    // add to it.
    list.AddHead(new LCloudFile("old", "/old", false, 1, ""));
    Process process;
    ASSERT_EQ(m_client.GetFileList(process, "M", list), 0);
    EXPECT_FALSE(process.indeterminate);
    std::vector<std::string> got;
    // Turns each entry into one line of text, so a single comparison covers name, path, kind, size
    // and service identifier, and a failure prints them all. The last field is empty because these
    // listings fill in no identifier.
    for (LCloudFile* f = list.GetHead(); f; f = f->next)
        got.push_back(std::string(f->szName) + "|" + f->szPath + "|" + (f->bFolder ? "d" : "f") + "|" +
                      std::to_string(f->uSize) + "|" + f->szServiceID);
    const std::vector<std::string> expected = {"b.mvd|/M/b.mvd|f|5000000000|", "Sub|/M/Sub|d|0|",
                                               "a.mvd|/M/a.mvd|f|12|"};
    EXPECT_EQ(got, expected);
    // Running numbers follow one another.
    EXPECT_EQ(list.GetHead()->next->uID, list.GetHead()->uID + 1);
    const std::vector<Request> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The first request carries the normalised path; the second carries the cursor alone, without
    // repeating the path.
    EXPECT_EQ(requests[0].body, "{\"path\":\"/M\"}");
    EXPECT_EQ(requests[1].body, "{\"cursor\":\"c-1\"}");
}

TEST_F(LDropBoxTest, AFailedListingLeavesTheListEmpty)
{
    // The page holds one good entry, so in the rows that use it something has been read before the
    // failure appears. The list must come back empty even then, not half filled.
    const std::string page = "{\"entries\":[{\".tag\":\"file\",\"name\":\"a\",\"path_display\":\"/a\",\"size\":1}],";
    // The rows where the service promises more but gives no cursor, or repeats the cursor it was
    // sent, guard against an endless loop: the client has to give up with 2 instead of asking
    // again. Entries that are missing or are no array are failures too, not an empty folder.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> replies;
    } cases[] = {
        {"refused", {{"/2/files/list_folder", Reply(409, "{\"error_summary\":\"path/not_found/\"}")}}},
        {"no cursor", {{"/2/files/list_folder", Reply(200, page + "\"has_more\":true}")}}},
        {"same cursor",
         {{"/2/files/list_folder", Reply(200, page + "\"cursor\":\"c\",\"has_more\":true}")},
          {"/2/files/list_folder/continue", Reply(200, page + "\"cursor\":\"c\",\"has_more\":true}")}}},
        {"second page fails",
         {{"/2/files/list_folder", Reply(200, page + "\"cursor\":\"c\",\"has_more\":true}")},
          {"/2/files/list_folder/continue", Reply(500, "{}")}}},
        {"entries not an array", {{"/2/files/list_folder", Reply(200, "{\"entries\":{},\"has_more\":false}")}}},
        {"no JSON", {{"/2/files/list_folder", Reply(200, "not json", "text/plain")}}},
        {"no entries", {{"/2/files/list_folder", Reply(200, "{\"has_more\":false}")}}},
    };
    for (const auto& c : cases) {
        // Installs a new route with its own queue, so replies that a previous row left unused
        // can't answer this one.
        Script(c.replies);
        LList<LCloudFile> list;
        Process process;
        EXPECT_EQ(m_client.GetFileList(process, "/", list), 2) << c.name;
        EXPECT_TRUE(list.IsEmpty()) << c.name;
        // The indeterminate bar has to be switched off on each failing way out as well.
        EXPECT_FALSE(process.indeterminate) << c.name;
    }
}

TEST_F(LDropBoxTest, AStopDuringAStalledAnswerEndsTheListingSoon)
{
    // Holds the answer back for up to 300 steps of 10 ms, about 3 seconds. It gives up early when
    // the server is stopping, so that the end of the test needn't wait for the full time.
    m_server.SetRoute([&](const Request&) {
        for (int i = 0; i < 300 && !m_server.Stopping(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Reply(200, "{\"entries\":[],\"has_more\":false}");
    });
    LList<LCloudFile> list;
    Process process;
    process.StopIn(200);
    const long long start = nettest::NowMs();
    EXPECT_EQ(m_client.GetFileList(process, "/", list), 1);
    // The clock starts before the call, so the first 200 ms are the time until the stop itself.
    // The rest, 700 ms plus kStopSlackMs, is what the client may take to notice it and return.
    EXPECT_LT(nettest::NowMs() - start, 200 + 200 + nettest::kStopSlackMs + 500);
    EXPECT_FALSE(process.indeterminate);
}

TEST_F(LDropBoxTest, SimpleUploadsCarryTheirModeInTheArgumentHeader)
{
    const std::string local = m_folder + "/score.mvd";
    // The text is 11 bytes long, which is the Content-Length expected below.
    WriteFile(local, "score bytes");
    char revision[] = "a1c10ce0dd78";
    char empty[] = "";
    // The overwrite flag wins over a revision, and an empty revision counts the same as none. With
    // a revision and no overwrite the mode becomes an update of just that revision. In the last
    // row each é becomes one escape, while the clef, U+1D11E, lies beyond 16 bits and needs the
    // pair d834 and dd1e.
    const struct {
        const char* remote;
        bool overwrite;
        char* revision;
        const char* argument;
    } cases[] = {
        {"a.mvd", false, nullptr, "{\"path\":\"/a.mvd\",\"mode\":\"add\",\"autorename\":false}"},
        {"a.mvd", false, empty, "{\"path\":\"/a.mvd\",\"mode\":\"add\",\"autorename\":false}"},
        {"a.mvd", true, revision, "{\"path\":\"/a.mvd\",\"mode\":\"overwrite\"}"},
        {"/a.mvd", false, revision,
         "{\"path\":\"/a.mvd\",\"mode\":{\".tag\":\"update\",\"update\":\"a1c10ce0dd78\"},\"autorename\":false}"},
        // Beyond ASCII the header carries escapes.
        {"/Lieder/\xc3\xa9t\xc3\xa9 \xf0\x9d\x84\x9e.mvd", false, nullptr,
         "{\"path\":\"/Lieder/\\u00e9t\\u00e9 \\ud834\\udd1e.mvd\",\"mode\":\"add\",\"autorename\":false}"},
    };
    for (const auto& c : cases) {
        m_server.Clear();
        m_server.SetRoute([](const Request&) { return Reply(200, "{\"name\":\"a.mvd\"}"); });
        Process process;
        char link[kLCloudPathSize] = "untouched";
        EXPECT_EQ(m_client.UploadFile(process, c.remote, local.c_str(), link, c.overwrite, c.revision), 0);
        // The link buffer is passed but must stay as it was: an upload succeeds without producing
        // a link.
        EXPECT_STREQ(link, "untouched");
        EXPECT_EQ(process.status[0], "Upload File");
        EXPECT_EQ(process.status[1], "Upload completed");
        const std::vector<Request> requests = m_server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, "/2/files/upload");
        EXPECT_EQ(requests[0].Header("Dropbox-API-Arg"), c.argument);
        EXPECT_EQ(requests[0].Header("Authorization"), "Bearer tok-1");
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/octet-stream");
        EXPECT_EQ(requests[0].body, "score bytes");
        EXPECT_EQ(requests[0].head, std::string("POST /2/files/upload HTTP/1.1\r\nHost: localhost\r\n"
                                                "Authorization: Bearer tok-1\r\nDropbox-API-Arg: ") +
                                        c.argument +
                                        "\r\nContent-Type: application/octet-stream\r\nContent-Length: 11\r\n");
    }
    // The service refuses, or there is no file.
    m_server.SetRoute([](const Request&) { return Reply(409, "{\"error_summary\":\"path/conflict/\"}"); });
    Process refused;
    // A null link buffer must be accepted as well.
    EXPECT_EQ(m_client.UploadFile(refused, "/a.mvd", local.c_str(), nullptr, false, nullptr), 2);
    EXPECT_NE(refused.status[1], "Upload completed");
    m_server.Clear();
    // The local file is opened before anything is sent, so a missing one fails without a request
    // reaching the server.
    Process missing;
    EXPECT_EQ(m_client.UploadFile(missing, "/a.mvd", (m_folder + "/absent").c_str(), nullptr, false, nullptr), 2);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(LDropBoxTest, DownloadsWriteTheFileAndKeepItOnARefusal)
{
    const std::string content(100000, 'x');
    // Answers by what the argument header asks for, so one route serves both the downloads that
    // succeed and the refused one further down.
    m_server.SetRoute([&](const Request& r) {
        if (r.Header("Dropbox-API-Arg").find("missing") != std::string::npos)
            return Reply(409, "{\"error_summary\":\"path/not_found/\"}");
        return Reply(200, content, "application/octet-stream");
    });
    const std::string local = m_folder + "/down.mvd";
    Process process;
    ASSERT_EQ(m_client.DownloadFile(process, "Music/a.mvd", local.c_str(), 0, nullptr), 0);
    EXPECT_EQ(ReadFile(local), content);
    EXPECT_EQ(process.status[0], "Download File");
    EXPECT_EQ(process.status[1], "Download completed");
    Process revision;
    // A revision takes the place of the path in the argument: the path passed here doesn't appear
    // in the request. The file from the first download exists already and is written again.
    ASSERT_EQ(m_client.DownloadFile(revision, "Music/a.mvd", local.c_str(), 0, "015f"), 0);
    const std::vector<Request> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].head, "GET /2/files/download HTTP/1.0\r\nHost: localhost\r\nAuthorization: Bearer "
                                "tok-1\r\nDropbox-API-Arg: {\"path\":\"/Music/a.mvd\"}\r\n");
    EXPECT_EQ(requests[0].path, "/2/files/download");
    EXPECT_EQ(requests[0].Header("Dropbox-API-Arg"), "{\"path\":\"/Music/a.mvd\"}");
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(requests[1].Header("Dropbox-API-Arg"), "{\"path\":\"rev:015f\"}");

    // Known content that differs from the earlier download. If the client emptied the file before
    // it knew the status, the refusal would leave it empty.
    WriteFile(local, "kept");
    Process refused;
    EXPECT_EQ(m_client.DownloadFile(refused, "/missing.mvd", local.c_str(), 0, nullptr), 2);
    EXPECT_EQ(ReadFile(local), "kept");
}

// A file of that size without using the disk: a hole with a marked byte at
// each chunk's start and at the end.
std::string MakeSparseFile(const std::string& path, unsigned long long size)
{
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    // Growing the file this way leaves a hole that reads as zero bytes. An empty name tells the
    // caller that the file couldn't be made.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
        return "";
    // The marks run through the alphabet: A at offset 0, B at the second chunk, C at the third. A
    // request that starts at the wrong offset would begin with a zero byte or another letter.
    for (unsigned long long at = 0; at < size; at += kLDropBoxChunkSize) {
        const char mark = static_cast<char>('A' + at / kLDropBoxChunkSize);
        pwrite(fd, &mark, 1, static_cast<off_t>(at));
    }
    // Written last, so it wins where the last byte is also the start of a chunk: with two chunks
    // and one byte, Z replaces the C. The size must be at least 1, or the subtraction would wrap
    // round.
    pwrite(fd, "Z", 1, static_cast<off_t>(size - 1));
    close(fd);
    return path;
}

TEST_F(LDropBoxTest, LargeFilesGoUpInASessionOfChunks)
{
    // Two full chunks and a single byte need all three kinds of request: a start, an append and a
    // finish. The one byte left over is the smallest last piece there can be with data in it.
    const unsigned long long size = 2 * kLDropBoxChunkSize + 1;
    const std::string local = MakeSparseFile(m_folder + "/big.wav", size);
    ASSERT_FALSE(local.empty());
    Script({
        {"/2/files/upload_session/start", Reply(200, "{\"session_id\":\"s-1\"}")},
        {"/2/files/upload_session/append_v2", Reply(200, "null")},
        {"/2/files/upload_session/finish", Reply(200, "{\"name\":\"big.wav\"}")},
    });
    Process process;
    ASSERT_EQ(m_client.UploadFile(process, "Audio/big.wav", local.c_str(), nullptr, false, nullptr), 0);
    EXPECT_EQ(process.status[1], "Upload completed");
    const std::vector<Request> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Each offset is the number of bytes sent before that request: 0 for the start, which needs
    // none, then 157286400 after one chunk and 314572800 after two. The path and the mode appear
    // only in the finish. The first two pieces end inside the hole, so their last byte is 0.
    const struct {
        const char* path;
        const char* argument;
        unsigned long long length;
        int first;
        int last;
    } expected[] = {
        {"/2/files/upload_session/start", "{\"close\":false}", kLDropBoxChunkSize, 'A', 0},
        {"/2/files/upload_session/append_v2",
         "{\"cursor\":{\"session_id\":\"s-1\",\"offset\":157286400},\"close\":false}", kLDropBoxChunkSize, 'B', 0},
        {"/2/files/upload_session/finish",
         "{\"cursor\":{\"session_id\":\"s-1\",\"offset\":314572800},\"commit\":{\"path\":\"/Audio/big.wav\","
         "\"mode\":\"add\",\"autorename\":false,\"mute\":false}}",
         1, 'Z', 'Z'},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].path, expected[i].path);
        // The pieces go out with HTTP/1.0 and the test server's own host name, unlike the upload
        // in one request, which uses HTTP/1.1. The stated length is that of the piece, not of the
        // whole file.
        EXPECT_EQ(requests[i].head, std::string("POST ") + expected[i].path + " HTTP/1.0\r\nHost: " +
                                        m_server.Host() + "\r\nContent-Length: " +
                                        std::to_string(expected[i].length) +
                                        "\r\nAuthorization: Bearer tok-1\r\nDropbox-API-Arg: " +
                                        expected[i].argument + "\r\nContent-Type: application/octet-stream\r\n");
        EXPECT_EQ(requests[i].Header("Dropbox-API-Arg"), expected[i].argument);
        EXPECT_EQ(requests[i].Header("Content-Type"), "application/octet-stream");
        EXPECT_EQ(requests[i].Header("Authorization"), "Bearer tok-1");
        // The bodies are checked by their length and their first and last bytes, which is enough
        // to tell the pieces apart without comparing 150 MiB of data.
        EXPECT_EQ(requests[i].bodyLength, expected[i].length);
        EXPECT_EQ(requests[i].firstByte, expected[i].first);
        EXPECT_EQ(requests[i].lastByte, expected[i].last);
    }
    // Three requests share the whole bar, never past its end.
    EXPECT_LE(process.maxProgress, 1.0);
    // The tolerance of 1e-9 allows for rounding where the shares of two requests meet. A value of
    // exactly 0 is let through as a restart of the bar; any other step back is reported with both
    // values.
    for (size_t i = 1; i < process.progress.size(); ++i)
        if (process.progress[i] < process.progress[i - 1] - 1e-9 && process.progress[i] != 0)
            ADD_FAILURE() << "progress went back from " << process.progress[i - 1] << " to " << process.progress[i];
}

TEST_F(LDropBoxTest, TheChunkSizeItselfGoesInOneRequestAndOneByteMoreInASession)
{
    // The limit belongs to the upload in one request: a file of exactly kLDropBoxChunkSize bytes
    // must not open a session.
    const std::string exact = MakeSparseFile(m_folder + "/exact.wav", kLDropBoxChunkSize);
    m_server.SetRoute([](const Request&) { return Reply(200, "{\"name\":\"exact.wav\"}"); });
    Process process;
    ASSERT_EQ(m_client.UploadFile(process, "/exact.wav", exact.c_str(), nullptr, true, nullptr), 0);
    std::vector<Request> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/2/files/upload");
    EXPECT_EQ(requests[0].bodyLength, kLDropBoxChunkSize);
    std::remove(exact.c_str());

    // One byte above the limit gives a start with the full chunk and a finish with the single
    // byte. No append is scripted, so sending one would get the 404 and fail the upload.
    const std::string over = MakeSparseFile(m_folder + "/over.wav", kLDropBoxChunkSize + 1);
    m_server.Clear();
    Script({
        {"/2/files/upload_session/start", Reply(200, "{\"session_id\":\"s-2\"}")},
        {"/2/files/upload_session/finish", Reply(200, "{}")},
    });
    char revision[] = "rev9";
    Process session;
    ASSERT_EQ(m_client.UploadFile(session, "/over.wav", over.c_str(), nullptr, false, revision), 0);
    requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].bodyLength, kLDropBoxChunkSize);
    EXPECT_EQ(requests[1].bodyLength, 1u);
    // The revision has to reach the commit of the last request, in the same form as in an upload
    // in one request, and the offset counts the one chunk already sent.
    EXPECT_EQ(requests[1].Header("Dropbox-API-Arg"),
              "{\"cursor\":{\"session_id\":\"s-2\",\"offset\":157286400},\"commit\":{\"path\":\"/over.wav\","
              "\"mode\":{\".tag\":\"update\",\"update\":\"rev9\"},\"autorename\":false,\"mute\":false}}");
    EXPECT_LE(session.maxProgress, 1.0);

    // A session that fails is abandoned: no finish follows.
    const struct {
        // The second and third rows arrive with status 200, so the status alone doesn't tell the
        // client that it has a session. Without an identifier it has nothing to continue with and
        // must return 2.
        const char* name;
        std::string start;
    } failures[] = {
        {"refused", Reply(500, "{}")},
        {"no session", Reply(200, "{\"session\":\"x\"}")},
        {"no JSON", Reply(200, "<html>")},
    };
    for (const auto& f : failures) {
        m_server.Clear();
        // A reply for the finish is queued on purpose: if the client sent one it would succeed,
        // and both the result and the list of paths would show it.
        Script({{"/2/files/upload_session/start", f.start}, {"/2/files/upload_session/finish", Reply(200, "{}")}});
        Process failed;
        EXPECT_EQ(m_client.UploadFile(failed, "/over.wav", over.c_str(), nullptr, false, nullptr), 2) << f.name;
        EXPECT_EQ(Paths(), std::vector<std::string>{"/2/files/upload_session/start"}) << f.name;
    }
    // A stop while the chunk goes up ends the session at once.
    m_server.Clear();
    Script({{"/2/files/upload_session/start", Reply(200, "{\"session_id\":\"s-3\"}")}});
    Process stopped;
    // The stop comes 50 ms after this line, so it may fall before or during the first chunk. That
    // is why the server may have recorded one request or none.
    stopped.StopIn(50);
    EXPECT_EQ(m_client.UploadFile(stopped, "/over.wav", over.c_str(), nullptr, false, nullptr), 1);
    EXPECT_LE(m_server.Requests().size(), 1u);
}

TEST_F(LDropBoxTest, ShareFolderSharesFirstOnlyWhenTheFolderIsNotShared)
{
    // A body of null is valid JSON without any fields, and the client has to take it as success.
    const std::string member = Reply(200, "null");
    // Already shared: the identifier comes from the metadata.
    Script({
        {"/2/files/get_metadata",
         Reply(200, "{\".tag\":\"folder\",\"name\":\"Band\",\"sharing_info\":{\"shared_folder_id\":\"111\"}}")},
        {"/2/sharing/add_folder_member", member},
    });
    Process shared;
    EXPECT_EQ(m_client.ShareFolder(shared, "/Band", "a@example.org", "Join", false), 0);
    std::vector<Request> requests = m_server.Requests();
    // Two requests mean that the folder wasn't shared a second time: the identifier in the
    // metadata was enough.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "{\"path\":\"/Band\",\"include_deleted\":true}");
    EXPECT_EQ(requests[1].path, "/2/sharing/add_folder_member");
    // The last argument, false here, gives the level "editor"; true gives "viewer" in the case
    // below.
    EXPECT_EQ(requests[1].body,
              "{\"shared_folder_id\":\"111\",\"custom_message\":\"Join\",\"members\":[{\"member\":{\".tag\":"
              "\"email\",\"email\":\"a@example.org\"},\"access_level\":\"editor\"}]}");

    // Not shared yet: share_folder gives the identifier.
    m_server.Clear();
    Script({
        {"/2/files/get_metadata", Reply(200, "{\".tag\":\"folder\",\"name\":\"Band\"}")},
        {"/2/sharing/share_folder", Reply(200, "{\".tag\":\"complete\",\"shared_folder_id\":\"222\"}")},
        {"/2/sharing/add_folder_member", member},
    });
    Process fresh;
    EXPECT_EQ(m_client.ShareFolder(fresh, "Band", "b@example.org", "", true), 0);
    requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, "/2/sharing/share_folder");
    EXPECT_EQ(requests[1].body, "{\"path\":\"/Band\"}");
    // The whole body was compared in the first case, so here just the parts that differ are looked
    // for: the identifier from the share_folder reply and the access level.
    EXPECT_NE(requests[2].body.find("\"shared_folder_id\":\"222\""), std::string::npos);
    EXPECT_NE(requests[2].body.find("\"access_level\":\"viewer\""), std::string::npos);

    // Sharing fails: no member is added.
    m_server.Clear();
    // This reply has status 200 but no identifier, so there is no folder to add a member to and
    // the call returns 2. Its summary isn't passed on as an error text, which the last check pins
    // down.
    Script({
        {"/2/files/get_metadata", Reply(200, "{\".tag\":\"folder\"}")},
        {"/2/sharing/share_folder", Reply(200, "{\"error_summary\":\"email_unverified/\"}")},
    });
    Process failed;
    EXPECT_EQ(m_client.ShareFolder(failed, "/Band", "c@example.org", "", false), 2);
    EXPECT_EQ(m_server.Requests().size(), 2u);
    EXPECT_EQ(failed.error, "");
}

TEST_F(LDropBoxTest, UnshareAndMountUseTheSharedFolder)
{
    Script({
        {"/2/files/get_metadata",
         Reply(200, "{\".tag\":\"folder\",\"sharing_info\":{\"shared_folder_id\":\"333\"}}")},
        {"/2/sharing/remove_folder_member", Reply(200, "{\".tag\":\"complete\"}")},
    });
    Process unshare;
    EXPECT_EQ(m_client.UnshareFolder(unshare, "/Band.folder", "a@example.org"), 0);
    // The status text shows the bare name: both the leading slash and the ".folder" ending are
    // removed from the path that was passed in.
    EXPECT_EQ(unshare.status[0], "Unsharing folder Band from a@example.org");
    std::vector<Request> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The identifier 333 comes from the metadata reply, so that request has to be made first.
    EXPECT_EQ(requests[1].body,
              "{\"shared_folder_id\":\"333\",\"member\":{\".tag\":\"email\",\"email\":\"a@example.org\"},"
              "\"leave_a_copy\":false}");

    // Without sharing information there is nobody to remove.
    m_server.Clear();
    Script({{"/2/files/get_metadata", Reply(200, "{\".tag\":\"folder\"}")}});
    Process notShared;
    EXPECT_EQ(m_client.UnshareFolder(notShared, "/Band", "a@example.org"), 2);
    // Just the metadata request may have been made; a removal without an identifier must not be
    // sent.
    EXPECT_EQ(m_server.Requests().size(), 1u);

    m_server.Clear();
    Script({
        {"/2/sharing/mount_folder", Reply(200, "{\".tag\":\"folder\",\"name\":\"Scores\"}")},
        {"/2/files/move_v2", Reply(200, "{\"metadata\":{}}")},
    });
    // The entry has a name and a service identifier but no path, as the listing of shared folders
    // gives them. The identifier says what to mount.
    LCloudFile entry("Scores", "", true, 0, "444");
    Process mount;
    // Works in two steps: the folder is mounted first and appears under its own name in the root,
    // then it is moved from there to the wanted place. The move therefore depends on a successful
    // mount.
    EXPECT_EQ(m_client.MountSharedFolder(mount, entry, "/Shared/Scores"), 0);
    requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "{\"shared_folder_id\":\"444\"}");
    EXPECT_EQ(requests[1].body, "{\"from_path\":\"/Scores\",\"to_path\":\"/Shared/Scores\"}");

    m_server.Clear();
    Script({{"/2/sharing/mount_folder", Reply(409, "{\"error_summary\":\"already_mounted/\"}")}});
    Process refused;
    EXPECT_EQ(m_client.MountSharedFolder(refused, entry, "/Shared/Scores"), 2);
    // After a refused mount no move may follow, since it could catch some other folder of that
    // name.
    EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(LDropBoxTest, SharedFolderListingsKeepOnlyUnmountedFoldersTheUserMayEdit)
{
    // Of the first four entries just Choir is kept: Mine belongs to an owner, Mounted has a path
    // already, and NoId couldn't be mounted later. Band on the second page has an empty path,
    // which counts as not mounted. These replies have no has_more field: a cursor alone asks for
    // the next page, and its absence ends the listing.
    Script({
        {"/2/sharing/list_folders",
         Reply(200, "{\"entries\":[{\"access_type\":{\".tag\":\"editor\"},\"name\":\"Choir\",\"shared_folder_id\":"
                    "\"1\"},{\"access_type\":{\".tag\":\"owner\"},\"name\":\"Mine\",\"shared_folder_id\":\"2\"},"
                    "{\"access_type\":{\".tag\":\"editor\"},\"name\":\"Mounted\",\"shared_folder_id\":\"3\","
                    "\"path_lower\":\"/mounted\"},{\"access_type\":{\".tag\":\"editor\"},\"name\":\"NoId\"}],"
                    "\"cursor\":\"k1\"}")},
        {"/2/sharing/list_folders/continue",
         Reply(200, "{\"entries\":[{\"access_type\":{\".tag\":\"editor\"},\"name\":\"Band\",\"shared_folder_id\":"
                    "\"4\",\"path_lower\":\"\"}]}")},
    });
    LList<LCloudFile> list;
    list.AddHead(new LCloudFile("old", "/old", false, 1, ""));
    Process process;
    // The two extra strings must leave the requests as they are: the bodies checked below contain
    // neither of them.
    ASSERT_EQ(m_client.GetSharedFileList(process, list, "key", "value"), 0);
    std::vector<std::string> got;
    for (LCloudFile* f = list.GetHead(); f; f = f->next)
        got.push_back(std::string(f->szName) + "|" + f->szPath + "|" + (f->bFolder ? "d" : "f") + "|" +
                      f->szServiceID);
    EXPECT_EQ(got, (std::vector<std::string>{"Choir||d|1", "Band||d|4"}));
    const std::vector<Request> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The limit goes with the first request only; the one that continues carries just the cursor.
    EXPECT_EQ(requests[0].body, "{\"limit\":100}");
    EXPECT_EQ(requests[1].body, "{\"cursor\":\"k1\"}");
    EXPECT_FALSE(process.indeterminate);

    Script({{"/2/sharing/list_folders", Reply(401, "{\"error_summary\":\"invalid_access_token/\"}")}});
    LList<LCloudFile> refused;
    Process failed;
    EXPECT_EQ(m_client.GetSharedFileList(failed, refused), 2);
    EXPECT_TRUE(refused.IsEmpty());
}

TEST_F(LDropBoxTest, MembersComeOrderedByAccess)
{
    // The identifier comes from the metadata, then members are read from users and invitees alike.
    // The editor with an empty address and the user without an access type are left out.
    // "viewer_no_comment" is treated as an ordinary viewer.
    Script({
        {"/2/files/get_metadata", Reply(200, "{\"sharing_info\":{\"shared_folder_id\":\"9\"}}")},
        {"/2/sharing/list_folder_members",
         Reply(200, "{\"users\":[{\"access_type\":{\".tag\":\"viewer\"},\"user\":{\"email\":\"v1@x\"}},"
                    "{\"access_type\":{\".tag\":\"owner\"},\"user\":{\"email\":\"o@x\"}},"
                    "{\"access_type\":{\".tag\":\"editor\"},\"user\":{\"email\":\"\"}},"
                    "{\"user\":{\"email\":\"notag@x\"}}],"
                    "\"invitees\":[{\"access_type\":{\".tag\":\"viewer_no_comment\"},\"invitee\":{\".tag\":"
                    "\"email\",\"email\":\"v2@x\"}}],\"cursor\":\"m1\"}")},
        {"/2/sharing/list_folder_members/continue",
         Reply(200, "{\"users\":[{\"access_type\":{\".tag\":\"editor\"},\"user\":{\"email\":\"e@x\"}}]}")},
    });
    LList<LCloudShareMember> members;
    // Unlike the file listings, this call keeps what is in the list already: the entry reappears
    // in the result, sorted in among the others.
    members.AddHead(new LCloudShareMember("kept@x", 1));
    Process process;
    ASSERT_EQ(m_client.GetSharedFolderMembers(process, "/Band", members), 0);
    std::vector<std::string> got;
    for (LCloudShareMember* m = members.GetHead(); m; m = m->next)
        got.push_back(std::string(m->szEmail) + ":" + std::to_string(m->nAccess));
    // Owners are 0, editors 1 and viewers 2, in ascending order. Among equals the earlier one
    // stays first: kept@x was there before e@x, which came with the second page, and v1@x was read
    // before v2@x.
    EXPECT_EQ(got, (std::vector<std::string>{"o@x:0", "kept@x:1", "e@x:1", "v1@x:2", "v2@x:2"}));
    const std::vector<Request> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].body, "{\"shared_folder_id\":\"9\",\"limit\":1000}");
    EXPECT_EQ(requests[2].body, "{\"cursor\":\"m1\"}");
    EXPECT_FALSE(process.indeterminate);
}

TEST_F(LDropBoxTest, SharingLinksAreCutToTheBuffer)
{
    // 26 characters and 400 letters make 426, far more than the buffer takes. The expected link is
    // the first 259 of them, which leaves room for the terminating zero, and the call still counts
    // as a success.
    const std::string longUrl = "https://www.example.com/s/" + std::string(400, 'q');
    const struct {
        std::string reply;
        int result;
        std::string link;
    } cases[] = {
        {Reply(200, "{\"url\":\"https://www.example.com/s/abc\"}"), 0, "https://www.example.com/s/abc"},
        {Reply(200, "{\"url\":\"" + longUrl + "\"}"), 0, longUrl.substr(0, 259)},
        {Reply(200, "{\"name\":\"a\"}"), 2, ""},
        {Reply(409, "{\"error_summary\":\"shared_link_already_exists/\"}"), 2, ""},
    };
    for (const auto& c : cases) {
        m_server.Clear();
        m_server.SetRoute([&](const Request&) { return c.reply; });
        // Starts with old text, so the rows that expect an empty link show that a failure clears
        // the buffer instead of leaving an outdated link in it.
        char link[kLCloudPathSize] = "old";
        Process process;
        EXPECT_EQ(m_client.CreateSharingLink(process, "a.mvd", link), c.result);
        EXPECT_EQ(std::string(link), c.link);
        EXPECT_FALSE(process.indeterminate);
        // Stops here if there is no request, because the next two checks read element 0.
        ASSERT_EQ(m_server.Requests().size(), 1u);
        EXPECT_EQ(m_server.Requests()[0].path, "/2/sharing/create_shared_link_with_settings");
        EXPECT_EQ(m_server.Requests()[0].body, "{\"path\":\"/a.mvd\"}");
    }
    // The client answers no here even though CreateSharingLink works when it is called directly;
    // the two are independent.
    EXPECT_FALSE(m_client.IsSharingLinkSupported());
}

} // namespace
