#include <gtest/gtest.h>

#include <vector>

#include "ShellFixture.h"
#include "shell/ObjectPool.h"

namespace {

engine::Node& MakeCell(engine::Node& parent) {
    return parent.CreateChild("cell");
}

TEST_F(ShellTest, PoolGrowsInConstantTimePerObjectAndForgetsDestroyedOnes) {
    engine::Node& root = Root("Root");
    engine::Node& idle = ObjectPool::CreatePoolContainer(root, "Idle");
    engine::Node& board = root.CreateChild("Board");
    ObjectPool pool(MakeCell, 0, idle);
    std::vector<engine::Node*> taken;
    constexpr int N = 20000;
    for (int i = 0; i < N; ++i) taken.push_back(&pool.GetObject(board));
    EXPECT_EQ(pool.Count(), static_cast<std::size_t>(N));
    // Each object is looked at a bounded number of times, not once per later growth.
    EXPECT_LE(pool.SweepWork(), 4u * N);

    // Objects destroyed by their new owner are never handed out again and drop out of the list.
    for (int i = 0; i < N; i += 2) taken[i]->Destroy();
    Frame();
    for (int i = 0; i < N; ++i) {
        engine::Node& n = pool.GetObject(board);
        EXPECT_FALSE(n.IsDestroying());
    }
    EXPECT_LT(pool.Count(), static_cast<std::size_t>(2 * N));
    EXPECT_LE(pool.SweepWork(), 8u * N);
}

}  // namespace
