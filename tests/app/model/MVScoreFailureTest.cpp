// Running out of memory part-way through a structure operation leaves the
// score as it was: every allocation of the operation is made to fail in
// turn and the canonical dump compared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Allocations left before the next nothrow allocation fails; -1 never.
long gMVScoreFailureCountdown = -1;

void* MVScoreFailureAllocate(std::size_t size, bool nothrow)
{
    if (nothrow && gMVScoreFailureCountdown >= 0 && gMVScoreFailureCountdown-- == 0)
        return nullptr;
    void* block = std::malloc(size ? size : 1);
    if (!block && !nothrow)
        std::abort();
    return block;
}

} // namespace

void* operator new(std::size_t size) { return MVScoreFailureAllocate(size, false); }
void* operator new[](std::size_t size) { return MVScoreFailureAllocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return MVScoreFailureAllocate(size, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return MVScoreFailureAllocate(size, true); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

// Runs op with the n-th allocation failing, n = 0, 1, ... until it
// succeeds; each failure must report false and leave the dump unchanged.
void MVScoreFailureEveryAllocation(MVScore& score, const std::function<bool()>& op, const char* name)
{
    for (long n = 0; n < 10000; ++n) {
        const std::string before = mvtest::DumpScore(score);
        gMVScoreFailureCountdown = n;
        const bool done = op();
        const bool failed = gMVScoreFailureCountdown < 0;
        gMVScoreFailureCountdown = -1;
        if (done) {
            EXPECT_FALSE(failed) << name << ": succeeded although allocation " << n << " failed";
            EXPECT_GT(n, 0) << name << ": needs no allocation";
            return;
        }
        ASSERT_TRUE(failed) << name << ": refused without a failed allocation";
        ASSERT_EQ(mvtest::DumpScore(score), before) << name << ": allocation " << n;
    }
    ADD_FAILURE() << name << ": never succeeded";
}

} // namespace

TEST(MVScore, OutOfMemoryLeavesStavesConsistent)
{
    auto score = mvtest::MakeEveryStaffTypeScore(4, 2);
    MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 5);
    MVScoreFailureEveryAllocation(*score, [&] {
        return score->AttachStave(stave, score->GetPart(1), 1, nullptr, nullptr);
    }, "AttachStave");

    std::vector<MVCell*> cells(score->barCount, nullptr);
    std::vector<float> spacings(score->systemCount, 0);
    MVScoreFailureEveryAllocation(*score, [&] {
        return score->DetachStave(stave, cells.data(), spacings.data());
    }, "DetachStave");

    MVScoreFailureEveryAllocation(*score, [&] {
        return score->AttachStave(stave, score->GetPart(0), 0, cells.data(), spacings.data());
    }, "AttachStave with kept cells");
    EXPECT_EQ(score->GetCell(3, 0), cells[3]);
}

TEST(MVScore, OutOfMemoryLeavesBarsConsistent)
{
    auto score = mvtest::MakeEveryStaffTypeScore(4, 2);
    // The bar array full, so that the attach below must make it larger.
    while (score->barCount < score->barCapacity) {
        MVBar* filler = score->CreateBar(1.0f);
        ASSERT_TRUE(score->AttachBars(&filler, 1, score->barCount));
    }
    std::vector<MVBar*> bars = {score->CreateBar(1.0f), score->CreateBar(1.0f)};
    MVScoreFailureEveryAllocation(*score, [&] { return score->AttachBars(bars.data(), 2, 1); }, "AttachBars");
    // Bars leave the array in place: no allocation can fail a detach.
    gMVScoreFailureCountdown = 0;
    const bool detached = score->DetachBars(bars[0], 2);
    gMVScoreFailureCountdown = -1;
    EXPECT_TRUE(detached);
    for (MVBar* bar : bars)
        EXPECT_TRUE(score->DestroyBar(bar));

    // Building a bar either gives a whole bar or nothing, without a leak; the
    // walk reaches the bar, its cell array and every cell (pooled objects
    // included), and then the clone's copies of them.
    long createFailures = 0;
    long cloneFailures = 0;
    bool built = false;
    for (long n = 0; n < 1000 && !built; ++n) {
        gMVScoreFailureCountdown = n;
        MVBar* bar = score->CreateBar(2.0f);
        MVBar* clone = bar ? score->CloneBar(*score->bars[1]) : nullptr;
        gMVScoreFailureCountdown = -1;
        if (bar) {
            EXPECT_EQ(bar->cellCount, score->staveCount);
        } else {
            ++createFailures;
        }
        if (clone) {
            EXPECT_EQ(clone->cellCount, score->staveCount);
            built = true;
        } else if (bar) {
            ++cloneFailures;
        }
        score->DestroyBar(bar);
        score->DestroyBar(clone);
    }
    EXPECT_TRUE(built);
    EXPECT_GE(createFailures, 2 + static_cast<long>(score->staveCount));
    EXPECT_GE(cloneFailures, 2 + static_cast<long>(score->staveCount));
}
