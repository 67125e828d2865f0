/*
 * Checks what a program start does when it finds a run file left by an earlier run, and how the
 * user's answers lead on to the bug page. Alerts go to a scripted presenter and page launches to a
 * recorder, so a test queues answers in gAnswers, plants a run file, starts the hang detector and
 * reads gShown and gOpened. These lists are globals because both hooks are free functions, and
 * SetUp empties them for the next test. A planted file has to be in place before
 * LDebugHangDetectorInit, which decides from it whether to ask.
 */
#include "tests/support/LMacWindowFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/LBugReport.h"
#include "library/core/LDiagnostics.h"
#include "library/core/LSettings.h"
#include "library/core/LStartup.h"
#include "mac/dialogs/LAlert.h"
#include "mac/windows/LMainWindow.h"
#include "mac/services/LProblemReport.h"
#include "platform/files/PDesktop.h"

namespace {

namespace fs = std::filesystem;

struct Shown {
    std::string heading;
    std::string message;
    std::string first;
    std::string second;
};

std::vector<Shown> gShown;
std::deque<int> gAnswers;
std::vector<std::string> gOpened;

// With no answer queued it returns 2, the second button, which ends the questions at the first
// alert. Tests that queue nothing rely on this.
int Answer(const LAlert& alert)
{
    gShown.push_back({alert.GetHeading(), alert.GetMessage(), alert.GetButtonText(0), alert.GetButtonText(1)});
    if (gAnswers.empty())
        return 2;
    const int answer = gAnswers.front();
    gAnswers.pop_front();
    return answer;
}

bool RecordOpen(const char* const* argv, void*)
{
    // argv[0] is the launching program, so the page address is the argument after it.
    gOpened.push_back(argv[1]);
    return true;
}

void WriteRecord(const std::string& path, const LHangDetectorRecord& record)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&record.seconds), 8);
    out.write(reinterpret_cast<const char*>(&record.milliseconds), 8);
}

class LProblemReportTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        gShown.clear();
        gAnswers.clear();
        gOpened.clear();
        LAlert::SetPresenter(Answer);
        PDesktopSetLauncher(RecordOpen, nullptr);
        // A detector still running is ended first, so that removing the file below leaves the test
        // with neither a detector nor a run file.
        LDebugHangDetectorDestroy();
        m_path = gLHangDetector.GetPath();
        ASSERT_FALSE(m_path.empty());
        fs::remove(m_path);
    }
    void TearDown() override
    {
        LDebugHangDetectorDestroy();
        PDesktopSetLauncher(nullptr, nullptr);
        LAlert::SetPresenter(nullptr);
        LMacWindowFixture::TearDown();
    }
    // A run file as a killed run leaves it, its record off by ms.
    void LeaveRunFile(int64_t offMs)
    {
        LHangDetectorRecord record = LHangDetector::GetStartRecord();
        record.seconds -= 10;
        // Both values move back ten seconds, so offMs alone makes them disagree: with 1900 the
        // seconds drop by 10 and the milliseconds by 8100. The cast keeps the low 32 bits, so a
        // start value smaller than the amount taken off wraps around.
        record.milliseconds = uint32_t(record.milliseconds - 10000 + offMs);
        WriteRecord(m_path, record);
    }
    std::string m_path;
};

TEST_F(LProblemReportTest, ANormalStartAsksNothingAndAQuitLeavesNoRunFile)
{
    LDebugHangDetectorInit(nullptr);
    EXPECT_TRUE(gShown.empty());
    EXPECT_TRUE(fs::exists(m_path));
    EXPECT_GE(gLHangDetector.GetDescriptor(), 0);
    LDebugHangDetectorDestroy();
    // symlink_status does not follow links, so even a dangling link left at the path would count
    // as a leftover.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_path)));
}

TEST_F(LProblemReportTest, ARunFileOffByMoreThanTwoSecondsAsksNothing)
{
    struct Case {
        int64_t offMs;
        bool asks;
    };
    // The cases lie 100 ms to either side of the two second limit, in both directions.
    for (const Case& c : {Case{1900, true}, Case{-1900, true}, Case{2100, false}, Case{-2100, false}}) {
        SCOPED_TRACE(c.offMs);
        gShown.clear();
        LeaveRunFile(c.offMs);
        LDebugHangDetectorInit(nullptr);
        // No answer is queued, so Answer gives 2 and no page opens, which the check after the loop
        // confirms.
        ASSERT_EQ(gShown.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(gShown[0].heading, "Abnormal Termination Detected");
            EXPECT_EQ(gShown[0].first, "It Crashed");
            EXPECT_EQ(gShown[0].second, "Something Else");
        }
        // This run keeps a file of its own.
        EXPECT_GE(gLHangDetector.GetDescriptor(), 0);
        LDebugHangDetectorDestroy();
    }
    EXPECT_TRUE(gOpened.empty());
}

TEST_F(LProblemReportTest, SomethingElseAsksNothingMore)
{
    LeaveRunFile(0);
    gAnswers = {2};
    LDebugHangDetectorInit(nullptr);
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_TRUE(gOpened.empty());
}

// "It Crashed", "Report Bug": the page carries the program and version
// only; the machine data is shown to copy.
TEST_F(LProblemReportTest, ItCrashedThenReportBugOpensThePageAndShowsTheDetails)
{
    LUserSettingSetString("Software", "IID", "abcdefghijk");
    LeaveRunFile(0);
    // One answer for each alert in turn: "It Crashed", "Report Bug", then the details.
    gAnswers = {1, 1, 2};
    LDebugHangDetectorInit(nullptr);
    ASSERT_EQ(gShown.size(), 3u);
    EXPECT_EQ(gShown[1].first, "Report Bug");
    EXPECT_EQ(gShown[1].second, "No");
    EXPECT_NE(gShown[1].message.find("We appreciate your help!"), std::string::npos);
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0], std::string("https://reriru.example/software/bug.html?software=Duveziz&version=") +
                              LProgramGetVersionText());
    EXPECT_EQ(gShown[2].heading, "Bug Report Details");
    EXPECT_NE(gShown[2].message.find("Program: Duveziz"), std::string::npos) << gShown[2].message;
    EXPECT_NE(gShown[2].message.find("Install ID: abcdefghijk"), std::string::npos);
    EXPECT_NE(gShown[2].message.find("Memory: "), std::string::npos);

    // "No" at the second question opens nothing.
    gShown.clear();
    gOpened.clear();
    // The order matters: ending the detector removes its run file, so a file planted before this
    // call would be lost and the next start would ask nothing.
    LDebugHangDetectorDestroy();
    LeaveRunFile(0);
    gAnswers = {1, 2};
    LDebugHangDetectorInit(nullptr);
    EXPECT_EQ(gShown.size(), 2u);
    EXPECT_TRUE(gOpened.empty());
}

TEST_F(LProblemReportTest, ARunFileHeldByARunningInstanceIsLeftAlone)
{
    // A second detector on the same path plays the running instance. It holds the file to the end
    // of the test, so the program's own detector gets no descriptor and asks nothing, although a
    // run file exists.
    LHangDetector other(m_path.c_str());
    ASSERT_EQ(other.OpenRunFile(LHangDetector::GetStartRecord()), kLHangDetectorRunFileCreated);
    LDebugHangDetectorInit(nullptr);
    EXPECT_TRUE(gShown.empty());
    EXPECT_EQ(gLHangDetector.GetDescriptor(), -1);
    EXPECT_TRUE(fs::exists(m_path));
}

TEST_F(LProblemReportTest, TheFileTypeAnswersAreKept)
{
    // Quit is no file type answer, so the handler returns false and leaves it to others. "No" is
    // taken and stored as "0".
    EXPECT_FALSE(LInstallerFileTypeCommand(kCmQuit, nullptr));
    EXPECT_TRUE(LInstallerFileTypeCommand(kCmFileTypeRegistrationNo, nullptr));
    char answer[260];
    LUserSettingGetString("Settings", "FileTypeRegistration", "", answer);
    EXPECT_STREQ(answer, "0");
    EXPECT_TRUE(gShown.empty());
}

} // namespace
