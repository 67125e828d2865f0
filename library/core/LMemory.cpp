/*
 * Reports how much memory is free and hands out small blocks from slabs. The pool rounds a request
 * up to a size class and serves it from that class's current slab; when this is full, TakeSlab
 * supplies one with freed blocks, an empty one, or a new one carved from a mapped region. Free
 * finds the slab by rounding the block's address down, so a block carries no header. One spin lock
 * covers the lists and slab headers on both paths.
 */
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
        // The colon test keeps a longer key that merely starts with the same letters from
        // matching.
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
    // The first number in statm is the total program size, counted in pages.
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
    // A process already past the limit gets 0; the bare subtraction would wrap to a huge number.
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
    // The start is rounded up and the end down, so bytes that share a page with a neighbour
    // survive. With 4096-byte pages, start 5000 and length 10000 give 8192 to 12288, one page; a
    // block that covers no whole page is left alone.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + length) / page * page;
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// ---- LSmallObjectPool ----

namespace {

// A slab is found from a block's address: slabs are aligned to their size.
constexpr size_t kLMemorySlabBytes = 64 * 1024;
// Slabs are taken from the system this many at a time.
constexpr size_t kLMemoryRegionSlabs = 32;
constexpr size_t kLMemoryRegionBytes = kLMemorySlabBytes * kLMemoryRegionSlabs;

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

// The header at the front of each slab. A class's current slab and a full slab are in no list;
// prev and next count only while listed is set.
struct LSmallObjectPool::Slab {
    // In its class's list of slabs with freed blocks, or in the empty list.
    Slab* prev;
    Slab* next;
    // Set on the first slab of a run taken from the system: the next run.
    Slab* nextRegion;
    FreeBlock* free;
    // The room never handed out, from here to the slab's end.
    char* tail;
    // Blocks handed out and not yet freed; at 0 the slab can be used afresh.
    uint32_t live;
    uint16_t index;
    bool listed;
};

char* LSmallObjectPool::SlabStart(Slab* slab) noexcept
{
    return reinterpret_cast<char*>(slab) + (sizeof(Slab) + kGranule - 1) / kGranule * kGranule;
}

LSmallObjectPool::~LSmallObjectPool()
{
    // The link lies inside the region, so it is read before the region is unmapped.
    while (Slab* region = m_regions) {
        m_regions = region->nextRegion;
        munmap(region, kLMemoryRegionBytes);
    }
}

void LSmallObjectPool::Lock() noexcept
{
    while (m_lock.test_and_set(std::memory_order_acquire)) {
    }
}

LSmallObjectPool::Slab* LSmallObjectPool::NewSlab() noexcept
{
    if (m_regionTail == m_regionEnd) {
        // Mapped with a slab to spare, then trimmed to the alignment.
        const size_t mapped = kLMemoryRegionBytes + kLMemorySlabBytes;
        // mmap promises page alignment only; the spare slab guarantees that an aligned run fits.
        // If the mapping starts 4096 bytes past a slab boundary, 61440 bytes are cut in front and
        // 4096 behind.
        void* at = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            return nullptr;
        const uintptr_t start = reinterpret_cast<uintptr_t>(at);
        const uintptr_t aligned = (start + kLMemorySlabBytes - 1) / kLMemorySlabBytes * kLMemorySlabBytes;
        if (aligned > start)
            munmap(at, aligned - start);
        if (aligned + kLMemoryRegionBytes < start + mapped)
            munmap(reinterpret_cast<void*>(aligned + kLMemoryRegionBytes),
                   start + mapped - aligned - kLMemoryRegionBytes);
        m_regionTail = reinterpret_cast<char*>(aligned);
        m_regionEnd = m_regionTail + kLMemoryRegionBytes;
        Slab* region = reinterpret_cast<Slab*>(m_regionTail);
        region->nextRegion = m_regions;
        m_regions = region;
    } else {
        // Only the first slab of a region links to another region.
        reinterpret_cast<Slab*>(m_regionTail)->nextRegion = nullptr;
    }
    Slab* slab = reinterpret_cast<Slab*>(m_regionTail);
    m_regionTail += kLMemorySlabBytes;
    m_slabBytes += kLMemorySlabBytes;
    return slab;
}

void LSmallObjectPool::List(Slab*& head, Slab* slab) noexcept
{
    slab->prev = nullptr;
    slab->next = head;
    if (head)
        head->prev = slab;
    head = slab;
    slab->listed = true;
}

void LSmallObjectPool::Unlist(Slab* slab) noexcept
{
    if (!slab->listed)
        return;
    // Without a predecessor the slab heads its list, and comparing with m_empty tells which list
    // that is. Otherwise index must still name the class it was listed under, so TakeSlab unlists
    // before it changes index.
    if (slab->prev)
        slab->prev->next = slab->next;
    else if (m_empty == slab)
        m_empty = slab->next;
    else
        m_partial[slab->index] = slab->next;
    if (slab->next)
        slab->next->prev = slab->prev;
    slab->prev = slab->next = nullptr;
    slab->listed = false;
}

LSmallObjectPool::Slab* LSmallObjectPool::TakeSlab(size_t index) noexcept
{
    // A slab of the same class keeps its free list, tail and count as they are.
    if (Slab* slab = m_partial[index]) {
        Unlist(slab);
        return slab;
    }
    Slab* slab = m_empty;
    if (slab)
        Unlist(slab);
    else if (!(slab = NewSlab()))
        return nullptr;
    // nextRegion is not reset here: the destructor follows it to find the regions.
    slab->prev = slab->next = nullptr;
    slab->free = nullptr;
    slab->tail = SlabStart(slab);
    slab->live = 0;
    slab->index = static_cast<uint16_t>(index);
    slab->listed = false;
    return slab;
}

void* LSmallObjectPool::Allocate(size_t size) noexcept
{
    if (size > kLargestPooled)
        return std::malloc(size);
    // Size 0 counts as 8 bytes. A request of 20 becomes 24 and index 2; 768 gives index 95, the
    // last class.
    const size_t rounded = size == 0 ? kGranule : (size + kGranule - 1) / kGranule * kGranule;
    const size_t index = rounded / kGranule - 1;
    Lock();
    Slab* slab = m_current[index];
    // Freed blocks go first, the latest freed foremost, then untouched room at the tail. A slab
    // from TakeSlab has one or the other, so the next pass succeeds.
    for (;;) {
        if (slab) {
            if (FreeBlock* block = slab->free) {
                slab->free = block->next;
                ++slab->live;
                Unlock();
                return block;
            }
            if (static_cast<size_t>(reinterpret_cast<char*>(slab) + kLMemorySlabBytes - slab->tail) >= rounded) {
                void* block = slab->tail;
                slab->tail += rounded;
                ++slab->live;
                Unlock();
                return block;
            }
        }
        // Full: it is listed again when a block of it is freed.
        slab = TakeSlab(index);
        // The full slab stays current on failure, so blocks freed into it later can still be
        // handed out.
        if (!slab) {
            Unlock();
            return nullptr;
        }
        m_current[index] = slab;
    }
}

void LSmallObjectPool::Free(void* block, size_t size) noexcept
{
    if (!block)
        return;
    // The size alone decides between malloc's heap and the pool, so it must fall on the same side
    // of the limit as in Allocate.
    if (size > kLargestPooled) {
        std::free(block);
        return;
    }
    Slab* slab = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) / kLMemorySlabBytes * kLMemorySlabBytes);
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    Lock();
    // The link overwrites the start of the block, so its old contents are gone once it is freed.
    freed->next = slab->free;
    slab->free = freed;
    --slab->live;
    // The current slab stays out of the lists even when empty, or TakeSlab could give it to
    // another class while this one still uses it.
    if (slab == m_current[slab->index]) {
        // All back: handed out again from the start, in order.
        if (slab->live == 0) {
            slab->free = nullptr;
            slab->tail = SlabStart(slab);
        }
    } else {
        if (slab->live == 0) {
            // Nothing of it handed out: any class may take it.
            Unlist(slab);
            List(m_empty, slab);
        } else if (!slab->listed) {
            // The first block freed in a full slab lists it; later ones find it listed already.
            List(m_partial[slab->index], slab);
        }
    }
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
    // Must follow the same constant as LMemorySmallNew: the pool would look for a slab header in
    // front of a block that has none.
    if constexpr (kLMemoryPoolBypass) {
        ::operator delete(block);
        return;
    }
    LMemoryProcessPool().Free(block, size);
}

uint64_t LMemorySmallSlabBytes() noexcept
{
    if constexpr (kLMemoryPoolBypass)
        return 0;
    return LMemoryProcessPool().GetSlabBytes();
}
