// Local memory blocks, and the hook that makes allocations fail.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/kernel/testing_hooks.h"
#include "platform/win16/kernel.h"

namespace {

TEST(LocalMemory, BlockLivesThroughLockResizeAndFree) {
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 4096);
    ASSERT_TRUE(h);
    EXPECT_EQ(LocalSize(h), 4096u);
    char* p = LocalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[4095], 0);
    std::strcpy(p, "Track1 \tUnknown\r\n");
    // The address from LocalLock leads back to its handle.
    EXPECT_EQ(LocalHandle(p), h);
    EXPECT_FALSE(LocalUnlock(h));  // no lock left

    // The handle survives the resize but the address may not, so the block is locked again before
    // `p` is used.
    ASSERT_EQ(LocalReAlloc(h, 8192, LMEM_MOVEABLE), h);
    EXPECT_EQ(LocalSize(h), 8192u);
    p = LocalLock(h);
    EXPECT_STREQ(p, "Track1 \tUnknown\r\n");
    // The added part reads as zero although this resize did not pass LMEM_ZEROINIT.
    EXPECT_EQ(p[8191], 0);
    LocalUnlock(h);

    // LocalFree returns null on success and the handle itself on failure.
    EXPECT_FALSE(LocalFree(h));
    EXPECT_EQ(LocalLock(h), nullptr);
    EXPECT_EQ(LocalSize(h), 0u);
    EXPECT_EQ(LocalFree(h), h);  // no longer a block
}

TEST(LocalMemory, LocksCountAndALockedBlockMovesOnlyWhenAllowed) {
    HLOCAL h = LocalAlloc(LMEM_FIXED, 16);
    ASSERT_TRUE(h);
    char* p = LocalLock(h);
    // The count is now 2, so the first unlock still reports the block as locked.
    LocalLock(h);
    EXPECT_TRUE(LocalUnlock(h));  // one lock left
    // Without LMEM_MOVEABLE a locked block may not move, so growing from 16 to 32 is refused.
    EXPECT_FALSE(LocalReAlloc(h, 32, 0));
    EXPECT_EQ(LocalSize(h), 16u);
    // The refusal left the address alone. This lock brings the count back to 2, hence the two
    // unlocks before the resize that succeeds.
    EXPECT_EQ(LocalLock(h), p);
    LocalUnlock(h);
    LocalUnlock(h);
    EXPECT_EQ(LocalReAlloc(h, 32, 0), h);
    LocalFree(h);
}

TEST(LocalMemory, FailsOnDemand) {
    // The first allocation uses up the one success, so the second fails.
    korva::kernel::testing::failLocalAllocAfter(1);
    HLOCAL first = LocalAlloc(LMEM_MOVEABLE, 512);
    HLOCAL second = LocalAlloc(LMEM_MOVEABLE, 4096);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    // Growing fails too and leaves the block as it was; shrinking needs no new memory.
    EXPECT_FALSE(LocalReAlloc(first, 1024, LMEM_MOVEABLE));
    EXPECT_EQ(LocalSize(first), 512u);
    EXPECT_EQ(LocalReAlloc(first, 256, LMEM_MOVEABLE), first);
    // The limit stays in force across tests until it is lifted.
    korva::kernel::testing::failLocalAllocAfter(-1);
    HLOCAL third = LocalAlloc(LMEM_MOVEABLE, 4096);
    EXPECT_TRUE(third);
    LocalFree(first);
    LocalFree(third);
}

TEST(LocalMemory, BadHandlesAreRefused) {
    EXPECT_EQ(LocalLock(NULL), nullptr);
    EXPECT_FALSE(LocalUnlock(NULL));
    EXPECT_FALSE(LocalReAlloc(NULL, 10, LMEM_MOVEABLE));
    EXPECT_FALSE(LocalHandle(nullptr));
    // A valid address, but not one that LocalAlloc handed out.
    int notABlock = 0;
    EXPECT_FALSE(LocalHandle(&notABlock));
}

}  // namespace
