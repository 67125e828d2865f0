#pragma once

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LThread.h"
#include "library/sound/LSoundSource.h"

// The sound cache: numbered items in one folder, each a raw float file
// (n.aud), a peak overview (n.grf, two bytes per channel per 256 frames)
// and an information file (n.audinfo, tagged-chunk container of type 43).
// The process-wide manager hands out numbers, counts references and
// deletes items nobody uses.
//
// Several running instances share the folder. Every item this process
// references is held with an exclusive lock on its n.lck, and no instance
// deletes an item whose lock file another one holds.

constexpr unsigned short kLSoundCacheItemNone = 65535;    // silence, no file
constexpr unsigned short kLSoundCacheItemInvalid = 65534; // allocation failed
constexpr uint32_t kLSoundCacheInfoFileType = 43;
constexpr int kLSoundCacheFramesPerPeak = 256;

typedef unsigned short LSoundCacheItemHandle;

// The byte of an upper (positive) or lower (negative) block peak.
unsigned char LSoundCachePeakByteUpper(float peak);
unsigned char LSoundCachePeakByteLower(float peak);

struct LSoundCacheItemOriginalFileDetails {
    char path[260] = {0};
    long time = 0;
    unsigned long long size = 0;
    int32_t extra = 0;
};

class LSoundCache {
public:
    // The free bytes of a path's volume; tests put in their own.
    typedef uint64_t (*FreeSpaceFunction)(const char* path);

    LSoundCache();
    LSoundCache(const LSoundCache&) = delete;
    LSoundCache& operator=(const LSoundCache&) = delete;
    ~LSoundCache();

    void WorkingFolderSet(const char* folder);
    const char* GetWorkingFolder() const { return m_folder; }
    // Empty for 65,535; false when the path was cut.
    bool GetFilePath(unsigned short item, char* path, const char* extension) const;

    // False when stopped before the walk ended.
    bool Scan(LProcessInterface* process = nullptr);
    unsigned short ItemNumberGetNextAvailable();
    unsigned short ItemCreateNewAndIncRef();
    void IncRef(unsigned short item);
    void DecRef(unsigned short item);
    void CacheItemDelete(unsigned short item);
    void ItemsDeleteInvalid();
    void ItemsDelete(long before);
    void DeleteCachedFiles();

    unsigned short GetRefCount(unsigned short item);
    bool IsOnDisk(unsigned short item);

    void SetFreeSpaceFunction(FreeSpaceFunction function);
    uint64_t GetFreeSpaceBytes(const char* path) const;

private:
    // Takes the item's instance lock; false when another instance holds it.
    bool LockItem(unsigned short item);
    void UnlockItem(unsigned short item);
    // Deletes an item unless another instance holds its lock.
    bool DeleteIfUnused(unsigned short item);
    bool HeldElsewhere(unsigned short item);

    char m_folder[260];
    unsigned short* m_refs;   // 65,536
    unsigned char* m_onDisk;  // 65,536
    int* m_lockFD;            // 65,536, -1 when not held
    LLockObject m_lock;
    bool m_rescan = true;
    FreeSpaceFunction m_freeSpace;
};

extern LSoundCache gLSoundCache;

void LSoundCacheInit();
void LSoundCacheDestroy();
void LSoundCacheCleanup(int mode);

bool LSoundCacheItemIsValid(unsigned short item);
bool LSoundCacheItemAudioInfoGet(const char* path, int& rate, unsigned char& channels);
bool LSoundCacheItemLastAccessTimeGet(const char* path, long& time);
bool LSoundCacheItemHasValidOriginalFileDetails(const char* path, LSoundCacheItemOriginalFileDetails& details);
bool LSoundCacheFileModifiedTimeAndSizeGet(const char* path, long& time, unsigned long long& size);
// Writes n.audinfo: created when missing, locked exclusively within 3 s,
// truncated, then the container with rate and channels. False on failure.
bool LSoundCacheItemAudioInfoWrite(const char* path, int rate, unsigned char channels);

// Copies the source into the item (the caller holds a reference). 2 when
// the volume lacks the source's size plus 100 MiB, the sink could not
// open or a write came out short.
LProcessResult LSoundCacheItemAdd(LProcessInterface& process, LSoundSource& source, LSoundCacheItemHandle item,
                                  long long& frames);

// Creates or truncates n.aud and n.grf and keeps the running block peaks:
// shared by the cache sink and the cut-list sink.
class LSoundCachePeakWriter {
public:
    LSoundCachePeakWriter(unsigned short item, unsigned char channels);
    LSoundCachePeakWriter(const LSoundCachePeakWriter&) = delete;
    LSoundCachePeakWriter& operator=(const LSoundCachePeakWriter&) = delete;
    ~LSoundCachePeakWriter();

    bool IsOpen() const { return m_audFD >= 0 && m_grfFD >= 0 && m_upper && m_lower; }
    // False when a file write came out short.
    bool Write(const float* frames, long long count, bool cutListRule);
    // The record of a partial last block.
    bool Finish();
    bool Seek(long long frame);
    void Close();

private:
    bool PutRecord();
    bool FlushRecords();

    int m_audFD = -1;
    int m_grfFD = -1;
    unsigned char m_channels;
    long long m_blockFrames = 0;
    float* m_upper = nullptr;
    float* m_lower = nullptr;
    unsigned char m_records[4096];
    unsigned m_recordBytes = 0;
};

class LSoundCacheSink : public LSoundSinkBase {
public:
    static LSoundSink OpenSink(int rate, unsigned char channels, LSoundCacheItemHandle item, long long& frames);

    LSoundCacheSink(int rate, unsigned char channels, LSoundCacheItemHandle item, long long& frames);
    ~LSoundCacheSink() override;
    void Write(const float* frames, long long count) override;
    // Receives the failure bit as the sink closes.
    void SetFailureOut(bool* failed) { m_failureOut = failed; }

private:
    LSoundCachePeakWriter m_writer;
    bool* m_failureOut = nullptr;
    unsigned short m_item;
    long long& m_framesOut;
};

class LSoundCacheSource : public LSoundSourceBase {
public:
    // n.aud's path; error 19 when n.audinfo cannot be read.
    static LSoundSource OpenSource(const char* path);

    LSoundCacheSource(int rate, unsigned char channels, const char* path);
    ~LSoundCacheSource() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }

private:
    int m_fd = -1;
    long long m_offset = 0;
    long long m_position = 0;
    long long m_end = 0;
    long long m_frameSize;
};

// Reads whole frames at the descriptor's offset; the frames read (a
// shorter file or an error ends early).
long long LSoundCacheReadFrames(int fd, float* buffer, long long frames, long long frameSize);
