/*
 * Keeps macro-key bindings as a singly linked list and fills that list from a binary file.
 * MVReadMacroKeysFile loads the bytes under a shared lock and passes them to MVReadMacroKeys,
 * which decodes record after record and appends it to the manager it was given. List order is
 * therefore file order, and lookup depends on it.
 */
#include "app/mainwindow/MVMacroKeys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

void MVMacroKeysManager::Clear()
{
    while (pHead) {
        MVMacroKeys* next = pHead->pNext;
        delete pHead;
        pHead = next;
    }
}

// Takes over the node and overwrites its link, so a node still chained in another list would cut
// that list short.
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

// The first match wins: of two entries for one key, the one appended earlier hides the later.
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

// Swaps the lists without deleting anything: the caller now holds the old nodes and has to free
// them. State 1 becomes 2; other states stay.
void MVMacroKeysManager::Exchange(MVMacroKeys*& list)
{
    MVMacroKeys* old = pHead;
    pHead = list;
    list = old;
    if (nState == 1)
        nState = 2;
}

namespace {

uint32_t MVMacroKeysU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// After a zero byte come records of four key bytes (lowest first), two flags, two bytes passed
// over, a command count and four bytes per command. A record with two commands takes 8 + 1 + 8 =
// 17 bytes.
MVMacroKeysReadResult MVReadMacroKeys(const uint8_t* data, uint64_t size, MVMacroKeysManager& into)
{
    if (!data || size < 1 || data[0] != 0)
        return kMVMacroKeysBadVersion;
    uint64_t at = 1;
    while (size - at >= 8) {
        auto* macro = new (std::nothrow) MVMacroKeys;
        if (!macro)
            break;
        const uint8_t* record = data + at;
        macro->key = LKey(MVMacroKeysU32(record), record[4] != 0);
        macro->bShiftedChar = record[5] != 0;
        at += 8;
        int count = 0;
        if (at < size)
            count = data[at++];
        // A count larger than the bytes left keeps the whole commands there.
        while (macro->nCommands < count && size - at >= 4) {
            macro->commands[macro->nCommands++] = int32_t(MVMacroKeysU32(data + at));
            at += 4;
        }
        into.Append(macro);
        if (macro->nCommands < count)
            break;
    }
    return kMVMacroKeysRead;
}

MVMacroKeysReadResult MVReadMacroKeysFile(const char* path, MVMacroKeysManager& into)
{
    if (!path || !*path)
        return kMVMacroKeysAbsent;
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return kMVMacroKeysAbsent;
    struct stat st;
    // With LOCK_NB a file that another process holds exclusively reads as absent at once, instead
    // of stalling the program.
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
        // A read error ends the loop as the end of the file does; the bytes that arrived are still
        // decoded.
        if (n <= 0)
            break;
        got += uint64_t(n);
    }
    close(fd);
    const MVMacroKeysReadResult result = MVReadMacroKeys(bytes, got, into);
    free(bytes);
    return result;
}
