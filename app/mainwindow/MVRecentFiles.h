#pragma once

// The recent-file records of an older release, kept in the chunked file
// "recentfiles" of the user data folder. The list of today lives in the
// settings (LRecentFileList); this file is only read once, at start-up,
// to carry its records over, and then written back empty.

#include <cstdint>
#include <cstring>

#include "library/core/LList.h"
#include "library/core/LSDF.h"
#include "library/core/LVector.h"

constexpr uint32_t kMVRecentFilesFileType = 0xFFFFFFFFu;
constexpr uint16_t kMVRecentFilesFileVersion = 1;
// A file larger than this is not the list's: it is not read.
constexpr uint64_t kMVRecentFilesMaxBytes = 1u << 20;

struct MVRecentFile {
    MVRecentFile* next = nullptr;
    // A record counts only when this is not 0.
    long long nValue = 0;
    char szPath[260] = {};
};

// The file's valid records replace the list; a missing, locked or damaged
// file leaves it empty.
void MVLoadRecentFiles(LList<MVRecentFile>& list);
// Replaces the file in one step, private to the user.
void MVSaveRecentFiles(const LList<MVRecentFile>& list);

// The records of the file's bytes, appended to list. False when the header
// is not the list's; the records read before damaged bytes are kept.
bool MVParseRecentFiles(const void* data, uint64_t size, LList<MVRecentFile>& list);
// The file's bytes for the list.
bool MVEncodeRecentFiles(const LList<MVRecentFile>& list, LSizedArray<unsigned char>& bytes);
// Whole regular file at path into bytes, at most max of them, waiting up
// to 3 s for a shared lock. False for anything else.
bool MVReadSmallFile(const char* path, uint64_t max, LSizedArray<unsigned char>& bytes);

// A text chunk of at most 259 characters and its terminator into a
// 260-byte buffer. Any other chunk is passed over and false; out is then
// empty.
template <class S>
bool MVReadPathChunk(LSDFReaderChunk<S>& chunk, char* out)
{
    out[0] = 0;
    const uint64_t n = chunk.GetLength();
    if (chunk.GetType() != kLSDFTypeString || n == 0 || n > 260) {
        chunk.Skip();
        return false;
    }
    LSizedArray<unsigned char> bytes;
    if (!chunk.ReadData(bytes) || bytes.GetSize() != n || bytes.Get()[n - 1] != 0)
        return false;
    std::memcpy(out, bytes.Get(), n);
    return true;
}
