#include <new>
#include "library/core/LMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A "Key: value kB" line of /proc/meminfo, in bytes; 0 when missing.
uint64_t LMemoryReadMeminfo(const char* key)
{
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return 0;
    char line[256];
    uint64_t value = 0;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof(line), f)) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line + keyLength + 1, "%llu", &kb) == 1)
                value = static_cast<uint64_t>(kb) * 1024;
            break;
        }
    }
    std::fclose(f);
    return value;
}

uint64_t LMemoryVirtualSize()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long long pages = 0;
    if (std::fscanf(f, "%llu", &pages) != 1)
        pages = 0;
    std::fclose(f);
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

uint64_t LMemoryGetAvailableVirtualMemorySize()
{
    return LMemoryReadMeminfo("MemAvailable");
}

uint64_t LMemoryGetLargestFreeRegionSize()
{
    return LMemoryReadMeminfo("MemFree");
}

uint64_t LMemoryGetFreeHeapSize()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_DATA, &limit) != 0)
        return ~0ull;
    const uint64_t vsize = LMemoryVirtualSize();
    uint64_t room = ~0ull;
    if (limit.rlim_cur != RLIM_INFINITY)
        room = limit.rlim_cur > vsize ? limit.rlim_cur - vsize : 0;
    const uint64_t available = LMemoryGetAvailableVirtualMemorySize();
    return available < room ? available : room;
}

void LMemoryDiscardPages(void* start, uint64_t length)
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!start || pageSize <= 0)
        return;
    const uintptr_t page = static_cast<uintptr_t>(pageSize);
    const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + length) / page * page;
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// ---- LSmallObjectPool ----

namespace {

constexpr size_t kLMemorySlabBytes = 64 * 1024;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLMemoryPoolBypass = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kLMemoryPoolBypass = true;
#else
constexpr bool kLMemoryPoolBypass = false;
#endif
#else
constexpr bool kLMemoryPoolBypass = false;
#endif

// Never destroyed: blocks may be freed by static destructors at exit.
LSmallObjectPool& LMemoryProcessPool()
{
    alignas(LSmallObjectPool) static unsigned char storage[sizeof(LSmallObjectPool)];
    static LSmallObjectPool* pool = new (storage) LSmallObjectPool;
    return *pool;
}

} // namespace

LSmallObjectPool::~LSmallObjectPool()
{
    while (Slab* slab = m_slabs) {
        m_slabs = slab->next;
        std::free(slab);
    }
}

void LSmallObjectPool::Lock() noexcept
{
    while (m_lock.test_and_set(std::memory_order_acquire)) {
    }
}

void* LSmallObjectPool::Allocate(size_t size) noexcept
{
    if (size > kLargestPooled)
        return std::malloc(size);
    const size_t rounded = size == 0 ? kGranule : (size + kGranule - 1) / kGranule * kGranule;
    const size_t index = rounded / kGranule - 1;
    Lock();
    if (FreeBlock* block = m_free[index]) {
        m_free[index] = block->next;
        Unlock();
        return block;
    }
    if (static_cast<size_t>(m_tailEnd - m_tail) < rounded) {
        // The old tail is handed to the classes it fits, not lost.
        while (m_tail && static_cast<size_t>(m_tailEnd - m_tail) >= kGranule) {
            const size_t left = static_cast<size_t>(m_tailEnd - m_tail);
            const size_t piece = left < kLargestPooled ? left / kGranule * kGranule : kLargestPooled;
            FreeBlock* spare = reinterpret_cast<FreeBlock*>(m_tail);
            spare->next = m_free[piece / kGranule - 1];
            m_free[piece / kGranule - 1] = spare;
            m_tail += piece;
        }
        Slab* slab = static_cast<Slab*>(std::malloc(kLMemorySlabBytes));
        if (!slab) {
            Unlock();
            return nullptr;
        }
        slab->next = m_slabs;
        m_slabs = slab;
        m_slabBytes += kLMemorySlabBytes;
        // The header keeps the blocks behind it aligned to 8.
        m_tail = reinterpret_cast<char*>(slab) + kGranule;
        m_tailEnd = reinterpret_cast<char*>(slab) + kLMemorySlabBytes;
    }
    void* block = m_tail;
    m_tail += rounded;
    Unlock();
    return block;
}

void LSmallObjectPool::Free(void* block, size_t size) noexcept
{
    if (!block)
        return;
    if (size > kLargestPooled) {
        std::free(block);
        return;
    }
    const size_t rounded = size == 0 ? kGranule : (size + kGranule - 1) / kGranule * kGranule;
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    Lock();
    freed->next = m_free[rounded / kGranule - 1];
    m_free[rounded / kGranule - 1] = freed;
    Unlock();
}

void* LMemorySmallNew(size_t size) noexcept
{
    // The global allocator, not malloc: the tools see every block, and a test
    // that replaces it can fail these allocations like any other.
    if constexpr (kLMemoryPoolBypass)
        return ::operator new(size ? size : 1, std::nothrow);
    return LMemoryProcessPool().Allocate(size);
}

void LMemorySmallDelete(void* block, size_t size) noexcept
{
    if constexpr (kLMemoryPoolBypass) {
        ::operator delete(block);
        return;
    }
    LMemoryProcessPool().Free(block, size);
}
