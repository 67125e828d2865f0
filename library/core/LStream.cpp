#include "library/core/LStream.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "library/core/LCharsets.h"
#include "library/core/LMemory.h"
#include "library/core/LSystem.h"
#include "platform/files/PReplaceFile.h"

namespace {

// Sleeps ms milliseconds, going back to sleep for the rest after a signal.
void LStreamSleepMs(uint32_t ms)
{
    struct timespec rest;
    rest.tv_sec = ms / 1000;
    rest.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

// read() moves at most this much at once on Linux.
constexpr uint64_t kLStreamMaxIO = 0x40000000;

int64_t LStreamReadOnce(int fd, void* dst, uint64_t n)
{
    if (n > kLStreamMaxIO)
        n = kLStreamMaxIO;
    for (;;) {
        const ssize_t got = read(fd, dst, static_cast<size_t>(n));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

uint64_t LStreamReadAll(int fd, void* dst, uint64_t n)
{
    unsigned char* p = static_cast<unsigned char*>(dst);
    uint64_t done = 0;
    while (done < n) {
        const int64_t got = LStreamReadOnce(fd, p + done, n - done);
        if (got <= 0)
            break;
        done += static_cast<uint64_t>(got);
    }
    return done;
}

uint64_t LStreamWriteAll(int fd, const void* data, uint64_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t done = 0;
    while (done < n) {
        uint64_t piece = n - done;
        if (piece > kLStreamMaxIO)
            piece = kLStreamMaxIO;
        const ssize_t put = write(fd, p + done, static_cast<size_t>(piece));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<uint64_t>(put);
    }
    return done;
}

// Large fresh blocks are filled at once; huge pages spare most of the page
// faults of that first touch.
void LStreamAdviseHugePages(void* block, uint64_t size)
{
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    if (!block || size < 2 * kHuge)
        return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHuge - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Copies a line into dst, cut to fit and ended by a zero; true when any
// byte was read. next gives the next byte or -1 at the end; lineEnd tells
// whether a byte ends the line and takes what else belongs to that end.
template <class Next, class LineEnd>
bool LStreamReadLine(char* dst, uint64_t size, Next next, LineEnd lineEnd)
{
    uint64_t length = 0;
    bool any = false;
    for (int c = next(); c >= 0; c = next()) {
        any = true;
        if (lineEnd(static_cast<unsigned char>(c)))
            break;
        if (dst && length + 1 < size)
            dst[length++] = static_cast<char>(c);
    }
    if (dst && size)
        dst[length] = 0;
    return any;
}

} // namespace

int flocktimed(int fd, int operation, uint32_t ms)
{
    if (fd < 0)
        return -1;
    uint64_t pause = ms / 32 + 1;
    for (;;) {
        if (flock(fd, operation) == 0)
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return -1;
        LStreamSleepMs(static_cast<uint32_t>(pause));
        pause *= 2;
        if (pause >= ms)
            return -1;
    }
}

int LOpenLocked(const char* path, int flags, mode_t mode, int lockOperation)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    const bool truncate = (flags & O_TRUNC) != 0;
    int fd;
    do
        fd = open(path, (flags & ~O_TRUNC) | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    if (lockOperation) {
        int result;
        do
            result = flock(fd, lockOperation | LOCK_NB);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            close(fd);
            errno = error;
            return -1;
        }
    }
    if (truncate && ftruncate(fd, 0) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// --- LReadFileRef ---

uint64_t LReadFileRef::Read(void* dst, uint64_t n)
{
    if (m_fd < 0 || !dst)
        return 0;
    return LStreamReadAll(m_fd, dst, n);
}

bool LReadFileRef::ReadLine(char* dst, uint64_t size)
{
    if (m_fd < 0) {
        if (dst && size)
            dst[0] = 0;
        return false;
    }
    const auto next = [this]() -> int {
        unsigned char c;
        return LStreamReadOnce(m_fd, &c, 1) == 1 ? c : -1;
    };
    // Either order of CR and LF is one line end.
    const auto lineEnd = [this](unsigned char c) {
        if (c != '\r' && c != '\n')
            return false;
        unsigned char d;
        if (LStreamReadOnce(m_fd, &d, 1) == 1) {
            const bool other = (c == '\r' && d == '\n') || (c == '\n' && d == '\r');
            if (!other)
                lseek(m_fd, -1, SEEK_CUR);
        }
        return true;
    };
    return LStreamReadLine(dst, size, next, lineEnd);
}

uint64_t LReadFileRef::ReadStringUTF8(char* dst, uint64_t size)
{
    if (!dst)
        return 0;
    dst[0] = 0;
    if (m_fd < 0)
        return 0;
    const int64_t got = LStreamReadOnce(m_fd, dst, size);
    if (got <= 0)
        return 0;
    dst[got] = 0;
    return static_cast<uint64_t>(got);
}

int64_t LReadFileRef::Tell64() const
{
    if (m_fd < 0)
        return -1;
    return lseek(m_fd, 0, SEEK_CUR);
}

bool LReadFileRef::Seek64(int64_t position)
{
    return m_fd >= 0 && position >= 0 && lseek(m_fd, position, SEEK_SET) == position;
}

uint64_t LReadFileRef::GetSize64() const
{
    struct stat info;
    if (m_fd < 0 || fstat(m_fd, &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// --- LReadFile ---

bool LReadFile::Open(const char* path)
{
    return OpenLocked(path, 0, false);
}

bool LReadFile::Open(const char* path, uint32_t ms)
{
    return OpenLocked(path, ms, true);
}

bool LReadFile::OpenLocked(const char* path, uint32_t ms, bool wait)
{
    Close();
    const int fd = POpenRegularFile(path, UINT64_MAX, &m_openError);
    if (fd < 0)
        return false;
    int locked;
    if (wait) {
        locked = flocktimed(fd, LOCK_SH | LOCK_NB, ms);
    } else {
        do
            locked = flock(fd, LOCK_SH | LOCK_NB);
        while (locked != 0 && errno == EINTR);
    }
    if (locked != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    m_fd = fd;
    return true;
}

void LReadFile::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

// --- LReadFileBuffered ---

bool LReadFileBuffered::Open(const char* path)
{
    Reset(0);
    return LReadFile::Open(path);
}

bool LReadFileBuffered::Open(const char* path, uint32_t ms)
{
    Reset(0);
    return LReadFile::Open(path, ms);
}

void LReadFileBuffered::Close()
{
    Reset(0);
    LReadFile::Close();
}

bool LReadFileBuffered::Refill()
{
    m_position = m_count = 0;
    if (m_fd < 0)
        return false;
    const int64_t got = LStreamReadOnce(m_fd, m_buffer, kBufferSize);
    if (got <= 0)
        return false;
    m_count = static_cast<uint64_t>(got);
    m_offset += m_count;
    return true;
}

uint64_t LReadFileBuffered::Read(void* dst, uint64_t n)
{
    if (m_fd < 0 || !dst)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(dst);
    uint64_t done = 0;
    while (done < n) {
        const uint64_t buffered = m_count - m_position;
        if (buffered) {
            const uint64_t take = buffered < n - done ? buffered : n - done;
            std::memcpy(out + done, m_buffer + m_position, take);
            m_position += take;
            done += take;
            continue;
        }
        if (n - done > 256) {
            const uint64_t got = LStreamReadAll(m_fd, out + done, n - done);
            m_offset += got;
            done += got;
            break;
        }
        if (!Refill())
            break;
    }
    return done;
}

bool LReadFileBuffered::ReadLine(char* dst, uint64_t size)
{
    const auto next = [this]() -> int {
        if (m_position == m_count && !Refill())
            return -1;
        return m_buffer[m_position++];
    };
    const auto lineEnd = [this](unsigned char c) {
        if (c == '\r') {
            if ((m_position < m_count || Refill()) && m_buffer[m_position] == '\n')
                ++m_position;
            return true;
        }
        return c == '\n';
    };
    return LStreamReadLine(dst, size, next, lineEnd);
}

uint64_t LReadFileBuffered::ReadStringUTF8(char* dst, uint64_t size)
{
    if (!dst)
        return 0;
    dst[0] = 0;
    if (m_fd < 0 || size == 0)
        return 0;
    uint64_t got;
    if (m_position < m_count || size <= 256) {
        if (m_position == m_count && !Refill())
            return 0;
        got = Read(dst, size < m_count - m_position ? size : m_count - m_position);
    } else {
        const int64_t once = LStreamReadOnce(m_fd, dst, size);
        got = once > 0 ? static_cast<uint64_t>(once) : 0;
        m_offset += got;
    }
    dst[got] = 0;
    return got;
}

bool LReadFileBuffered::Seek64(int64_t position)
{
    if (m_fd < 0 || position < 0)
        return false;
    return SeekOffset64(position - static_cast<int64_t>(Tell64()));
}

bool LReadFileBuffered::SeekOffset64(int64_t offset)
{
    if (m_fd < 0)
        return false;
    const int64_t position = static_cast<int64_t>(Tell64());
    int64_t target;
    if (__builtin_add_overflow(position, offset, &target) || target < 0)
        target = offset < 0 ? 0 : INT64_MAX;
    const off_t reached = lseek(m_fd, target, SEEK_SET);
    if (reached < 0) {
        // Where the descriptor stands now is unknown; ask it.
        const off_t now = lseek(m_fd, 0, SEEK_CUR);
        Reset(now < 0 ? 0 : static_cast<uint64_t>(now));
        return false;
    }
    Reset(static_cast<uint64_t>(reached));
    return true;
}

// --- LWriteFileRef ---

uint64_t LWriteFileRef::Write(const void* data, uint64_t n)
{
    if (m_fd < 0 || !data)
        return 0;
    return LStreamWriteAll(m_fd, data, n);
}

bool LWriteFileRef::WriteString(const char* text)
{
    const uint64_t n = tstrlen(text);
    if (n == 0)
        return true;
    return Write(text, n) == n;
}

int64_t LWriteFileRef::Tell64() const
{
    if (m_fd < 0)
        return -1;
    return lseek(m_fd, 0, SEEK_CUR);
}

bool LWriteFileRef::Seek64(int64_t position)
{
    return m_fd >= 0 && position >= 0 && lseek(m_fd, position, SEEK_SET) == position;
}

bool LWriteFileRef::Truncate64(uint64_t size)
{
    if (m_fd < 0 || size > static_cast<uint64_t>(INT64_MAX))
        return false;
    int result;
    do
        result = ftruncate(m_fd, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool LWriteFileRef::Flush()
{
    return m_fd >= 0 && fsync(m_fd) == 0;
}

// --- LWriteFile ---

bool LWriteFile::Open(const char* path, uint32_t ms, mode_t mode)
{
    Close();
    const int fd = LOpenLocked(path, O_RDWR | O_CREAT, mode, 0);
    if (fd < 0)
        return false;
    // Lock first: the file belongs to its holder until we have it.
    if (flocktimed(fd, LOCK_EX | LOCK_NB, ms) != 0 || ftruncate(fd, 0) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool LWriteFile::OpenNoWait(const char* path, mode_t mode)
{
    Close();
    m_fd = LOpenLocked(path, O_RDWR | O_CREAT | O_TRUNC, mode, LOCK_EX);
    return m_fd >= 0;
}

void LWriteFile::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

// --- LOutputStreamByteArrayBase ---

bool LOutputStreamByteArrayBase::Grow(uint64_t needed)
{
    // Doubling: every growth zeroes a fresh block and copies the old one
    // in, and at 1.5 that was three times the final size in pages.
    uint64_t capacity = m_capacity <= UINT64_MAX / 2 ? 2 * m_capacity : UINT64_MAX;
    if (capacity < needed)
        capacity = needed;
    const uint64_t length = m_array->GetSize();
    unsigned char* block = LMemoryLargeArrayNew<unsigned char>(capacity);
    if (!block)
        return false; // the array stays as it was
    LStreamAdviseHugePages(block, capacity);
    if (length)
        std::memcpy(block, m_array->Get(), length);
    m_array->Adopt(block);
    m_array->SetSize(length);
    m_capacity = capacity;
    return true;
}

uint64_t LOutputStreamByteArrayBase::WriteBase(const void* data, uint64_t n)
{
    if (!m_array || !data)
        return 0;
    if (n == 0)
        return 0;
    if (n > UINT64_MAX - m_position)
        return 0;
    const uint64_t end = m_position + n;
    if (end > m_capacity && !Grow(end))
        return 0;
    std::memcpy(m_array->Get() + m_position, data, n);
    m_position = end;
    if (end > m_array->GetSize())
        m_array->SetSize(end);
    return n;
}

LProcessResult LProcessFileWrite(LProcessInterface& pi, LWriteFileRef& file, const void* data,
                                 uint64_t n)
{
    constexpr uint64_t kPiece = 10240;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint64_t done = 0;
    while (done < n) {
        if (pi.IsToStop())
            return LProcessResultStopped;
        const uint64_t piece = n - done < kPiece ? n - done : kPiece;
        if (file.Write(bytes + done, piece) != piece)
            return LProcessResultFailed;
        done += piece;
        pi.SetProgress(static_cast<double>(done) / static_cast<double>(n));
    }
    return LProcessResultDone;
}

// --- Whole texts ---

bool LLoadText(const char* path, LStringLongTemplate<char>& text, uint64_t maxBytes,
               PReadFileError* error)
{
    PReadFileError ignored;
    PReadFileError& result = error ? *error : ignored;
    text.Empty();
    LReadFile file;
    if (!file.Open(path, 5000)) {
        result = file.GetOpenError();
        return false;
    }
    const uint64_t size = file.GetSize64();
    if (size > maxBytes) {
        result = PReadFileError::TooLarge;
        return false;
    }
    // Room for the terminator beyond what is read.
    uint64_t length = 0;
    result = PReadToEnd(file.GetFD(), size, maxBytes, length, [&text](uint64_t capacity) -> void* {
        return capacity < UINT64_MAX && text.GrowToSize(capacity + 1) ? text.GetBuffer() : nullptr;
    });
    if (result != PReadFileError::None) {
        text.Empty();
        return false;
    }
    text.GetBuffer()[length] = 0;
    text.SetLength(length);
    return true;
}

bool LLoadTextAutoChar(const char* path, LStringLongTemplate<char>& text, uint64_t maxBytes,
                       PReadFileError* error)
{
    return LLoadText(path, text, maxBytes, error) && LConvertTextAutoChar(text);
}

bool LConvertTextAutoChar(LStringLongTemplate<char>& text)
{
    const uint64_t n = text.GetLength();
    if (n < 2)
        return true;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.GetString());
    const bool little = bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool big = bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (little || big) {
        const uint64_t units = (n - 2) / 2;
        char16_t* wide = LMemoryLargeArrayNew<char16_t>(units + 1);
        if (!wide)
            return false;
        for (uint64_t i = 0; i < units; ++i) {
            const unsigned char a = bytes[2 + 2 * i];
            const unsigned char b = bytes[3 + 2 * i];
            wide[i] = little ? static_cast<char16_t>(a | (b << 8))
                             : static_cast<char16_t>((a << 8) | b);
        }
        wide[units] = 0;
        LStringLongTemplate<char> converted;
        LCopyFromUnicode(converted, wide);
        delete[] wide;
        text = static_cast<LStringLongTemplate<char>&&>(converted);
        return true;
    }
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        char* buffer = text.GetBuffer();
        std::memmove(buffer, buffer + 3, n - 3);
        text.SetLength(n - 3);
    }
    return true;
}

// --- Replacing files ---

bool LWriteFileAtomic(const char* path, const void* data, uint64_t n, mode_t mode)
{
    if (!path || !*path || (n && !data))
        return false;
    PReplaceFile file;
    if (!file.Open(path, mode))
        return false;
    // Held for the whole replacement: readers and writers that lock the
    // file see either the old bytes or the new ones.
    const int held = LOpenLocked(file.Target(), O_RDONLY, 0, LOCK_EX);
    if (held < 0 && errno != ENOENT)
        return false;
    const bool ok = file.Write(data, static_cast<size_t>(n)) && file.Commit();
    if (held >= 0)
        close(held);
    return ok;
}

// --- LBitReader ---

LBitReader::LBitReader(uint64_t readBufferSize, uint64_t circularCapacity)
{
    m_readBuffer = readBufferSize ? new (std::nothrow) unsigned char[readBufferSize] : nullptr;
    m_readBufferSize = m_readBuffer ? readBufferSize : 0;
    m_circular = circularCapacity ? new (std::nothrow) unsigned char[circularCapacity] : nullptr;
    m_circularCapacity = m_circular ? circularCapacity : 0;
    std::memset(m_window, 0, sizeof(m_window));
}

LBitReader::~LBitReader()
{
    delete[] m_readBuffer;
    delete[] m_circular;
}

void LBitReader::Put(const unsigned char* data, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i) {
        m_circular[m_circularWrite] = data[i];
        if (++m_circularWrite == m_circularCapacity)
            m_circularWrite = 0;
    }
    m_circularCount += n;
}

void LBitReader::RefillWindow()
{
    // The bytes that still hold unread bits go to the front.
    const uint32_t keep = (m_unreadBits + 7) / 8;
    if (keep)
        std::memmove(m_window, m_window + (m_windowBytes - keep), keep);
    m_windowBytes = keep;
    while (m_windowBytes < sizeof(m_window) && m_circularCount) {
        m_window[m_windowBytes++] = m_circular[m_circularRead];
        if (++m_circularRead == m_circularCapacity)
            m_circularRead = 0;
        --m_circularCount;
        m_unreadBits += 8;
    }
}

bool LBitReader::Read(uint32_t& value, uint32_t bits)
{
    value = 0;
    if (bits > 32)
        return false;
    if (m_unreadBits < bits) {
        if (m_circularCount == 0)
            return false;
        RefillWindow();
        if (m_unreadBits < bits)
            return false;
    }
    uint64_t result = 0;
    uint32_t bit = m_windowBytes * 8 - m_unreadBits;
    for (uint32_t i = 0; i < bits; ++i, ++bit)
        result = (result << 1) | ((m_window[bit / 8] >> (7 - bit % 8)) & 1u);
    m_unreadBits -= bits;
    value = static_cast<uint32_t>(result);
    return true;
}

// --- Data files ---

namespace {

void LDatFileNativeCopy(char* out, const char* text)
{
    LFixedLengthStringWriterTemplate<char> writer(out, 259);
    tplstrcpy(writer, text);
    writer.Finish();
}

} // namespace

LDatFileNativeSystem gDatFileNativeSystem;

LDatFileNativeEntry::LDatFileNativeEntry(const char* key, const char* value)
{
    LDatFileNativeCopy(m_key, key);
    LDatFileNativeCopy(m_value, value);
}

void LDatFileNativeEntry::SetValue(const char* value)
{
    LDatFileNativeCopy(m_value, value);
}

LDatFileNativeSection::LDatFileNativeSection(const char* name)
{
    LDatFileNativeCopy(m_name, name);
}

LDatFileNativeEntry* LDatFileNativeSection::AddEntry(const char* key, const char* value)
{
    LDatFileNativeEntry* entry = new (std::nothrow) LDatFileNativeEntry(key, value);
    if (entry)
        m_entries.AddTail(entry);
    return entry;
}

LDatFileNativeFile::LDatFileNativeFile(const char* path)
{
    LDatFileNativeCopy(m_path, path);
}

LDatFileNativeSection* LDatFileNativeFile::AddSection(const char* name)
{
    LDatFileNativeSection* section = new (std::nothrow) LDatFileNativeSection(name);
    if (section)
        m_sections.AddTail(section);
    return section;
}

bool LDatFileNativeFile::Save()
{
    LWriteFile file;
    if (!file.Open(m_path, 1000))
        return false;
    bool ok = true;
    char line[552];
    for (LDatFileNativeSection* section = m_sections.GetHead(); section; section = section->next) {
        LFixedLengthStringWriterTemplate<char> heading(line, sizeof(line) - 1);
        tplwprintf(heading, "[%s]\r\n", section->GetName());
        ok = file.WriteString(line) && ok;
        for (LDatFileNativeEntry* entry = section->GetEntries().GetHead(); entry;
             entry = entry->next) {
            LFixedLengthStringWriterTemplate<char> writer(line, sizeof(line) - 1);
            tplwprintf(writer, "%s=%s\r\n", entry->GetKey(), entry->GetValue());
            ok = file.WriteString(line) && ok;
        }
        ok = file.WriteString("\r\n") && ok;
    }
    const int64_t end = file.Tell64();
    if (end < 0 || !file.Truncate64(static_cast<uint64_t>(end)))
        ok = false;
    struct stat info;
    if (fstat(file.GetFD(), &info) == 0) {
        m_savedTime = info.st_mtime;
        m_savedSize = static_cast<uint64_t>(info.st_size);
    }
    file.Close();
    m_changed = false;
    return ok;
}

template <>
void LList<LDatFileNativeFile>::Clear()
{
    while (m_head) {
        LDatFileNativeFile* file = m_head;
        m_head = file->next;
        file->next = nullptr;
        if (file->IsChanged())
            file->Save();
        delete file;
    }
}

void LDatFileNativeSystem::Add(LDatFileNativeFile* file)
{
    if (!file)
        return;
    LLockObjectLocker locker(m_lock);
    m_files.AddTail(file);
}

void LDatFileNativeSystem::Clear()
{
    LLockObjectLocker locker(m_lock);
    m_files.Clear();
}

uint64_t LDatFileNativeSystem::GetCount()
{
    LLockObjectLocker locker(m_lock);
    return m_files.GetCount();
}
