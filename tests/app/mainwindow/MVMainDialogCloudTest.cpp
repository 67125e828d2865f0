// The main window's cloud commands against an in-memory service: the
// sign-in test and browser sign-in before the browser opens, the score
// saved first and its bytes uploaded to the folder chosen, a downloaded
// score opened in a tab, and what failures show and leave behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "library/net/LCloudExplorer.h"
#include "library/net/LDropBox.h"
#include "mac/windows/LKey.h"
#include "tests/library/net/CloudExplorerScript.h"
#include "tests/library/net/DropBoxTestServer.h"
#include "tests/library/net/MemoryCloud.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

// Both fixtures share this one script. A test sets act and calls Post() before issuing a command,
// because the browser opens and closes inside that command; acted tells afterwards whether one
// came up.
mvtest::ExplorerScript gBrowser;

// The window's commands make the real clients; this one records which
// service a command made and talks to the in-memory one instead.
class CloudMain : public MainDialog {
public:
    // The service type is read from the client the command made, then the base class code runs
    // against memory in its place. services therefore shows which command leads to which service,
    // while every call lands in the in-memory cloud. memory must be set before any cloud command
    // is issued.
    void SaveToCloud(LCloud& cloud) override
    {
        services.push_back(cloud.nServiceType);
        MainDialog::SaveToCloud(*memory);
    }
    void DownloadFromCloud(LCloud& cloud) override
    {
        services.push_back(cloud.nServiceType);
        MainDialog::DownloadFromCloud(*memory);
    }
    mvtest::MemoryCloud* memory = nullptr;
    std::vector<int> services;
};

// Finds a file by the text in column 0, so scripts don't depend on the order in which the browser
// lists files. It gives -1 when no row matches, and callers pass the result straight to the
// selection, so the name has to be in the list.
int RowOf(LCloudExplorer& d, const std::string& name)
{
    char text[260];
    for (int r = 0; r < d.LVGetCount(LCloudExplorer::kFileListId); ++r)
        if (name == d.LVGetColumnString(LCloudExplorer::kFileListId, r, 0, text))
            return r;
    return -1;
}

std::string Text(const mvtest::FileBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class MVMainDialogCloud : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because Cloud() dereferences main.
        mvtest::MVMainDialogFixture::SetUp();
        Cloud().memory = &cloud;
        cloud.AddFolder("/Scores");
        cloud.AddFile("/Scores/other.mvd", 10);
    }
    void TearDown() override
    {
        // act may hold a lambda that refers to locals of the finished test by reference, so it is
        // dropped here rather than left in the global for the next test.
        gBrowser.act = nullptr;
        gBrowser.posted = false;
        mvtest::MVMainDialogFixture::TearDown();
    }
    // Making the window a CloudMain is what makes the static_cast in Cloud() valid.
    std::unique_ptr<MainDialog> MakeMain() override { return std::make_unique<CloudMain>(); }
    CloudMain& Cloud() { return static_cast<CloudMain&>(*main); }
    // Runs the command with the browser script posted; whether it came.
    bool Run(int id, std::function<void(LCloudExplorer&)> act)
    {
        // Tests that expect no browser pass nullptr here and check that the result is false.
        gBrowser.act = std::move(act);
        gBrowser.Post();
        main->Command(id, 0);
        // When the command ends before a browser opens, the script is still pending; clearing the
        // flag stops it from counting as posted beyond this run.
        gBrowser.posted = false;
        Drain();
        // The answer must describe this run alone: the failed-download test gets true, true and
        // then false from the same window.
        return gBrowser.acted;
    }
    // Joins caption and text with a bar, so one vector comparison checks the number, order and
    // wording of the alerts. Alerts pile up until Shown() is cleared, which tests do between
    // phases.
    std::vector<std::string> AlertLines()
    {
        std::vector<std::string> lines;
        for (const mvtest::ShownAlert& a : Shown())
            lines.push_back(a.caption + "|" + a.text);
        return lines;
    }

    // CloudMain keeps only a pointer to this object, so it must outlive every command the window
    // runs.
    mvtest::MemoryCloud cloud;
};

TEST_F(MVMainDialogCloud, SavingToDropboxSignsInSavesTheScoreAndUploadsItsBytesToTheChosenFolder)
{
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("song.mvd")));
    // Kept to prove later that the command itself rewrote the file on disk.
    const mvtest::FileBytes before = mvtest::ReadBytes(Doc("song.mvd"));
    main->Load(Doc("song.mvd").c_str());
    ASSERT_NE(Focused(), nullptr);
    mvtest::AddNote(*Focused(), 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    Focused()->CommitChange();
    // The score has to be modified at this point, or the save before the upload would not be
    // exercised.
    ASSERT_FALSE(Focused()->bUnmodified);
    // The stored token is refused: the browser sign-in, then a second test.
    cloud.authAnswers = {LCloudAuthNotAuthorized, LCloudAuthAuthorized};

    std::vector<std::string> callsWhenOpen;
    EXPECT_TRUE(Run(1353, [&](LCloudExplorer& e) {
        // A copy taken while the browser is open separates sign-in from transfer: test is refused,
        // authorize runs, test passes, and only then does the browser appear. The upload follows
        // as the fourth call, index 3.
        callsWhenOpen = cloud.calls;
        EXPECT_STREQ(e.GetStoredCaption(), "Choose a location to upload to");
        char text[260];
        EXPECT_STREQ(e.GetText(LCloudExplorerUpload::kFileNameId, text, sizeof text), "song.mvd");
        // Scores is the only folder under the root, so its first child gives the destination
        // /Scores/song.mvd. Without this step the upload goes to the root, as the failed transfer
        // further down shows.
        e.TVSelectItem(LCloudExplorer::kFolderTreeId,
                       e.TVGetFirstChild(LCloudExplorer::kFolderTreeId, e.TVGetRoot(LCloudExplorer::kFolderTreeId)));
        e.EnableControls();
        EXPECT_TRUE(mvtest::PressOk(e));
    }));
    EXPECT_EQ(Cloud().services, std::vector<int>{LCloudServiceDropbox});
    EXPECT_EQ(callsWhenOpen, (std::vector<std::string>{"test", "authorize", "test"}));
    EXPECT_EQ(cloud.scopes, (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(cloud.calls.size(), 4u);
    EXPECT_EQ(cloud.calls[3], "upload /Scores/song.mvd");
    EXPECT_TRUE(cloud.uploadOverwrite);

    // The changed score was saved first, and the saved bytes went up.
    EXPECT_TRUE(Focused()->bUnmodified);
    const mvtest::FileBytes saved = mvtest::ReadBytes(Doc("song.mvd"));
    // The file differs from its first state, so the added note reached the disk. The next check
    // then shows that the upload carried this new content and not the old.
    EXPECT_NE(saved, before);
    EXPECT_EQ(cloud.nodes["/Scores/song.mvd"].bytes, Text(saved));
    EXPECT_EQ(AlertLines(), std::vector<std::string>{"Upload completed|Your score was successfully uploaded"});
}

TEST_F(MVMainDialogCloud, UploadFailuresAreReportedAndWithoutAScoreNothingIsAsked)
{
    // No score: the tip, and the service is never asked.
    main->Command(1355, 0);
    // The service is recorded on entry to the override, before the base code finds that there is
    // no score. That is why services has an entry while cloud.calls stays empty.
    EXPECT_EQ(Cloud().services, std::vector<int>{LCloudServiceGoogleDrive});
    EXPECT_TRUE(cloud.calls.empty());

    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("song.mvd")));
    main->Load(Doc("song.mvd").c_str());
    // The service answers with another error: the message, no browser.
    cloud.authAnswers = {LCloudAuthTestFailed};
    // LCloudAuthTestFailed ends the command after one test, unlike LCloudAuthNotAuthorized, which
    // leads on to authorize.
    EXPECT_FALSE(Run(1355, nullptr));
    EXPECT_EQ(cloud.calls, std::vector<std::string>{"test"});
    ASSERT_EQ(AlertLines().size(), 1u);
    EXPECT_EQ(AlertLines()[0], "Upload Failed|Duveziz is unable to connect with your cloud service right now. Please "
                               "try again later. You may need to log out of your cloud account first.");

    // The sign-in does not complete: no message, no browser.
    Shown().clear();
    cloud.calls.clear();
    cloud.authAnswers = {LCloudAuthNotAuthorized};
    // With this result no second test follows authorize. The download test uses 1 and ends the
    // same way.
    cloud.authorizeResult = 2;
    EXPECT_FALSE(Run(1355, nullptr));
    EXPECT_EQ(cloud.calls, (std::vector<std::string>{"test", "authorize"}));
    EXPECT_TRUE(Shown().empty());

    // The transfer fails.
    cloud.calls.clear();
    // authAnswers is not refilled, so this run relies on the in-memory cloud accepting the sign-in
    // once its listed answers are used up.
    cloud.failTransfers = true;
    EXPECT_TRUE(Run(1355, [](LCloudExplorer& e) { EXPECT_TRUE(mvtest::PressOk(e)); }));
    EXPECT_EQ(cloud.calls.back(), "upload /song.mvd");
    EXPECT_EQ(AlertLines(), std::vector<std::string>{"Upload Failed|Upload to cloud service failed"});
    // count() is used because indexing with [] would itself create the missing entry.
    EXPECT_EQ(cloud.nodes.count("/song.mvd"), 0u);
}

TEST_F(MVMainDialogCloud, ADownloadedScoreOpensInATabAndItsFolderBecomesTheDefault)
{
    const std::string source = m_scratch.Root() + "/source.mvd";
    ASSERT_TRUE(mvtest::WriteScoreFile(source, 3, "From the cloud"));
    const mvtest::FileBytes bytes = mvtest::ReadBytes(source);
    cloud.AddFileBytes("/a.pdf", "%PDF-1.4");
    // The colon belongs to the remote name only: the download call must keep it, while the test
    // answers the save panel with bc.mvd.
    cloud.AddFileBytes("/b:c.mvd", Text(bytes));
    const std::string folder = m_docs + "/downloads";
    std::filesystem::create_directories(folder);
    // The answer is queued ahead of the command, since the save panel appears while the command
    // runs.
    ChoosePaths({folder + "/bc.mvd"});

    // The PDF and the score are chosen: the score is taken.
    EXPECT_TRUE(Run(1356, [](LCloudExplorer& e) {
        EXPECT_STREQ(e.GetStoredCaption(), "Choose a score to download");
        auto& download = static_cast<LCloudExplorerDownload&>(e);
        EXPECT_TRUE(download.bMultiSelect);
        // Command-A selects both files, yet the calls checked below hold a single download, the
        // score's.
        download.EvKeyDown(LKey(unsigned('A') | kLKeyCommand));
        e.EnableControls();
        EXPECT_TRUE(mvtest::PressOk(e));
    }));
    EXPECT_EQ(Cloud().services, std::vector<int>{LCloudServiceGoogleDrive});
    EXPECT_EQ(cloud.calls, (std::vector<std::string>{"test", "download /b:c.mvd"}));
    EXPECT_EQ(panels, std::vector<std::string>{"Choose a location to save the score"});
    EXPECT_EQ(mvtest::ReadBytes(folder + "/bc.mvd"), bytes);
    EXPECT_EQ(Files(), std::vector<std::string>{folder + "/bc.mvd"});
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(std::string(Focused()->title.text.GetString()), "From the cloud");
    char stored[260];
    LUserSettingGetString("Settings", "DefaultFolder", "", stored);
    // The stored default is the parent of the path chosen in the panel, here the downloads
    // subfolder and not m_docs.
    EXPECT_EQ(std::string(stored), folder);
    // Nothing of the transfer stays beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(MVMainDialogCloud, AFailedDownloadKeepsTheFileItWouldReplaceAndAChoiceWithoutAScoreLoadsNothing)
{
    cloud.AddFileBytes("/a.pdf", "%PDF-1.4");
    cloud.AddFileBytes("/b.mvd", "new bytes");
    // The save panel will be answered with this existing file, so a transfer that wrote straight
    // into it would lose the old bytes.
    ASSERT_TRUE(mvtest::WriteText(Doc("b.mvd"), "old bytes"));
    ChoosePaths({Doc("b.mvd")});

    cloud.failTransfers = true;
    EXPECT_TRUE(Run(1354, [](LCloudExplorer& e) {
        e.LVSetCurSel(LCloudExplorer::kFileListId, RowOf(e, "b.mvd"));
        e.EnableControls();
        EXPECT_TRUE(mvtest::PressOk(e));
    }));
    EXPECT_EQ(Cloud().services, std::vector<int>{LCloudServiceDropbox});
    EXPECT_EQ(cloud.calls.back(), "download /b.mvd");
    EXPECT_EQ(AlertLines(), std::vector<std::string>{"Download Error|Download Failed"});
    EXPECT_EQ(Text(mvtest::ReadBytes(Doc("b.mvd"))), "old bytes");
    EXPECT_TRUE(Files().empty());
    // One entry means that only the old b.mvd is there, with no partial download left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_docs), std::filesystem::directory_iterator()), 1);

    // Only the PDF: the message, and no save panel.
    Shown().clear();
    panels.clear();
    // Transfers work again, so the error that follows can only come from the choice of file.
    cloud.failTransfers = false;
    EXPECT_TRUE(Run(1354, [](LCloudExplorer& e) {
        e.LVSetCurSel(LCloudExplorer::kFileListId, RowOf(e, "a.pdf"));
        e.EnableControls();
        EXPECT_TRUE(mvtest::PressOk(e));
    }));
    EXPECT_EQ(AlertLines(),
              std::vector<std::string>{"Download Error|The selected item is not a Duveziz file. No new score loaded."});
    EXPECT_TRUE(panels.empty());
    EXPECT_TRUE(Files().empty());

    // A sign-in the user stops downloads nothing.
    cloud.calls.clear();
    cloud.authAnswers = {LCloudAuthNotAuthorized};
    cloud.authorizeResult = 1;
    EXPECT_FALSE(Run(1354, nullptr));
    EXPECT_EQ(cloud.calls, (std::vector<std::string>{"test", "authorize"}));
}


// The real Dropbox client of command 1353 against a loopback stand-in for
// the service's hosts.
class MVMainDialogDropBox : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        mvtest::MVMainDialogFixture::SetUp();
        std::string why;
        // GTEST_SKIP returns from SetUp, so the settings below are written only when the server is
        // running; TearDown still runs.
        if (!m_server.Start(why))
            GTEST_SKIP() << why;
        m_server.PointHostSettingsHere();
        // A stored token lets the account check pass without a browser sign-in. The same value
        // must come back in the upload's Authorization header as "Bearer tok-1".
        LUserSettingSetPassword(kLDropBoxSection, kLDropBoxTokenKey, "tok-1");
    }
    void TearDown() override
    {
        gBrowser.act = nullptr;
        gBrowser.posted = false;
        mvtest::MVMainDialogFixture::TearDown();
    }

    dropboxtest::Server m_server;
};

TEST_F(MVMainDialogDropBox, TheSaveCommandUploadsTheSavedScoresBytes)
{
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("song.mvd")));
    main->Load(Doc("song.mvd").c_str());
    ASSERT_NE(Focused(), nullptr);
    mvtest::AddNote(*Focused(), 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    Focused()->CommitChange();
    // The folder listing depends on the request body: the empty path gives one folder, Scores, and
    // any other path gives no entries. has_more is false in both, so one reply completes a
    // listing. An unexpected path gets a 404.
    m_server.SetRoute([](const dropboxtest::Request& r) {
        if (r.path == "/2/users/get_current_account")
            return dropboxtest::Reply(200, "{\"account_id\":\"dbid:1\"}");
        if (r.path == "/2/files/list_folder")
            return dropboxtest::Reply(
                200, r.body == "{\"path\":\"\"}"
                         ? "{\"entries\":[{\".tag\":\"folder\",\"name\":\"Scores\",\"path_display\":\"/Scores\"}],"
                           "\"cursor\":\"c\",\"has_more\":false}"
                         : "{\"entries\":[],\"cursor\":\"c\",\"has_more\":false}");
        if (r.path == "/2/files/upload")
            return dropboxtest::Reply(200, "{\"name\":\"song.mvd\"}");
        return dropboxtest::Reply(404, "{\"error_summary\":\"no route\"}");
    });

    gBrowser.act = [](LCloudExplorer& e) {
        PTreeNode* scores =
            e.TVGetFirstChild(LCloudExplorer::kFolderTreeId, e.TVGetRoot(LCloudExplorer::kFolderTreeId));
        // A failed ASSERT leaves only this lambda, not the test, so OK would not be pressed and
        // the checks after the command would still run.
        ASSERT_NE(scores, nullptr);
        e.TVSelectItem(LCloudExplorer::kFolderTreeId, scores);
        e.EnableControls();
        EXPECT_TRUE(mvtest::PressOk(e));
    };
    gBrowser.Post();
    main->Command(1353, 0);
    gBrowser.posted = false;
    Drain();
    EXPECT_TRUE(gBrowser.acted);

    std::vector<dropboxtest::Request> uploads;
    std::vector<std::string> paths;
    // paths keeps the order of all requests, to show that the account check came first; uploads
    // keeps whole requests for the header and body checks.
    for (const dropboxtest::Request& r : m_server.Requests()) {
        paths.push_back(r.path);
        if (r.path == "/2/files/upload")
            uploads.push_back(r);
    }
    EXPECT_EQ(paths.front(), "/2/users/get_current_account");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].Header("Authorization"), "Bearer tok-1");
    // The exact text pins both the destination, made of the selected folder and the score's file
    // name, and the overwrite mode.
    EXPECT_EQ(uploads[0].Header("Dropbox-API-Arg"), "{\"path\":\"/Scores/song.mvd\",\"mode\":\"overwrite\"}");
    EXPECT_TRUE(Focused()->bUnmodified);
    // The file is read after the command, so a match means the edited score was saved before its
    // bytes were sent.
    EXPECT_EQ(uploads[0].body, Text(mvtest::ReadBytes(Doc("song.mvd"))));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Upload completed");
}

} // namespace
