// The rig viewer scene played headless: its template loads, the miner walks through every clip,
// the hands reach the targets while the IK holds them, and the chain breaks and is hung again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <set>
#include <string>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/RigViewer.h"
#include "engine/core/Log.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/gl/NullRenderer.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(RigViewerTest, TheSceneCyclesItsClipsReachesWithIKAndBreaksTheChain) {
  // Created before the scene, so messages logged while the template loads are also examined at the
  // end.
  engine::LogCapture log;
  testing_support::TestWorld world;
  borehole::RegisterComponentTypes(world.registry);
  engine::Scene& scene = world.GetScene();
  engine::SceneObject& root = scene.Instantiate("Scenes/Rig");
  world.Frames(1);
  borehole::RigViewer* viewer = root.GetComponentInChildren<borehole::RigViewer>();
  ASSERT_NE(viewer, nullptr);
  ASSERT_NE(viewer->GetAnimator(), nullptr);

  std::set<std::string> states;
  int brokenSeen = 0;
  // Starts far out of reach, so the check after the loop fails if the IK weight never gets high
  // enough to measure.
  float closestReach = 1e9f;
  // 2400 frames, advanced singly because a clip or a broken joint seen between two larger steps
  // would be missed.
  for (int frame = 0; frame < 60 * 40; ++frame) {
    world.Frames(1);
    const engine::Animator& animator = *viewer->GetAnimator();
    states.emplace(animator.CurrentStateInfo().Name);
    // Keeps the maximum, since the chain is hung again and the last frame may show no broken
    // joint.
    brokenSeen = std::max(brokenSeen, viewer->BrokenJointCount());
    const engine::IKGoal& goal = animator.GetIKGoal(engine::AvatarIKGoal::LeftHand);
    // At a lower weight the hand lies between the clip's pose and the goal, so its distance would
    // say little about the IK.
    if (goal.PositionWeight > 0.999f) {
      closestReach = std::min(closestReach, glm::distance(animator.BonePosition(engine::HumanBodyBones::LeftHand), goal.Position));
    }
  }
  // The set drops repeats, so this asks for each of the six states at least once and for no other.
  EXPECT_THAT(states, ::testing::UnorderedElementsAre("idle", "walk", "run", "swing", "hit", "fall"));
  EXPECT_LT(closestReach, 1e-3f);
  EXPECT_GE(viewer->BlastCount(), 2);
  EXPECT_GE(brokenSeen, 1);
  EXPECT_GE(viewer->ChainCount(), 2);

  // The miner is drawn skinned on the GPU, posed by the animator's last update.
  const engine::SkinnedMeshRenderer* miner = viewer->MinerRenderer();
  ASSERT_NE(miner, nullptr);
  // std::equal below walks the first range's length, so the sizes have to match before it runs.
  ASSERT_EQ(miner->BoneMatrices().size(), viewer->GetAnimator()->SkinningMatrices().size());
  EXPECT_TRUE(std::equal(miner->BoneMatrices().begin(), miner->BoneMatrices().end(),
                         viewer->GetAnimator()->SkinningMatrices().begin()));
  engine::NullRenderer null;
  null.BeginFrame();
  null.RenderScene(scene);
  null.EndFrame();
  const auto& batches = null.LastPlan().Meshes;
  EXPECT_EQ(std::count_if(batches.begin(), batches.end(), [](const engine::MeshBatch& b) { return b.Skinned; }), 1);
  for (const engine::LogEntry& e : log.Entries()) {
    EXPECT_NE(e.Level, engine::LogLevel::Error) << e.Message;
    // Checked at every level, since this message need not be logged as an error.
    EXPECT_EQ(e.Message.find("does not skin"), std::string::npos) << e.Message;
  }
}

}  // namespace
