/*
 * Follows up an abnormal end of the last run, prepares bug reports and handles the question about
 * opening score files. At start-up the run file decides whether the user is asked about a crash; a
 * yes leads on to the bug report page and a box of details to copy. The file type question has its
 * own path: the renewal at start marks it as due, the offer shows it in the info bar, and the
 * command handler stores the answer. These three share the "FileTypeRegistration" setting, where
 * empty means not answered yet.
 */
#include "mac/services/LProblemReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/utsname.h>
#include <unistd.h>

#include "library/core/LBugReport.h"
#include "library/core/LDiagnostics.h"
#include "library/core/LEncoders.h"
#include "library/core/LInstaller.h"
#include "library/core/LSettings.h"
#include "library/core/LStartup.h"
#include "library/core/LSystem.h"
#include "mac/dialogs/LAlert.h"
#include "mac/windows/LClipboard.h"
#include "mac/windows/LMainWindow.h"
#include "mac/services/LWebSites.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

constexpr const char* kLProblemReportTitle = "Abnormal Termination Detected";

// Set by an installation of this run whose user was never asked.
bool gLInstallerFileTypeQuestionDue = false;

void LProblemReportPause()
{
    // This is 0.6 seconds. nanosleep writes the time still left back into wait, so after a signal
    // the loop sleeps just the rest.
    timespec wait{0, 600000000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

} // namespace

// Asks in two steps, and the bug report follows only when both are answered with the first button.
// The short pause separates the two boxes.
void LHangDetectorAskAfterAbnormalEnd(PView* parent)
{
    const bool crashed = LAlertDisplayTopMostDialog(
        parent,
        "Did Duveziz hang or crash when last run?\r\n\r\nClick 'It Crashed' if Duveziz failed. Click 'Something "
        "Else' if it was because of something else (a hard logoff for example) or if you did not notice anything "
        "wrong or don't remember.",
        kLProblemReportTitle, "It Crashed", "Something Else");
    if (!crashed)
        return;
    LProblemReportPause();
    if (LAlertDisplayTopMostDialog(parent,
                                   "Oops! Duveziz had an abnormal termination. Help us fix this problem by clicking "
                                   "'Report Bug' below and entering a bug report for our developers.\r\n\r\nWe "
                                   "appreciate your help!",
                                   kLProblemReportTitle, "Report Bug", "No"))
        LDebugHangDetectorBugReport(true, parent);
}

void LDebugHangDetectorInit(PView* parent)
{
    const LHangDetectorRunFileState state = gLHangDetector.OpenRunFile(LHangDetector::GetStartRecord());
    // In these two states there is no earlier run to ask about, and opening the file again is not
    // needed.
    if (state == kLHangDetectorRunFileCreated || state == kLHangDetectorRunFileUnavailable)
        return;
    // The old file is gone: this run keeps one of its own, so that its own
    // end is noticed too.
    gLHangDetector.OpenRunFile(LHangDetector::GetStartRecord());
    // At start-up the window is not shown yet: the questions stand alone
    // rather than bring a blank window up behind them.
    PWindow* window = parent ? parent->GetWindow() : nullptr;
    // Other states get their new run file without a question.
    if (state == kLHangDetectorRunFileLeftBehind)
        LHangDetectorAskAfterAbnormalEnd(window && window->IsVisible() ? parent : nullptr);
}

// Writes the address or an empty string, and out must hold 260 bytes. The version is encoded
// because it stands in the query, where a space or "&" would break it.
void LBugReportPageAddress(char* out)
{
    char site[260];
    LWebSiteGetAddress(kLWebSiteMaker, site);
    LStringLongTemplate<char> version;
    LStringLongTemplateAppender<char> writer(version);
    LURIEncodeToWriterDirect(writer, LProgramGetVersionText());
    writer.Finish();
    // Larger than the 259 characters allowed, so that an address that is too long can still be
    // recognised by its length.
    char address[600];
    std::snprintf(address, sizeof address, "%s/software/bug.html?software=Duveziz&version=%s", site,
                  version.GetString());
    // A cut address would name another page: none then.
    if (std::strlen(address) > 259)
        address[0] = 0;
    std::memcpy(out, address, std::strlen(address) + 1);
}

// Replaces what out held and adds one line per fact. The system, fault and crash report lines are
// left out when there is nothing to show for them.
void LBugReportDetails(LStringLongTemplate<char>& out, const char* crashReportPath)
{
    char line[700];
    out = "";
    std::snprintf(line, sizeof line, "Program: Duveziz %s\n", LProgramGetVersionText());
    out.Append(line);
    utsname names;
    if (uname(&names) == 0) {
        std::snprintf(line, sizeof line, "System: %s %s %s\n", names.sysname, names.release, names.machine);
        out.Append(line);
    }
    char cpu[260];
    LMachineGetCPUDescription(cpu);
    const long cpus = sysconf(_SC_NPROCESSORS_CONF);
    std::snprintf(line, sizeof line, "Processor: %s (%ld CPUs)\n", cpu, cpus);
    out.Append(line);
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // The product is made in long long and then shifted down to MiB: 2,097,152 pages of 4,096
    // bytes give 8,192. sysconf returns -1 when it does not know a value, and the line then shows
    // 0.
    const long long mib = pages > 0 && pageSize > 0 ? (long long)pages * pageSize >> 20 : 0;
    std::snprintf(line, sizeof line, "Memory: %lld MiB\n", mib);
    out.Append(line);
    char iid[260];
    LInstallIIDGet(iid);
    std::snprintf(line, sizeof line, "Install ID: %s\n", iid);
    out.Append(line);
    char fault[260];
    LRDFaultGetLatest(fault);
    if (fault[0]) {
        std::snprintf(line, sizeof line, "Last fault: %s\n", fault);
        out.Append(line);
    }
    if (crashReportPath && crashReportPath[0]) {
        std::snprintf(line, sizeof line, "Crash report: %s\n", crashReportPath);
        out.Append(line);
    }
}

// Opens the web page first and then shows the details in a box, so that the user has somewhere to
// paste them.
void LDebugHangDetectorBugReport(bool lookForCrashReport, PView* parent)
{
    // The crash report stays where it is: nothing is sent without the
    // user's say, and the user can attach it.
    char report[260] = {};
    // A failed search must leave the path empty, because LBugReportDetails leaves out the line for
    // an empty path.
    if (lookForCrashReport && !LMacGetLatestCrashReport(report))
        report[0] = 0;
    char address[260];
    LBugReportPageAddress(address);
    // Without an address no page opens, but the details are still offered.
    if (address[0])
        LWebSiteOpen(address);
    // Kept apart from the message, so that "Copy" puts the details on the clipboard without the
    // request above them.
    LStringLongTemplate<char> details;
    LBugReportDetails(details, report);
    LStringLongTemplate<char> message;
    message = "Please copy these details into your bug report:\r\n\r\n";
    message.Append(details.GetString());
    if (LAlertDisplayTopMostDialog(parent, message.GetString(), "Bug Report Details", "Copy", "Close"))
        LClipboardCopyText(details.GetString());
}

void LInstallerRenewFileTypeRegistration()
{
    char answer[260];
    LUserSettingGetString("Settings", "FileTypeRegistration", "", answer);
    // A stored "1" registers the program again, an empty setting makes the question due, and any
    // other answer, such as "0", is left alone.
    if (std::strcmp(answer, "1") == 0)
        LInstaller::SetDefaultApplicationForFileExtension(".mvd");
    else if (!answer[0])
        gLInstallerFileTypeQuestionDue = true;
}

void LInstallerOfferFileTypeRegistration(LMainWindow& window)
{
    char answer[260];
    LUserSettingGetString("Settings", "FileTypeRegistration", "", answer);
    // Needs LInstallerRenewFileTypeRegistration to have run earlier in this process. The setting
    // is read again here, as an answer may have been stored since.
    if (answer[0] || !gLInstallerFileTypeQuestionDue)
        return;
    // Cleared before the question is shown, so that another call does not ask a second time.
    gLInstallerFileTypeQuestionDue = false;
    // In the info bar, not a modal question: the window stays usable.
    window.infoBar.Show("Do you want Duveziz to open score files (.mvd) when you open them on the desktop?", "Yes",
                        kCmFileTypeRegistrationYes, "No", kCmFileTypeRegistrationNo, nullptr, 0,
                        kCmFileTypeRegistrationNo);
}

// Takes the two commands of the info bar's buttons. False leaves any other command to the caller;
// true means handled, even when the registration failed.
bool LInstallerFileTypeCommand(int id, PView* parent)
{
    if (id != kCmFileTypeRegistrationYes && id != kCmFileTypeRegistrationNo)
        return false;
    const bool yes = id == kCmFileTypeRegistrationYes;
    // Stored before the registration is tried, so a yes is kept even if that fails, and the next
    // renewal tries again.
    LUserSettingSetString("Settings", "FileTypeRegistration", yes ? "1" : "0");
    // The registration runs only after a yes, and the error box only when it fails.
    if (yes && !LInstaller::SetDefaultApplicationForFileExtension(".mvd"))
        LAlert::DisplayOkError(parent, "Duveziz could not register itself for score files on this desktop.",
                               "Open Score Files with Duveziz");
    return true;
}
