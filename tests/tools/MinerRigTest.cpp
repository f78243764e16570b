/*
 * Checks the miner character from two sides: building it again gives exactly the bytes of the
 * committed model file, and that file, once loaded, is usable by the engine. The loading tests
 * read the committed file, not the fresh build, so the byte comparison is what ties them to the
 * generator. One of them checks the skeleton, the clips and the vertex colours; the other poses
 * the model through an Animator and measures where bones and skinned vertices end up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <glm/geometric.hpp>
#include <sstream>

#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/animation/HumanoidMap.h"
#include "engine/core/AssetStore.h"
#include "tools/MinerRig.h"

namespace {

using engine::HumanBodyBones;

const std::filesystem::path kCommitted = std::filesystem::path(BOREHOLE_ASSET_DIR) / "Meshes/Characters/Miner.glb";

TEST(MinerRig, AFreshRunWritesTheCommittedBytes) {
  const std::string fresh = tools::BuildMinerGlb();
  // Two builds in one process must agree first; output that varied between calls could not be held
  // against a file.
  EXPECT_EQ(fresh, tools::BuildMinerGlb());
  std::ifstream in(kCommitted, std::ios::binary);
  ASSERT_TRUE(in) << kCommitted << " is missing: run asset_tools miner";
  std::ostringstream committed;
  committed << in.rdbuf();
  // Compared inside EXPECT_TRUE so that a mismatch prints the message and not two long binary
  // strings.
  EXPECT_TRUE(committed.str() == fresh) << kCommitted << " differs from a fresh run: run asset_tools miner";
}

TEST(MinerRig, LoadsAsAHumanoidWithItsClips) {
  const engine::RiggedModelLoad load = engine::LoadRiggedModel(kCommitted);
  ASSERT_TRUE(load.Ok()) << load.Error;
  EXPECT_TRUE(load.Warnings.empty());
  const engine::RiggedModel& miner = *load.Model;
  EXPECT_EQ(miner.Rig.BoneCount(), 21);
  const engine::HumanoidMap map = engine::HumanoidMap::FromNames(miner.Rig);
  for (int h = 0; h < engine::kHumanBoneCount; ++h) {
    // Index 0 counts as a found bone, so the test is for at least 0, not for non-zero.
    EXPECT_GE(map.Get(static_cast<HumanBodyBones>(h)), 0) << engine::HumanBoneName(static_cast<HumanBodyBones>(h));
  }
  struct Expect {
    const char* name;
    engine::AnimationWrapMode wrap;
  };
  for (const Expect e : {Expect{"idle", engine::AnimationWrapMode::Loop}, Expect{"walk", engine::AnimationWrapMode::Loop},
                         Expect{"run", engine::AnimationWrapMode::Loop}, Expect{"swing", engine::AnimationWrapMode::Clamp},
                         Expect{"hit", engine::AnimationWrapMode::Clamp}, Expect{"fall", engine::AnimationWrapMode::Clamp}}) {
    const engine::AnimationClip* clip = miner.FindClip(e.name);
    ASSERT_NE(clip, nullptr) << e.name;
    EXPECT_EQ(clip->Wrap, e.wrap) << e.name;
    EXPECT_GT(clip->Duration, 0.3f) << e.name;
  }
  ASSERT_EQ(miner.Meshes.size(), 1u);
  EXPECT_FALSE(miner.Meshes[0].Colors.empty());
}

// The miner stands on the floor in its bind pose, walks with its feet apart, swings its hands
// above its head and lies down at the end of its fall; its hands reach IK targets.
TEST(MinerRig, ClipsMoveTheBodyAsTheirNamesSay) {
  const engine::RiggedModelLoad load = engine::LoadRiggedModel(kCommitted);
  ASSERT_TRUE(load.Ok()) << load.Error;
  const engine::RiggedModel& miner = *load.Model;
  engine::Animator animator(miner.Rig);
  for (const engine::AnimationClip& clip : miner.Clips) animator.AddState(clip.Name, &clip);

  // A step of zero seconds evaluates the pose without moving time on, so the matrices are ready
  // for skinning.
  animator.Update(0.0f);
  std::vector<glm::vec3> skinned;
  engine::SkinVertices(miner.Meshes[0], animator.SkinningMatrices(), skinned);
  float lowest = 1e9f, highest = -1e9f;
  for (const glm::vec3& p : skinned) {
    lowest = std::min(lowest, p.y);
    highest = std::max(highest, p.y);
  }
  EXPECT_NEAR(lowest, 0.0f, 0.01f);
  EXPECT_NEAR(highest, 1.84f, 0.1f);

  animator.Play("walk", 0.25f);
  // Either foot may lead at this moment of the cycle, so only the size of the gap counts: -0.4
  // passes as well as 0.4.
  const float stride = animator.BonePosition(HumanBodyBones::LeftFoot).z - animator.BonePosition(HumanBodyBones::RightFoot).z;
  EXPECT_GT(std::fabs(stride), 0.3f);

  animator.Play("swing", 0.4f);
  EXPECT_GT(animator.BonePosition(HumanBodyBones::RightHand).y, animator.BonePosition(HumanBodyBones::Head).y);

  animator.Play("fall", 1.0f);
  EXPECT_LT(animator.BonePosition(HumanBodyBones::Head).y, 0.5f);

  animator.Play("idle");
  const glm::vec3 target(0.35f, 1.3f, 0.35f);
  animator.SetIKPosition(engine::AvatarIKGoal::LeftHand, target);
  animator.SetIKPositionWeight(engine::AvatarIKGoal::LeftHand, 1.0f);
  // The goal and its weight are set first because the pose is solved with them during this update.
  animator.Update(0.1f);
  EXPECT_LT(glm::distance(animator.BonePosition(HumanBodyBones::LeftHand), target), 1e-3f);
}

}  // namespace
