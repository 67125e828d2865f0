#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "library/core/LMemory.h"

namespace {

struct PoolBlock {
    unsigned char* at;
    size_t size;
};

bool PoolBlocksOverlap(const PoolBlock& a, const PoolBlock& b)
{
    return a.at < b.at + b.size && b.at < a.at + a.size;
}

} // namespace

// Blocks of every pooled size and some larger ones, filled with their own
// byte: each is aligned to 8, none overlaps another, and no write reaches
// a neighbour; freed blocks are handed out again before new slab room.
TEST(LSmallObjectPool, BlocksAreAlignedDisjointAndReused)
{
    LSmallObjectPool pool;
    std::vector<PoolBlock> blocks;
    for (int round = 0; round < 3; ++round)
        for (size_t size = 0; size <= LSmallObjectPool::kLargestPooled + 40; size += 7) {
            unsigned char* at = static_cast<unsigned char*>(pool.Allocate(size));
            ASSERT_NE(at, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 8, 0u) << size;
            std::memset(at, static_cast<int>(blocks.size() & 0xFF), size);
            blocks.push_back({at, size});
        }
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (size_t k = 0; k < blocks[i].size; ++k)
            ASSERT_EQ(blocks[i].at[k], static_cast<unsigned char>(i & 0xFF)) << i;
        for (size_t j = i + 1; j < blocks.size(); ++j)
            if (blocks[i].size && blocks[j].size) {
                ASSERT_FALSE(PoolBlocksOverlap(blocks[i], blocks[j])) << i << " " << j;
            }
    }

    const uint64_t slabs = pool.GetSlabBytes();
    EXPECT_GT(slabs, 0u);
    for (const PoolBlock& block : blocks)
        pool.Free(block.at, block.size);
    for (const PoolBlock& block : blocks) {
        void* again = pool.Allocate(block.size);
        ASSERT_NE(again, nullptr);
        pool.Free(again, block.size);
    }
    EXPECT_EQ(pool.GetSlabBytes(), slabs);
    pool.Free(nullptr, 16);
}

// Many blocks of one size: slabs are added as they fill, and the room a
// full slab leaves is not lost to the next request of another size.
TEST(LSmallObjectPool, GrowsSlabBySlab)
{
    LSmallObjectPool pool;
    std::vector<void*> small;
    for (int i = 0; i < 20000; ++i) {
        void* block = pool.Allocate(40);
        ASSERT_NE(block, nullptr);
        small.push_back(block);
    }
    const uint64_t used = 20000u * 40u;
    EXPECT_GE(pool.GetSlabBytes(), used);
    // At most one slab of slack plus the slab headers.
    EXPECT_LT(pool.GetSlabBytes(), used + 2 * 64 * 1024);
    for (void* block : small)
        pool.Free(block, 40);
}

// The class operators route through the process's pool (or straight to
// malloc under a sanitizer): objects made and deleted through them keep
// their contents, and the nothrow form answers as well.
TEST(LSmallObjectPool, ClassOperatorsServeObjects)
{
    struct PoolObject {
        L_SMALL_OBJECT_ALLOCATION
        virtual ~PoolObject() = default;
        int64_t values[5] = {1, 2, 3, 4, 5};
    };
    struct PoolDerived : PoolObject {
        char tail[33] = {};
    };
    std::vector<PoolObject*> objects;
    for (int i = 0; i < 1000; ++i) {
        PoolObject* object = (i % 2) ? new (std::nothrow) PoolDerived : new PoolObject;
        ASSERT_NE(object, nullptr);
        object->values[4] = i;
        objects.push_back(object);
    }
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(objects[static_cast<size_t>(i)]->values[4], i);
    for (PoolObject* object : objects)
        delete object;
}

// Blocks freed in an order unlike the one they were made in (a closed
// score's nodes) go back to their own slabs: as many made again come out
// side by side, as from fresh slabs, and slabs emptied by one size serve
// another without the pool growing.
TEST(LSmallObjectPool, FreedInAnyOrderServesBlocksSideBySide)
{
    LSmallObjectPool pool;
    constexpr size_t kCount = 50000;
    std::vector<void*> blocks;
    for (size_t i = 0; i < kCount; ++i) {
        blocks.push_back(pool.Allocate(48));
        ASSERT_NE(blocks.back(), nullptr);
    }
    const uint64_t slabs = pool.GetSlabBytes();
    auto freeShuffled = [&pool](std::vector<void*>& made, size_t size) {
        uint32_t seed = 12345;
        for (size_t i = made.size() - 1; i > 0; --i) {
            seed = seed * 1664525u + 1013904223u;
            std::swap(made[i], made[seed % (i + 1)]);
        }
        for (void* block : made)
            pool.Free(block, size);
        made.clear();
    };
    for (const size_t size : {48u, 40u}) {
        freeShuffled(blocks, 48 + 40 - size);
        size_t apart = 0;
        unsigned char* previous = nullptr;
        for (size_t i = 0; i < kCount; ++i) {
            unsigned char* block = static_cast<unsigned char*>(pool.Allocate(size));
            ASSERT_NE(block, nullptr);
            apart += previous && block != previous + size;
            previous = block;
            blocks.push_back(block);
        }
        // A new slab each 1,300 blocks or so.
        EXPECT_LT(apart, kCount / 1000) << size;
        EXPECT_LE(pool.GetSlabBytes(), slabs) << size;
    }
    freeShuffled(blocks, 40);
}

// Threads that make blocks of a few sizes and free those another thread
// made: every block keeps its contents until it is freed, whichever
// thread's slab it came from.
TEST(LSmallObjectPool, ThreadsFreeEachOthersBlocks)
{
    LSmallObjectPool pool;
    constexpr int kThreads = 4;
    constexpr size_t kPerThread = 20000;
    std::vector<std::vector<uint64_t*>> made(kThreads);
    auto make = [&pool, &made](int t) {
        for (size_t i = 0; i < kPerThread; ++i) {
            const size_t size = 8 * (1 + (i + static_cast<size_t>(t)) % 12);
            uint64_t* block = static_cast<uint64_t*>(pool.Allocate(size));
            if (!block)
                return;
            for (size_t k = 0; k < size / 8; ++k)
                block[k] = (static_cast<uint64_t>(t) << 32) | i;
            made[static_cast<size_t>(t)].push_back(block);
        }
    };
    auto check = [&made](int t) {
        size_t wrong = 0;
        for (size_t i = 0; i < made[static_cast<size_t>(t)].size(); ++i) {
            const size_t size = 8 * (1 + (i + static_cast<size_t>(t)) % 12);
            for (size_t k = 0; k < size / 8; ++k)
                wrong += made[static_cast<size_t>(t)][i][k] != ((static_cast<uint64_t>(t) << 32) | i);
        }
        return wrong;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(make, t);
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(made[static_cast<size_t>(t)].size(), kPerThread);
        EXPECT_EQ(check(t), 0u) << t;
    }
    // Each frees the next one's blocks while making new ones of its own.
    std::vector<std::vector<uint64_t*>> freed = made;
    for (auto& blocks : made)
        blocks.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t]() {
            const size_t other = static_cast<size_t>((t + 1) % kThreads);
            for (size_t i = 0; i < freed[other].size(); ++i)
                pool.Free(freed[other][i], 8 * (1 + (i + other) % 12));
            make(t);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(check(t), 0u) << t;
    for (int t = 0; t < kThreads; ++t)
        for (size_t i = 0; i < made[static_cast<size_t>(t)].size(); ++i)
            pool.Free(made[static_cast<size_t>(t)][i], 8 * (1 + (i + static_cast<size_t>(t)) % 12));
}
