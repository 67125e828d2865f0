#pragma once

#include <cstdint>
#include <cstring>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include "library/core/LDebugObject.h"
#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LThread.h"
#include "library/core/LVector.h"
#include "platform/files/PReadFile.h"

// File handles over POSIX descriptors, the four stream kinds every reader
// and writer of the system is built on, file locks with time limits, and a
// few helpers on top (whole texts, chunked writes, a bit reader, data
// files).

// Tries a non-blocking flock operation (LOCK_SH | LOCK_NB or LOCK_EX |
// LOCK_NB) and retries with doubling pauses while another holder keeps the
// file locked; 0 on success, -1 when the time ran out or any other error
// occurred. The descriptor stays open either way.
int flocktimed(int fd, int operation, uint32_t ms);

// Opens with a lock taken at once without waiting (lockOperation LOCK_SH or
// LOCK_EX; 0 for none) and close-on-exec. O_TRUNC in flags is applied only
// after the lock was granted, so a file held by another process is never
// emptied. -1 on failure, errno telling why (EWOULDBLOCK: locked elsewhere).
int LOpenLocked(const char* path, int flags, mode_t mode, int lockOperation);

// Read operations on a descriptor; does not own it.
class LReadFileRef : public LDebugObject {
public:
    LReadFileRef() = default;
    explicit LReadFileRef(int fd) : m_fd(fd) {}

    bool IsOpen() const { return m_fd >= 0; }
    int GetFD() const { return m_fd; }

    // Reads until n bytes are in or the file ends; returns the bytes read.
    uint64_t Read(void* dst, uint64_t n);
    // One line, one byte per read: CR LF and LF CR are one line end, CR CR
    // and LF LF two. Keeps at most size - 1 characters and always
    // terminates dst. False only at the end of the file when not even an
    // empty line was read.
    bool ReadLine(char* dst, uint64_t size);
    // One read of up to size bytes; dst (size + 1 bytes) is terminated after
    // what was read. Returns the bytes read, 0 at the end or on failure.
    uint64_t ReadStringUTF8(char* dst, uint64_t size);

    // The descriptor's offset; -1 on failure.
    int64_t Tell64() const;
    bool Seek64(int64_t position);
    // The file's size; 0 when it cannot be examined.
    uint64_t GetSize64() const;

protected:
    int m_fd = -1;
};

// A descriptor opened read-only, owned.
class LReadFile : public LReadFileRef {
public:
    LReadFile() = default;
    explicit LReadFile(const char* path) { Open(path); }
    LReadFile(const LReadFile&) = delete;
    LReadFile& operator=(const LReadFile&) = delete;
    ~LReadFile() { Close(); }

    // Only a regular file opens (POpenRegularFile: a FIFO or device never
    // blocks the open). A shared lock is taken in the same call without
    // waiting: a file held exclusively elsewhere fails at once, errno
    // EWOULDBLOCK.
    bool Open(const char* path);
    // Opens, then waits up to ms for the shared lock; without it the file
    // is closed again.
    bool Open(const char* path, uint32_t ms);
    void Close();
    // Why the last Open failed; None after a success or a lock not had.
    PReadFileError GetOpenError() const { return m_openError; }

private:
    bool OpenLocked(const char* path, uint32_t ms, bool wait);

    PReadFileError m_openError = PReadFileError::None;
};

// An LReadFile with an 8192-byte buffer.
class LReadFileBuffered : public LReadFile {
public:
    static constexpr uint64_t kBufferSize = 8192;

    LReadFileBuffered() = default;
    explicit LReadFileBuffered(const char* path) { Open(path); }

    bool Open(const char* path);
    bool Open(const char* path, uint32_t ms);
    void Close();

    // Large reads with an empty buffer go straight to the destination.
    uint64_t Read(void* dst, uint64_t n);
    // LF, CR or CR LF ends a line; otherwise as LReadFileRef::ReadLine.
    bool ReadLine(char* dst, uint64_t size);

    // Through the buffer: what it holds, or one read.
    uint64_t ReadStringUTF8(char* dst, uint64_t size);

    // The position of the next byte delivered.
    uint64_t Tell64() const { return m_offset - (m_count - m_position); }
    bool Seek64(int64_t position);
    bool SeekOffset64(int64_t offset);

protected:
    void Reset(uint64_t offset)
    {
        m_position = m_count = 0;
        m_offset = offset;
    }
    bool Refill();

    unsigned char m_buffer[kBufferSize];
    uint64_t m_position = 0;
    uint64_t m_count = 0;
    // The descriptor's offset, followed here so that a position costs no
    // system call.
    uint64_t m_offset = 0;
};

// Write operations on a descriptor; does not own it.
class LWriteFileRef : public LDebugObject {
public:
    LWriteFileRef() = default;
    explicit LWriteFileRef(int fd) : m_fd(fd) {}

    bool IsOpen() const { return m_fd >= 0; }
    int GetFD() const { return m_fd; }

    // Writes until all n bytes are out or a write fails; the bytes written.
    uint64_t Write(const void* data, uint64_t n);
    // The text without its terminator; true when all of it was written (an
    // empty text always is).
    bool WriteString(const char* text);
    bool WriteStringUTF8(const char* text) { return WriteString(text); }

    int64_t Tell64() const;
    bool Seek64(int64_t position);
    bool Truncate64(uint64_t size);
    bool Flush();

protected:
    int m_fd = -1;
};

// A descriptor opened for reading and writing, owned.
class LWriteFile : public LWriteFileRef {
public:
    LWriteFile() = default;
    LWriteFile(const char* path, uint32_t ms) { Open(path, ms); }
    LWriteFile(const LWriteFile&) = delete;
    LWriteFile& operator=(const LWriteFile&) = delete;
    ~LWriteFile() { Close(); }

    // Creates the file when missing, waits up to ms for an exclusive lock
    // and only then empties it; without the lock the file is left as it
    // was and the handle stays closed.
    bool Open(const char* path, uint32_t ms, mode_t mode = 0666);
    // The same with the lock tried once: a file held elsewhere fails at once.
    bool OpenNoWait(const char* path, mode_t mode = 0666);
    void Close();
};

// Buffered file input.
template <class F>
class LInputStreamFileBase : public F {
public:
    // Opens a regular file read-only and waits up to ms for a shared lock.
    bool Open(const char* path, uint32_t ms)
    {
        m_size = 0;
        if (!F::Open(path, ms))
            return false;
        m_size = F::GetSize64();
        return true;
    }

    uint64_t Tell64() const { return F::Tell64(); }
    bool SeekOffset64(int64_t offset) { return F::SeekOffset64(offset); }
    bool SeekOffset(int32_t offset) { return F::SeekOffset64(offset); }

    // Bytes between the position and the end of the file.
    uint64_t GetBytesLeft64()
    {
        m_size = F::GetSize64();
        const uint64_t position = Tell64();
        return m_size > position ? m_size - position : 0;
    }
    // Whether n more bytes are there; asks the file only when the size seen
    // before is too small.
    bool HasBytesLeft64(uint64_t n)
    {
        const uint64_t position = Tell64();
        if (m_size >= position && m_size - position >= n)
            return true;
        return GetBytesLeft64() >= n;
    }

private:
    uint64_t m_size = 0;
};

// Memory input over a block the caller keeps alive.
class LInputStreamBufferBase : public LDebugObject {
public:
    LInputStreamBufferBase() = default;
    LInputStreamBufferBase(const void* data, uint64_t size) { Open(data, size); }

    bool Open(const void* data, uint64_t size)
    {
        m_start = static_cast<const unsigned char*>(data);
        m_size = data ? size : 0;
        m_current = m_start;
        m_left = m_size;
        m_open = true;
        return true;
    }
    void Close()
    {
        m_start = m_current = nullptr;
        m_size = m_left = 0;
        m_open = false;
    }
    bool IsOpen() const { return m_open; }

    uint64_t Read(void* dst, uint64_t n)
    {
        if (n > m_left)
            n = m_left;
        if (n) {
            std::memcpy(dst, m_current, n);
            m_current += n;
            m_left -= n;
        }
        return n;
    }
    uint64_t Tell64() const { return m_size - m_left; }
    // Clamped to the block.
    bool SeekOffset64(int64_t offset)
    {
        uint64_t position = m_size - m_left;
        if (offset >= 0) {
            const uint64_t step = static_cast<uint64_t>(offset);
            position = step > m_left ? m_size : position + step;
        } else {
            const uint64_t back = 0 - static_cast<uint64_t>(offset);
            position = back > position ? 0 : position - back;
        }
        m_current = m_start + position;
        m_left = m_size - position;
        return true;
    }
    bool SeekOffset(int32_t offset) { return SeekOffset64(offset); }

    uint64_t GetBytesLeft64() const { return m_left; }
    bool HasBytesLeft64(uint64_t n) const { return n <= m_left; }
    const unsigned char* GetData() const { return m_start; }
    uint64_t GetSize() const { return m_size; }

private:
    const unsigned char* m_start = nullptr;
    const unsigned char* m_current = nullptr;
    uint64_t m_size = 0;
    uint64_t m_left = 0;
    bool m_open = false;
};

using LInputStreamFile = LInputStreamFileBase<LReadFileBuffered>;
using LInputStreamBuffer = LInputStreamBufferBase;

// Direct file output, unbuffered.
template <class F>
class LOutputStreamFileBase : public F {
public:
    uint64_t WriteBase(const void* data, uint64_t n)
    {
        if (!data)
            return 0;
        return F::Write(data, n);
    }
    // The descriptor's offset; 0 when it cannot be had.
    uint64_t Tell64() const
    {
        const int64_t offset = F::Tell64();
        return offset > 0 ? static_cast<uint64_t>(offset) : 0;
    }
    bool SeekBase(uint64_t position)
    {
        if (position > static_cast<uint64_t>(INT64_MAX))
            return false;
        return F::Seek64(static_cast<int64_t>(position));
    }
};

// Memory output into an array the caller owns.
class LOutputStreamByteArrayBase : public LDebugObject {
public:
    // Binds the array and empties it.
    bool Open(LSizedArray<unsigned char>& array)
    {
        array.SetArrayCapacity(0);
        m_array = &array;
        m_capacity = 0;
        m_position = 0;
        return true;
    }
    bool IsOpen() const { return m_array != nullptr; }
    void Close() { m_array = nullptr; }

    // Doubles the array when full; n, or 0 when nothing is bound, data
    // is null or growing failed (the array is then left as it was).
    uint64_t WriteBase(const void* data, uint64_t n);
    uint64_t Tell64() const { return m_array ? m_position : 0; }
    // Only within the bytes written so far.
    bool SeekBase(uint64_t position)
    {
        if (!m_array || position > m_array->GetSize())
            return false;
        m_position = position;
        return true;
    }
    uint64_t GetCapacity() const { return m_capacity; }

private:
    bool Grow(uint64_t needed);

    LSizedArray<unsigned char>* m_array = nullptr;
    uint64_t m_capacity = 0;
    uint64_t m_position = 0;
};

// Adds the write that reports progress and can be stopped.
template <class Base>
class LOutputStream : public Base {
public:
    static constexpr uint64_t kPieceSize = 8192;

    // Writes in pieces of 8192 bytes, setting the progress and asking
    // IsToStop after each: 0 when all was written, 1 when stopped before
    // the end, 2 when a piece was written short.
    LProcessResult Write(LProcessInterface& pi, const void* data, uint64_t n)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        uint64_t done = 0;
        while (done < n) {
            const uint64_t piece = n - done < kPieceSize ? n - done : kPieceSize;
            if (Base::WriteBase(bytes + done, piece) != piece)
                return LProcessResultFailed;
            done += piece;
            pi.SetProgress(static_cast<double>(done) / static_cast<double>(n));
            if (pi.IsToStop() && done < n)
                return LProcessResultStopped;
        }
        return LProcessResultDone;
    }
};

class LOutputStreamFile : public LOutputStream<LOutputStreamFileBase<LWriteFile>> {
public:
    LOutputStreamFile() = default;
    virtual ~LOutputStreamFile() { Close(); }
};

class LOutputStreamByteArray : public LOutputStream<LOutputStreamByteArrayBase> {
public:
    LOutputStreamByteArray() = default;
    explicit LOutputStreamByteArray(LSizedArray<unsigned char>& array) { Open(array); }
    // The array is the caller's and stays as it is.
    virtual ~LOutputStreamByteArray() = default;
};

// Writes a memory block to a file in pieces of 10240 bytes, asking
// IsToStop before each piece and setting the progress after it: 0 done, 1
// stopped, 2 when a piece was written short.
LProcessResult LProcessFileWrite(LProcessInterface& pi, LWriteFileRef& file, const void* data,
                                 uint64_t n);

// Loads a whole regular file as text: opened read-only, a shared lock
// waited for up to 5000 ms, at most maxBytes (a file larger at the open is
// refused before memory is taken, one that grows past it while read is
// refused too); the text's length is the bytes read and it is terminated.
// False when the file cannot be opened, locked or read, is no regular file,
// is too large, or the text cannot grow; error, when given, says which
// (None for a lock not had).
bool LLoadText(const char* path, LStringLongTemplate<char>& text, uint64_t maxBytes,
               PReadFileError* error = nullptr);
// LLoadText, then a byte-order mark decides: FF FE UTF-16 little-endian and
// FE FF big-endian are converted to UTF-8, EF BB BF is dropped; anything
// else is kept as it is.
bool LLoadTextAutoChar(const char* path, LStringLongTemplate<char>& text, uint64_t maxBytes,
                       PReadFileError* error = nullptr);
// The byte-order mark step of LLoadTextAutoChar on a text already in
// memory; false when memory ran out.
bool LConvertTextAutoChar(LStringLongTemplate<char>& text);

// Replaces a file's contents in one step: the bytes go to a new file in the
// same folder, are flushed, and the new file is renamed over the old one,
// so a failed save leaves the previous file whole. A file held locked by
// another process fails at once. A new file gets mode (the umask applies);
// an existing one keeps its permission bits.
bool LWriteFileAtomic(const char* path, const void* data, uint64_t n, mode_t mode = 0666);

// Reads bit-packed data, most significant bit first, through a circular
// byte buffer and a window of 32 bytes.
class LBitReader : public LDebugObject {
public:
    LBitReader(uint64_t readBufferSize, uint64_t circularCapacity);
    LBitReader(const LBitReader&) = delete;
    LBitReader& operator=(const LBitReader&) = delete;
    ~LBitReader();

    // Reads up to n bytes (at most the free room of the circular buffer and
    // the size of the read buffer) from the file into the circular buffer;
    // returns the bytes taken in.
    template <class F>
    uint64_t FillBuffer(F& file, uint64_t n)
    {
        if (n > GetFreeRoom())
            n = GetFreeRoom();
        if (n > m_readBufferSize)
            n = m_readBufferSize;
        if (n == 0)
            return 0;
        const uint64_t got = file.Read(m_readBuffer, n);
        Put(m_readBuffer, got);
        return got;
    }
    // The same from memory.
    uint64_t FillBuffer(const void* data, uint64_t n)
    {
        if (n > GetFreeRoom())
            n = GetFreeRoom();
        Put(static_cast<const unsigned char*>(data), n);
        return n;
    }

    // The next bits (at most 32) into value. False when more than 32 are
    // asked for or the bits are not there; nothing is consumed then.
    bool Read(uint32_t& value, uint32_t bits);

    uint64_t GetFreeRoom() const { return m_circularCapacity - m_circularCount; }
    uint64_t GetBufferedBytes() const { return m_circularCount; }

private:
    void Put(const unsigned char* data, uint64_t n);
    void RefillWindow();

    unsigned char* m_readBuffer = nullptr;
    uint64_t m_readBufferSize = 0;
    unsigned char* m_circular = nullptr;
    uint64_t m_circularCapacity = 0;
    uint64_t m_circularRead = 0;
    uint64_t m_circularWrite = 0;
    uint64_t m_circularCount = 0;
    unsigned char m_window[32];
    uint32_t m_windowBytes = 0;
    // Up to 256; a byte-wide counter would read a full window as empty.
    uint32_t m_unreadBits = 0;
};

// Section-and-key data files: "[section]" lines, each followed by its
// "key=value" lines and an empty line, CR LF line ends.
class LDatFileNativeEntry : public LDebugObject {
public:
    LDatFileNativeEntry(const char* key, const char* value);
    const char* GetKey() const { return m_key; }
    const char* GetValue() const { return m_value; }
    void SetValue(const char* value);

    LDatFileNativeEntry* next = nullptr;

private:
    char m_key[260];
    char m_value[260];
};

class LDatFileNativeSection : public LDebugObject {
public:
    explicit LDatFileNativeSection(const char* name);
    const char* GetName() const { return m_name; }
    // Appends an entry; the list keeps the order of the file.
    LDatFileNativeEntry* AddEntry(const char* key, const char* value);
    const LList<LDatFileNativeEntry>& GetEntries() const { return m_entries; }

    LDatFileNativeSection* next = nullptr;

private:
    char m_name[260];
    LList<LDatFileNativeEntry> m_entries;
};

class LDatFileNativeFile : public LDebugObject {
public:
    explicit LDatFileNativeFile(const char* path);
    LDatFileNativeFile(const LDatFileNativeFile&) = delete;
    LDatFileNativeFile& operator=(const LDatFileNativeFile&) = delete;

    LDatFileNativeSection* AddSection(const char* name);
    const LList<LDatFileNativeSection>& GetSections() const { return m_sections; }
    const char* GetPath() const { return m_path; }

    void SetChanged() { m_changed = true; }
    bool IsChanged() const { return m_changed; }
    time_t GetSavedTime() const { return m_savedTime; }
    uint64_t GetSavedSize() const { return m_savedSize; }

    // Rewrites the file under an exclusive lock waited for up to 1000 ms;
    // without the lock nothing is written. True when all was written.
    bool Save();

    LDatFileNativeFile* next = nullptr;

private:
    char m_path[260];
    LList<LDatFileNativeSection> m_sections;
    bool m_changed = false;
    time_t m_savedTime = 0;
    uint64_t m_savedSize = 0;
};

// Clearing a list of data files saves the changed ones first.
template <>
void LList<LDatFileNativeFile>::Clear();

// The process-wide store of data files, guarded by its mutex.
class LDatFileNativeSystem : public LDebugObject {
public:
    LDatFileNativeSystem() = default;
    LDatFileNativeSystem(const LDatFileNativeSystem&) = delete;
    LDatFileNativeSystem& operator=(const LDatFileNativeSystem&) = delete;
    ~LDatFileNativeSystem() { Clear(); }

    // Takes the file over.
    void Add(LDatFileNativeFile* file);
    // Saves the changed files and frees them all.
    void Clear();
    uint64_t GetCount();
    LLockObject& GetLock() { return m_lock; }

private:
    LLockObject m_lock;
    LList<LDatFileNativeFile> m_files;
};

extern LDatFileNativeSystem gDatFileNativeSystem;
