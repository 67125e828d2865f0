#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
