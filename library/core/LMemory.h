#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <new>

// The smaller of the room left under the data-size limit and the available
// memory; all bits set when the limit cannot be read.
uint64_t LMemoryGetFreeHeapSize();
// Free plus reclaimable memory; 0 when unknown.
uint64_t LMemoryGetAvailableVirtualMemorySize();
// Free memory; 0 when unknown.
uint64_t LMemoryGetLargestFreeRegionSize();

// The whole pages inside [start, start + length) of a block the caller
// owns go back to the system: their contents are lost (they read as
// zeros), the block stays allocated and valid. For a large buffer that is
// read once from front to back, so that what was read stops costing
// memory before the buffer is freed.
void LMemoryDiscardPages(void* start, uint64_t length);

// Large blocks are refused early when memory is short, so that loading a
// large file fails with a message instead of exhausting the process.
// Returns null on refusal or exhaustion; free with delete[].
template <class T>
T* LMemoryLargeArrayNew(uint64_t n)
{
    if (n == 0)
        return nullptr;
    if (n > SIZE_MAX / sizeof(T))
        return nullptr;
    const uint64_t bytes = n * sizeof(T);
    if (bytes > 1000000 && LMemoryGetFreeHeapSize() / 2 < bytes)
        return nullptr;
    return new (std::nothrow) T[n];
}

// Size-class slabs for objects that exist by the million (scene nodes and
// their link entries, notes, pitches, path segments): no per-block header,
// no rounding to 16 bytes. Each slab serves one size and is found from a
// block's address; a freed block goes back to its own slab, so blocks made
// one after another lie side by side even after millions were freed in
// another order (a closed score), and a slab whose blocks are all back
// serves any size again. The slabs stay with the pool until it dies.
class LSmallObjectPool {
public:
    // Larger requests go to malloc. A bar (728 bytes) still fits.
    static constexpr size_t kLargestPooled = 768;

    LSmallObjectPool() = default;
    LSmallObjectPool(const LSmallObjectPool&) = delete;
    LSmallObjectPool& operator=(const LSmallObjectPool&) = delete;
    // Gives every slab back; blocks still handed out become invalid.
    ~LSmallObjectPool();

    // At least size bytes, aligned to 8; null when memory ran out.
    void* Allocate(size_t size) noexcept;
    // size must be the size asked for; null is ignored.
    void Free(void* block, size_t size) noexcept;

    // Bytes held in slabs, handed out or not.
    uint64_t GetSlabBytes() const { return m_slabBytes; }

private:
    static constexpr size_t kGranule = 8;
    static constexpr size_t kClassCount = kLargestPooled / kGranule;
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Slab;
    void Lock() noexcept;
    void Unlock() noexcept { m_lock.clear(std::memory_order_release); }
    // A slab for the class, with room: one of its own with blocks freed,
    // an empty one, or a new one.
    Slab* TakeSlab(size_t index) noexcept;
    Slab* NewSlab() noexcept;
    // Where its first block goes: the header keeps the blocks aligned to 8.
    static char* SlabStart(Slab* slab) noexcept;
    // Into the list (a class's or the empty one), or out of the one it is in.
    void List(Slab*& head, Slab* slab) noexcept;
    void Unlist(Slab* slab) noexcept;

    // The slab each class hands out from.
    Slab* m_current[kClassCount] = {};
    // A class's other slabs with freed blocks in them.
    Slab* m_partial[kClassCount] = {};
    // Slabs with nothing handed out, for any class.
    Slab* m_empty = nullptr;
    // The runs of slabs taken from the system, and the part of the newest
    // not carved into slabs yet.
    Slab* m_regions = nullptr;
    char* m_regionTail = nullptr;
    char* m_regionEnd = nullptr;
    uint64_t m_slabBytes = 0;
    std::atomic_flag m_lock = ATOMIC_FLAG_INIT;
};

// The process's pool. Under the address and thread sanitizers these go
// straight to the global operator new and delete, so that those tools still
// see every block.
void* LMemorySmallNew(size_t size) noexcept;
void LMemorySmallDelete(void* block, size_t size) noexcept;
// The bytes of the process's pool's slabs, which the system maps apart
// from malloc's heap; 0 under the sanitizers.
uint64_t LMemorySmallSlabBytes() noexcept;

// Class-specific allocation from the process's pool, for a class family
// with many instances; the sized delete gets the most derived size.
#define L_SMALL_OBJECT_ALLOCATION                                                                              \
    static void* operator new(size_t size) noexcept { return LMemorySmallNew(size); }                         \
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return LMemorySmallNew(size); }  \
    static void* operator new(size_t, void* at) noexcept { return at; }                                       \
    static void operator delete(void* block, size_t size) noexcept { LMemorySmallDelete(block, size); }
