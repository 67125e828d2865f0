#pragma once

// Zip archives: listing, extracting one entry or all of them. The zip
// library is linked in on this build (platform/files/PZipArchive.h over libzip),
// so "loading" it always succeeds; every entry's name is checked before
// anything is written, and the bytes written are bounded.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LThread.h"
#include "library/core/LVector.h"
#include "platform/files/PZipArchive.h"

// The zip library's result codes.
constexpr int kLMiniZipOK = 0;
constexpr int kLMiniZipErrno = -1;
constexpr int kLMiniZipParamError = -102;
constexpr int kLMiniZipBadZipFile = -103;
constexpr int kLMiniZipInternalError = -104;
constexpr int kLMiniZipBadPassword = -106;
// What a checked extraction adds.
constexpr int kLMiniZipUnsafeEntry = -110;
constexpr int kLMiniZipTooLarge = -111;
constexpr int kLMiniZipStopped = -112;

// An entry's date, fields as in struct tm but the year in full (or, at
// 1900 or less, as stored).
struct LZipEntryDate {
    int tm_sec = 0, tm_min = 0, tm_hour = 0, tm_mday = 1, tm_mon = 0, tm_year = 1980;
};

// An open archive and its current entry.
struct LMiniZipArchive {
    PZipReader* reader = nullptr;
    uint64_t current = 0;
};

class LMiniZip {
public:
    bool LoadIfNotAlready();
    bool IsLoaded() const { return true; }

    // Extracts the current entry of archive to m_szOutputPath, which must be
    // m_szDestination joined with the entry's name (the entry is written
    // below m_szDestination, never through a link). Returns kLMiniZipOK or
    // one of the codes above; a failure leaves no output file.
    int ExtractCurrentFile(LMiniZipArchive& archive, const char* password);
    // Sets the file's modification and access time (the file itself, not
    // what a link points to).
    static bool ChangeFileDate(const char* path, const LZipEntryDate& date);

    char m_szCurrentFileName[260] = {};
    char m_szOutputPath[260] = {};
    char m_szDestination[260] = {};
    // Existing files are replaced, as an unzip over an older copy does.
    bool m_bReplace = true;
    PZipLimits m_limits;
    // Bytes written by the extraction so far, against m_limits.
    uint64_t m_written = 0;
    LProcessInterface* m_process = nullptr;
    char m_szError[260] = {};
    // The current entry's name and output path are shared: one extraction
    // at a time.
    LLockObject m_lock;
};

extern LMiniZip gMiniZip;

struct LZipFileIteratorFileDetails {
    char m_szFileName[260] = {};
    uint64_t m_uncompressedSize = 0;
};

class LZipFileIterator {
public:
    // Lists the archive's entries in archive order; false (an empty list)
    // when it cannot be read.
    bool Open(const char* path);

    uint64_t GetCount() const { return m_files.GetCount(); }
    bool IsValid() const { return m_position < m_files.GetCount(); }
    const LZipFileIteratorFileDetails& Get() const { return m_files[m_position]; }
    const LZipFileIteratorFileDetails& operator[](uint64_t i) const { return m_files[i]; }
    void First() { m_position = 0; }
    void Next() { ++m_position; }

    LVector<LZipFileIteratorFileDetails> m_files;
    uint64_t m_position = 0;
};

class LZipFile {
public:
    explicit LZipFile(const char* path);
    // Unpacks every entry into the folder (made when missing), replacing
    // older files; true when all were written.
    bool ExtractAllFiles(const char* destination);

    char m_szPath[260] = {};
    char m_szFolder[260] = {};
};

bool LZipFileExtractAllFiles(const char* archive, const char* destination);

// How entries are extracted.
struct LZipExtractOptions {
    const char* password = nullptr;
    // Its stop request is asked while an entry is written.
    LProcessInterface* process = nullptr;
    PZipLimits limits;
    // An existing file of the entry's name is replaced, else refused.
    bool replace = true;
    // Bytes written so far, counted against the limits.
    uint64_t written = 0;
    // What the last extraction gave: kLMiniZipOK or a failure's code.
    int code = kLMiniZipOK;
};

class LMiniZipFile {
public:
    // Extracts the named entry below the folder; false when the archive or
    // the entry is missing, the name is unsafe or the extraction fails.
    static bool ExtractFile(const char* archive, const char* destination, const char* entry,
                            LZipExtractOptions* options = nullptr);
};

// A file entry: its folder is made, then it is extracted; a folder entry
// (ending in "/"): that folder is made inside the destination.
bool LZipFileExtract(const char* archive, const char* entry, const char* destination,
                     LZipExtractOptions* options = nullptr);

struct LProcessZipFileExtractAll {
    char m_szArchive[260] = {};
    char m_szDestination[260] = {};
    LZipExtractOptions m_options;
};

// Every entry in order, with progress and the stop request; 0 done, 1
// stopped, 2 failed with the error text set.
LProcessResult Process(LProcessInterface& process, LProcessZipFileExtractAll& job);
