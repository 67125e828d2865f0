/*
 * Keeps linked lists of macros and converts them to and from a byte format: one version byte, then
 * a record for each macro. Reading loads a file into a buffer under a shared lock, then parses the
 * buffer and appends each macro to a manager, which owns it from then on. Writing measures the
 * list first, fills a buffer of that size and puts it in place through a checked temporary file.
 * The size and write functions clamp command counts through the same helper, so they agree on the
 * length.
 */
#include "app/dialogs/MVMacroKeys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>

#include "library/core/LFile.h"

// Copies only the commands in use, with the count brought into 0 to 255 so the loop stays inside
// the array. The link is cleared because sharing it would leave two lists owning the same tail.
void MVMacroKeys::CopyFrom(const MVMacroKeys& other)
{
    key = other.key;
    nCommands = other.nCommands < 0 ? 0
                : other.nCommands > kMVMacroKeysMaxCommands ? kMVMacroKeysMaxCommands
                                                             : other.nCommands;
    for (int i = 0; i < nCommands; ++i)
        commands[i] = other.commands[i];
    pNext = nullptr;
}

bool MVMacroKeys::AddCommand(int id)
{
    if (nCommands >= kMVMacroKeysMaxCommands)
        return false;
    commands[nCommands++] = id;
    return true;
}

// Closes the gap by moving the later commands down one place, which keeps their order: removing 7
// from 5, 7, 9, 7 leaves 5, 9, 7.
bool MVMacroKeys::RemoveCmdFromList(int id)
{
    for (int i = 0; i < nCommands; ++i)
        if (commands[i] == id) {
            for (int j = i + 1; j < nCommands; ++j)
                commands[j - 1] = commands[j];
            --nCommands;
            return true;
        }
    return false;
}

MVMacroKeys* MVCopyMacroKeysList(const MVMacroKeys* head)
{
    MVMacroKeys* copy = nullptr;
    // Points at the link to fill next, first the head and then the last macro's pNext, so the
    // first macro needs no special case.
    MVMacroKeys** end = &copy;
    for (const MVMacroKeys* m = head; m; m = m->pNext) {
        auto* macro = new (std::nothrow) MVMacroKeys(*m);
        if (!macro) {
            MVDeleteMacroKeysList(copy);
            return nullptr;
        }
        *end = macro;
        end = &macro->pNext;
    }
    return copy;
}

void MVDeleteMacroKeysList(MVMacroKeys*& head)
{
    while (head) {
        MVMacroKeys* next = head->pNext;
        delete head;
        head = next;
    }
}

void MVMacroKeysManager::Clear()
{
    while (pHead) {
        MVMacroKeys* next = pHead->pNext;
        delete pHead;
        pHead = next;
    }
}

// Appends one macro, not a chain: its own link is cleared first. A null macro is ignored.
void MVMacroKeysManager::Append(MVMacroKeys* macro)
{
    if (!macro)
        return;
    macro->pNext = nullptr;
    MVMacroKeys** end = &pHead;
    while (*end)
        end = &(*end)->pNext;
    *end = macro;
}

// With two macros on the same key value, the earlier one in the list is found and hides the later.
const MVMacroKeys* MVMacroKeysManager::Find(LKey key) const
{
    for (const MVMacroKeys* m = pHead; m; m = m->pNext)
        if (m->key.GetValue() == key.GetValue())
            return m;
    return nullptr;
}

int MVMacroKeysManager::GetCount() const
{
    int count = 0;
    for (const MVMacroKeys* m = pHead; m; m = m->pNext)
        ++count;
    return count;
}

// Only the pointers are swapped, so afterwards the caller owns the old list and must free it. An
// idle manager stays idle.
void MVMacroKeysManager::Exchange(MVMacroKeys*& list)
{
    MVMacroKeys* old = pHead;
    pHead = list;
    list = old;
    if (nState == 1)
        nState = 2;
}

namespace {

// Each byte is widened before its shift, so a high top byte cannot overflow a signed int. Bytes 01
// 02 00 00 give 0x0201, or 513.
uint32_t MVMacroKeysU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

MVMacroKeysReadResult MVReadMacroKeys(const uint8_t* data, uint64_t size, MVMacroKeysManager& into)
{
    if (!data || size < 1 || data[0] != 0)
        return kMVMacroKeysBadVersion;
    uint64_t at = 1;
    // The offset never passes size, so the unsigned subtraction cannot wrap.
    while (size - at >= 8) {
        auto* macro = new (std::nothrow) MVMacroKeys;
        if (!macro)
            break;
        const uint8_t* record = data + at;
        // The key works its shifted-character flag (byte 5) out again.
        macro->key = LKey(MVMacroKeysU32(record), record[4] != 0);
        at += 8;
        // A record that ends right after its eight key bytes has no count byte and becomes a macro
        // without commands. The count comes from one byte, so it cannot exceed the 255 places in
        // the array.
        int count = 0;
        if (at < size)
            count = data[at++];
        // A count larger than the bytes left keeps the whole commands there.
        while (macro->nCommands < count && size - at >= 4) {
            macro->commands[macro->nCommands++] = int32_t(MVMacroKeysU32(data + at));
            at += 4;
        }
        into.Append(macro);
        // Too few bytes were left for the next command, so no further record can follow. With 20
        // bytes and a count of 3, commands start at offset 10, two are read, and the last 2 bytes
        // are dropped.
        if (macro->nCommands < count)
            break;
    }
    return kMVMacroKeysRead;
}

MVMacroKeysReadResult MVReadMacroKeysFile(const char* path, MVMacroKeysManager& into)
{
    if (!path || !*path)
        return kMVMacroKeysAbsent;
    // O_NONBLOCK keeps the open from waiting on a pipe, which the regular-file test below then
    // turns away.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return kMVMacroKeysAbsent;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return kMVMacroKeysAbsent;
    }
    uint64_t capacity = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    if (capacity > kMVMacroKeysMaxFileBytes)
        capacity = kMVMacroKeysMaxFileBytes;
    // The size may change under us: read up to the cap, trust only what
    // arrives.
    auto* bytes = static_cast<uint8_t*>(malloc(capacity ? capacity : 1));
    if (!bytes) {
        close(fd);
        return kMVMacroKeysAbsent;
    }
    uint64_t got = 0;
    while (got < capacity) {
        const ssize_t n = read(fd, bytes + got, capacity - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += uint64_t(n);
    }
    close(fd);
    // Parsing works on the buffer alone, so the file and its lock are released before it. An empty
    // file reaches the parser with size 0 and is reported as a bad version.
    const MVMacroKeysReadResult result = MVReadMacroKeys(bytes, got, into);
    free(bytes);
    return result;
}

namespace {

constexpr uint64_t kMVMacroKeysRecordBytes = 9;

int MVMacroKeysCount(const MVMacroKeys& m)
{
    return m.nCommands < 0 ? 0 : m.nCommands > kMVMacroKeysMaxCommands ? kMVMacroKeysMaxCommands : m.nCommands;
}

void MVMacroKeysPutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The file as written, read back through a fresh descriptor.
bool MVMacroKeysSameAsWritten(const char* path, const uint8_t* bytes, uint64_t size)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st;
    bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == size;
    uint8_t block[4096];
    uint64_t at = 0;
    while (same && at < size) {
        const uint64_t want = size - at < sizeof block ? size - at : sizeof block;
        const ssize_t n = read(fd, block, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || memcmp(block, bytes + at, size_t(n)) != 0)
            same = false;
        else
            at += uint64_t(n);
    }
    close(fd);
    return same;
}

} // namespace

// One version byte, then 9 bytes per macro and 4 per command: macros with 2 and 0 commands take 1
// + 17 + 9 = 27 bytes. An empty list still takes 1.
uint64_t MVMacroKeysFileSize(const MVMacroKeys* head)
{
    uint64_t size = 1;
    for (const MVMacroKeys* m = head; m; m = m->pNext)
        size += kMVMacroKeysRecordBytes + 4 * uint64_t(MVMacroKeysCount(*m));
    return size;
}

bool MVWriteMacroKeys(const MVMacroKeys* head, uint8_t* out, uint64_t capacity)
{
    // The room is checked once before anything is written, so a refused call leaves out untouched.
    if (!out || capacity < MVMacroKeysFileSize(head))
        return false;
    uint64_t at = 0;
    out[at++] = 0;
    for (const MVMacroKeys* m = head; m; m = m->pNext) {
        MVMacroKeysPutU32(out + at, m->key.GetValue());
        out[at + 4] = m->key.IsCapsLock() ? 1 : 0;
        out[at + 5] = m->key.IsShiftedChar() ? 1 : 0;
        out[at + 6] = 0;
        out[at + 7] = 0;
        const int count = MVMacroKeysCount(*m);
        out[at + 8] = uint8_t(count);
        at += kMVMacroKeysRecordBytes;
        for (int i = 0; i < count; ++i, at += 4)
            MVMacroKeysPutU32(out + at, uint32_t(m->commands[i]));
    }
    return true;
}

bool MVWriteMacroKeysFile(const char* path, const MVMacroKeys* head)
{
    if (!path || !*path)
        return false;
    const uint64_t size = MVMacroKeysFileSize(head);
    if (size > kMVMacroKeysMaxFileBytes)
        return false;
    auto* bytes = static_cast<uint8_t*>(malloc(size));
    if (!bytes)
        return false;
    MVWriteMacroKeys(head, bytes, size);
    char temp[300];
    if (snprintf(temp, sizeof temp, "%s.tmp", path) >= int(sizeof temp)) {
        free(bytes);
        return false;
    }
    // A stale temporary from a killed write is simply replaced; a link or
    // anything but a regular file there makes the write fail.
    bool ok = false;
    const int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        struct stat st;
        // The order matters: the bytes are written only to a locked regular file, and fsync pushes
        // them to disk before the rename can expose them.
        ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
             LFile::WriteAll(fd, bytes, size) && fsync(fd) == 0;
        // close stands first so that it runs even after a failure, and its own error also counts
        // as one.
        ok = close(fd) == 0 && ok;
        ok = ok && MVMacroKeysSameAsWritten(temp, bytes, size) && rename(temp, path) == 0;
        if (!ok)
            unlink(temp);
    }
    free(bytes);
    return ok;
}
