#include "library/net/LMiniZip.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include "library/core/LFile.h"
#include "library/core/LString.h"

LMiniZip gMiniZip;

namespace {

bool LMiniZipCopy(char* out, const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length > 259) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text ? text : "", length + 1);
    return true;
}

int LMiniZipCode(PZipResult result)
{
    switch (result) {
    case PZipResult::Done:
        return kLMiniZipOK;
    case PZipResult::Stopped:
        return kLMiniZipStopped;
    case PZipResult::Unreadable:
        return kLMiniZipBadZipFile;
    case PZipResult::UnsafeEntry:
        return kLMiniZipUnsafeEntry;
    case PZipResult::TooLarge:
        return kLMiniZipTooLarge;
    case PZipResult::WriteFailed:
        return kLMiniZipErrno;
    case PZipResult::BadPassword:
        return kLMiniZipBadPassword;
    }
    return kLMiniZipInternalError;
}

bool LMiniZipShouldStop(void* context, double)
{
    LProcessInterface* process = static_cast<LProcessInterface*>(context);
    return process && process->IsToStop();
}

// The last path component of an entry name ("" for a folder entry).
const char* LMiniZipLeafName(const char* name)
{
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// Names that must not be written anywhere: absolute, or with a ".."
// component (either separator counts).
bool LMiniZipIsSafeName(const char* name)
{
    if (!name || !name[0] || name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'))
        return false;
    for (const char* p = name; *p;) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

class LMiniZipReaderCloser {
public:
    explicit LMiniZipReaderCloser(PZipReader* reader) : m_reader(reader) {}
    LMiniZipReaderCloser(const LMiniZipReaderCloser&) = delete;
    LMiniZipReaderCloser& operator=(const LMiniZipReaderCloser&) = delete;
    ~LMiniZipReaderCloser() { PZipClose(m_reader); }

private:
    PZipReader* m_reader;
};

} // namespace

bool LMiniZip::LoadIfNotAlready()
{
    return IsLoaded();
}

int LMiniZip::ExtractCurrentFile(LMiniZipArchive& archive, const char* password)
{
    m_szError[0] = '\0';
    PZipEntryInfo info;
    if (!archive.reader || !PZipGetEntryInfo(archive.reader, archive.current, info))
        return kLMiniZipParamError;
    if (info.nameCut)
        return kLMiniZipUnsafeEntry;
    LMiniZipCopy(m_szCurrentFileName, info.name);
    const PZipResult result = PZipExtractEntry(archive.reader, archive.current, m_szDestination, password, m_bReplace,
                                               m_limits, &m_written, LMiniZipShouldStop, m_process, m_szError);
    return LMiniZipCode(result);
}

bool LMiniZip::ChangeFileDate(const char* path, const LZipEntryDate& date)
{
    if (!path)
        return false;
    struct tm when = {};
    when.tm_sec = date.tm_sec;
    when.tm_min = date.tm_min;
    when.tm_hour = date.tm_hour;
    when.tm_mday = date.tm_mday;
    when.tm_mon = date.tm_mon;
    when.tm_year = date.tm_year <= 1900 ? date.tm_year : date.tm_year - 1900;
    // Daylight saving as the system has it for that day.
    when.tm_isdst = -1;
    const time_t seconds = mktime(&when);
    if (seconds == static_cast<time_t>(-1))
        return false;
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool LZipFileIterator::Open(const char* path)
{
    m_files.SetSize(0);
    m_position = 0;
    if (!gMiniZip.LoadIfNotAlready())
        return false;
    PZipReader* reader = PZipOpen(path, nullptr);
    if (!reader)
        return false;
    LMiniZipReaderCloser closer(reader);
    const int64_t count = PZipGetEntryCount(reader);
    if (count < 0)
        return false;
    for (int64_t i = 0; i < count; ++i) {
        PZipEntryInfo info;
        if (!PZipGetEntryInfo(reader, static_cast<uint64_t>(i), info)) {
            m_files.SetSize(0);
            return false;
        }
        LZipFileIteratorFileDetails details;
        std::memcpy(details.m_szFileName, info.name, sizeof details.m_szFileName);
        details.m_uncompressedSize = info.size;
        if (!m_files.Add(details)) {
            m_files.SetSize(0);
            return false;
        }
    }
    m_position = 0;
    return true;
}

LZipFile::LZipFile(const char* path)
{
    if (LMiniZipCopy(m_szPath, path) && !LFile::_GetFolderFromPath(m_szFolder, m_szPath))
        m_szFolder[0] = '\0';
}

bool LZipFile::ExtractAllFiles(const char* destination)
{
    // Unpacked with the library rather than an unzip program, so that every
    // entry is checked and the sizes bounded; like an unzip with overwrite,
    // older files are replaced.
    if (!m_szPath[0] || !destination || !LFile::CreateFolderTree(destination, 0700))
        return false;
    LProcessInterfaceVoid process;
    LProcessZipFileExtractAll job;
    if (!LMiniZipCopy(job.m_szArchive, m_szPath) || !LMiniZipCopy(job.m_szDestination, destination))
        return false;
    return Process(process, job) == LProcessResultDone;
}

bool LZipFileExtractAllFiles(const char* archive, const char* destination)
{
    LZipFile file(archive);
    return file.ExtractAllFiles(destination);
}

bool LMiniZipFile::ExtractFile(const char* archive, const char* destination, const char* entry,
                               LZipExtractOptions* options)
{
    if (!gMiniZip.LoadIfNotAlready() || !destination || !LMiniZipIsSafeName(entry))
        return false;
    PZipReader* reader = PZipOpen(archive, nullptr);
    if (!reader)
        return false;
    LMiniZipReaderCloser closer(reader);
    LMiniZipArchive handle{reader, 0};
    if (!PZipLocateEntry(reader, entry, handle.current))
        return false;
    LZipExtractOptions defaults;
    LZipExtractOptions& how = options ? *options : defaults;
    LLockObjectLocker lock(gMiniZip.m_lock);
    if (!LMiniZipCopy(gMiniZip.m_szDestination, destination) ||
        !LFile::_MakeFilePath(gMiniZip.m_szOutputPath, destination, entry, ""))
        return false;
    gMiniZip.m_limits = how.limits;
    gMiniZip.m_written = how.written;
    gMiniZip.m_bReplace = how.replace;
    gMiniZip.m_process = how.process;
    const int result = gMiniZip.ExtractCurrentFile(handle, how.password);
    how.code = result;
    how.written = gMiniZip.m_written;
    gMiniZip.m_process = nullptr;
    return result == kLMiniZipOK;
}

bool LZipFileExtract(const char* archive, const char* entry, const char* destination, LZipExtractOptions* options)
{
    if (!entry || !destination || !LMiniZipIsSafeName(entry) || !LFile::CreateFolderTree(destination, 0700))
        return false;
    // The folders below the destination, a folder entry's own included, are
    // made by the checked extraction, which never follows a link on the way.
    return LMiniZipFile::ExtractFile(archive, destination, entry, options);
}

LProcessResult Process(LProcessInterface& process, LProcessZipFileExtractAll& job)
{
    process.SetProgress(0);
    LZipFileIterator files;
    if (!files.Open(job.m_szArchive)) {
        process.SetErrorF("Zip file could not be opened: \"%s\"", job.m_szArchive);
        return LProcessResultFailed;
    }
    const uint64_t count = files.GetCount();
    if (count > job.m_options.limits.maxEntries) {
        process.SetErrorF("The Zip file \"%s\" holds %llu entries, more than the limit of %llu.", job.m_szArchive,
                          static_cast<unsigned long long>(count),
                          static_cast<unsigned long long>(job.m_options.limits.maxEntries));
        return LProcessResultFailed;
    }
    LZipExtractOptions options = job.m_options;
    options.process = &process;
    options.written = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (process.IsToStop())
            return LProcessResultStopped;
        const char* name = files[i].m_szFileName;
        const char* leaf = LMiniZipLeafName(name);
        process.SetStatus(leaf[0] ? leaf : name, 0);
        options.code = kLMiniZipOK;
        if (!LZipFileExtract(job.m_szArchive, name, job.m_szDestination, &options)) {
            if (process.IsToStop())
                return LProcessResultStopped;
            if (options.code == kLMiniZipTooLarge)
                process.SetErrorF("The Zip file \"%s\" is larger than the limit: its entries unpack to more than "
                                  "%llu MB (stopped at \"%s\").",
                                  job.m_szArchive,
                                  static_cast<unsigned long long>(options.limits.maxTotalBytes >> 20), name);
            else if (options.code == kLMiniZipUnsafeEntry || !LMiniZipIsSafeName(name))
                process.SetErrorF("File could not be extracted from Zip file: \"%s\" would be written outside "
                                  "the destination folder",
                                  name);
            else if (options.code == kLMiniZipBadPassword)
                process.SetErrorF("File could not be extracted from Zip file: \"%s\" needs a password", name);
            else
                process.SetErrorF("File could not be extracted from Zip file: \"%s\"", name);
            return LProcessResultFailed;
        }
        process.SetProgress(static_cast<double>(i) / static_cast<double>(count));
    }
    return LProcessResultDone;
}
