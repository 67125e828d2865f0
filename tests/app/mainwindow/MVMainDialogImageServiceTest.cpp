// A score image opened in the main window goes to the recognition service
// (here a scripted loopback server) through the progress dialog, and the
// MusicXML it answers becomes the score of a new tab.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "app/mainwindow/MVMainDialogLoad.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "tests/library/net/NetTestSupport.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/PrivateTempFiles.h"

namespace {

// Online whatever the machine's routes say; the service itself is real.
class MVOnlineMainDialog : public MainDialog {
public:
    bool IsInternetConnected() override { return true; }
};

class MVMainDialogImageService : public mvtest::MVMainDialogFixture {
protected:
    // The base fixture's main is declared as a MainDialog, so the subclass has to come in through
    // this factory for its IsInternetConnected to be the one asked.
    std::unique_ptr<MainDialog> MakeMain() override { return std::make_unique<MVOnlineMainDialog>(); }
};

TEST_F(MVMainDialogImageService, APictureBecomesTheScoreTheServiceAnswers)
{
    // One part with two measures, a whole C4 and a whole G4, which is where the barCount of 2 and
    // the staveCount of 1 checked below come from.
    const std::string musicxml = mvtest::MusicXMLDocument(mvtest::MusicXMLPart(
        {"<attributes><divisions>1</divisions></attributes>" + mvtest::MusicXMLNote("C", 4, "whole", 4),
         mvtest::MusicXMLNote("G", 4, "whole", 4)}));
    // Each answer is the raw HTTP text put on the wire; tabs holds the captions expected once the
    // load is over.
    struct Case {
        const char* what;
        std::string answer;
        std::vector<std::string> tabs;
        const char* alert; // caption of the one alert; null: none
    };
    const std::vector<Case> cases = {
        {"a score", "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(musicxml.size()) + "\r\n\r\n" + musicxml,
         {"scan"}, nullptr},
        {"a busy service", "HTTP/1.0 503 Busy\r\nContent-Length: 4\r\n\r\nbusy", {}, "Image Import Failed"},
        {"an empty answer", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", {}, "Image Import Failed"},
    };
    // The handler and the loop share this index: the handler picks its answer by it, so it may
    // move on only after Load has returned.
    size_t next = 0;
    // The handler reaches the server through this pointer, which must be set before the first
    // connection, so before the first Load.
    nettest::ScriptedServer* self = nullptr;
    nettest::ScriptedServer server([&](int fd, int) {
        self->Keep(nettest::ReadRequest(fd));
        nettest::SendAll(fd, cases[next].answer);
        // Closing the sending half marks the end of the answer while the socket can still be read.
        shutdown(fd, SHUT_WR);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    self = &server;
    LUserSettingSetString("WebPages", "ConversionService", server.Url("").c_str());
    // The length is given because the literal holds null bytes: 8 bytes of signature, 4 of chunk
    // length and 4 of chunk name make 16. Without it the string would end at the first null, after
    // 8 bytes.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    ASSERT_TRUE(mvtest::WriteText(Doc("scan.PNG"), png));

    for (; next < cases.size(); ++next) {
        const Case& c = cases[next];
        SCOPED_TRACE(c.what);
        // The score tab of an earlier case would otherwise be counted in Tabs().
        while (MVScoreWindow* w = main->scoreWindowPanel.GetFirst())
            main->CloseScoreWindow(w);
        Shown().clear();
        main->Load(Doc("scan.PNG").c_str());
        // Requests pile up over the cases, so case 0 expects 1 and case 2 expects 3. A fatal
        // check, as the next line indexes the list.
        ASSERT_EQ(server.Requests().size(), next + 1);
        // The whole request is compared, so the body must be the file's 16 bytes unchanged.
        EXPECT_EQ(server.Requests()[next], "POST /omr?type=0 HTTP/1.0\r\nHost: 127.0.0.1:" +
                                               std::to_string(server.Port()) + "\r\nContent-Length: 16\r\n\r\n" +
                                               png);
        EXPECT_EQ(Tabs(), c.tabs);
        if (c.alert) {
            ASSERT_EQ(Shown().size(), 1u);
            EXPECT_EQ(Shown()[0].caption, c.alert);
        } else {
            // The message may index the list, since gtest evaluates it only when the check fails,
            // and then there is an entry.
            EXPECT_TRUE(Shown().empty()) << Shown()[0].text;
            ASSERT_NE(Focused(), nullptr);
            EXPECT_EQ(Focused()->barCount, 2u);
            EXPECT_EQ(Focused()->staveCount, 1u);
        }
        // Checked after success and failure alike: no outcome may leave an image's temporary file
        // behind.
        EXPECT_TRUE(mvtest::PrivateImageTempFiles().empty());
    }
}

TEST_F(MVMainDialogImageService, ALargePdfIsRefusedBeforeAnythingIsSent)
{
    nettest::ScriptedServer server([](int, int) {});
    LUserSettingSetString("WebPages", "ConversionService", server.Url("").c_str());
    ASSERT_TRUE(mvtest::WriteText(Doc("book.pdf"), ""));
    // Stretches the empty file to 5 * 1024 * 1024 + 1 bytes without writing any content.
    ASSERT_EQ(truncate(Doc("book.pdf").c_str(), 5242881), 0);
    main->Load(Doc("book.pdf").c_str());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "File too large");
    // Counts connections rather than requests, so even one opened and dropped unused would show.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(Tabs().empty());
}

// What the job tells the progress dialog while it waits.
class RecordingProcess : public nettest::StopProcess {
public:
    // Line and text are joined so that one comparison checks both, along with the order and number
    // of the calls.
    void SetStatus(const char* text, int line) override { statuses.push_back(std::to_string(line) + ":" + text); }
    void SetProgressIndeterminateOn() override { indeterminate = true; }
    std::vector<std::string> statuses;
    bool indeterminate = false;
};

TEST(MVLoadImageFileDataJob, TellsTheWaitAndFillsTheAnswer)
{
    nettest::ScriptedServer server([](int fd, int) {
        nettest::ReadRequest(fd);
        nettest::SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 8\r\n\r\n<score/>");
        shutdown(fd, SHUT_WR);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    LUserSettingSetString("WebPages", "ConversionService", server.Url("").c_str());
    const std::string folder = nettest::MakeScratch("duveziz-imagejob-");
    const std::string path = folder + "/page.bmp";
    ASSERT_TRUE(mvtest::WriteText(path, "BM"));
    LVector<uint8_t> answer;
    // The job fills answer through this pointer, so the vector has to outlive the Process call.
    MVLoadImageFileData job{path.c_str(), &answer};
    RecordingProcess process;
    EXPECT_EQ(Process(process, job), LProcessResultDone);
    // Built with the item count, so the bytes need no terminating null.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.GetItems()), answer.GetCount()), "<score/>");
    EXPECT_EQ(process.statuses, std::vector<std::string>{"0:This may take a while..."});
    EXPECT_TRUE(process.indeterminate);
    nettest::RemoveScratch(folder);
}

} // namespace
