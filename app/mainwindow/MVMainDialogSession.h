#pragma once

// The session file: which scores were open, with their auto-save files,
// and which tab was selected. The main window rewrites it whenever the set
// of open scores changes; the next start reads it to reopen the scores or,
// after a crash, to offer their auto-save files.

#include <cstdint>

#include "app/mainwindow/MVRecentFiles.h"
#include "library/core/LList.h"
#include "library/core/LSDF.h"
#include "library/core/LStream.h"
#include "library/core/LVector.h"

constexpr uint32_t kMVSessionFileType = 22;
constexpr uint16_t kMVSessionFileVersion = 1;
enum : uint16_t {
    kMVSessionChunkEntry = 4096,
    kMVSessionChunkScorePath = 4097,
    kMVSessionChunkAutoSavePath = 4098,
    kMVSessionChunkSelected = 4099,
};
// A session is a few hundred bytes a score: anything far larger is not one.
constexpr uint64_t kMVSessionMaxBytes = 1u << 20;
constexpr const char* kMVSessionFolder = "Session";
constexpr const char* kMVSessionFileName = "session";

// One score window's entry; empty texts where the chunk was absent.
struct MVSessionEntry {
    MVSessionEntry* next = nullptr;
    char szScorePath[260] = {};
    char szAutoSavePath[260] = {};
};

struct MVSessionContents {
    LList<MVSessionEntry> entries;
    // -1 until the selected-tab chunk is read.
    int32_t nSelected = -1;
};

// The file's bytes, one entry after another, then the selected tab.
class MVSessionWriter {
public:
    explicit MVSessionWriter(LSizedArray<unsigned char>& bytes);
    MVSessionWriter(const MVSessionWriter&) = delete;
    MVSessionWriter& operator=(const MVSessionWriter&) = delete;

    // Empty or null texts leave their chunk out.
    bool AddEntry(const char* scorePath, const char* autoSavePath);
    // True when every byte of the file was made.
    bool Finish(int32_t selected);

private:
    LOutputStreamByteArray m_stream;
    LSDFWriter<LOutputStreamByteArray> m_writer;
    bool m_ok = false;
};

// The entries and the selected tab of the bytes. False when the header is
// not a session's; entries before damaged bytes are kept, and an entry
// with a path that does not fit its buffer is dropped whole.
bool MVParseSession(const void* data, uint64_t size, MVSessionContents& out);
// The session file "session" of the "Session" folder into path (260 bytes).
bool MVSessionFilePath(char* path);
// Whether path names a regular file (a link to one counts).
bool MVSessionIsRegularFile(const char* path);
// Deletes the auto-save files ("*.mvd") of the "Session" folder; the
// session file itself stays.
void MVSessionCleanup();
