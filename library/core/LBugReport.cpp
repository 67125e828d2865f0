/*
 * Supplies the texts that accompany a bug report: the version, a short machine description and the
 * opening line of the newest crash report. Machine data and crash line are put together in fixed
 * stack buffers and leave through the same percent-encoding helper. For the crash line, the folder
 * is resolved, scanned for the greatest matching path, and the head of that one file is read; a
 * step that fails on the way leaves the output empty.
 */
#include "library/core/LBugReport.h"

#include <cstdio>
#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

#include "library/core/LEncoders.h"
#include "library/core/LFile.h"
#include "library/core/LFolder.h"
#include "platform/files/PReadFile.h"

namespace {

// A crash report starts with its summary; nothing more of it is sent.
constexpr uint64_t kLBugReportLineBytes = 256;

void LBugReportEncode(LStringLongTemplate<char>& out, const char* text)
{
    out = "";
    LStringLongTemplateAppender<char> writer(out);
    LURIEncodeToWriterDirect(writer, text);
    writer.Finish();
}

} // namespace

const char* LProgramGetVersionText()
{
    // The one version the About box, the installer's bookkeeping, the
    // reports and the web pages show.
    return "12.06";
}

void LDebugGetMachineDataForBugReport(LStringLongTemplate<char>& out)
{
    char text[600];
    utsname names;
    if (uname(&names) != 0) {
        std::strcpy(names.sysname, "unknown");
        names.release[0] = 0;
        names.machine[0] = 0;
    }
    // A negative or zero answer from sysconf gives 0 MB. The product is taken in long long before
    // the division: 4194304 pages of 4096 bytes give 16384 MB.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const long long megabytes = pages > 0 && pageSize > 0 ? (long long)pages * pageSize / (1024 * 1024) : 0;
    std::snprintf(text, sizeof text, "%s %s; %s; %lld MB", names.sysname, names.release, names.machine, megabytes);
    LBugReportEncode(out, text);
}

void LRDFaultGetLatestInFolder(const char* folder, LStringLongTemplate<char>& out)
{
    out = "";
    if (!folder || !folder[0])
        return;
    // The names carry the time, year first: the greatest is the newest.
    char newest[260] = {};
    LFile::FolderIterator it;
    if (it.Open(folder, "Duveziz-*.crash")) {
        char path[260];
        do {
            // In a do-while loop, continue goes to the it.Next() test, so a skipped entry still
            // advances the scan.
            if (it.IsFolder() || !it.GetFilePath(path))
                continue;
            if (std::strcmp(path, newest) > 0)
                std::strcpy(newest, path);
        } while (it.Next());
    }
    if (!newest[0])
        return;
    const int fd = POpenRegularFile(newest, 1024 * 1024);
    if (fd < 0)
        return;
    char line[kLBugReportLineBytes + 1];
    ssize_t length = 0;
    // One read may deliver less than asked, so reading goes on until 256 bytes, the end of the
    // file or an error; bytes already read are kept.
    while (length < ssize_t(kLBugReportLineBytes)) {
        const ssize_t n = read(fd, line + length, kLBugReportLineBytes - length);
        if (n <= 0)
            break;
        length += n;
    }
    close(fd);
    line[length < 0 ? 0 : length] = 0;
    for (char* p = line; *p; ++p)
        if (*p == '\n' || *p == '\r') {
            *p = 0;
            break;
        }
    LBugReportEncode(out, line);
}

void LRDFaultGetLatest(LStringLongTemplate<char>& out)
{
    char folder[260];
    if (!LFile::GetUserDataFolderAppSubFolder("Logs", folder)) {
        out = "";
        return;
    }
    LRDFaultGetLatestInFolder(folder, out);
}
