/*
 * Checks the way from clip to pose to bone matrices to skinned vertices. A clip writes into a pose
 * the bones it has channels for, the skeleton turns the parent-relative pose into model matrices
 * and those into skinning matrices, and SkinVertices blends them by weight. The turn clip lifts
 * bone 0 from 0 to 1 and turns it from 0 to 90 degrees in one second, so expected heights and
 * angles follow directly from the time. Poses and matrix arrays are sized by the caller, one entry
 * per bone used.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/SkinnedMeshData.h"
#include "tests/engine/animation/TestRig.h"

namespace {

using engine::AnimationClip;
using engine::BonePose;
using engine::KeyInterpolation;
using engine::KeyTrack;
using engine::AnimationWrapMode;

// Holds for a pure turn about Y, where y and w are the sine and cosine of half the angle: 90
// degrees gives 0.707 for both, atan2 gives 45, doubled 90. The negated quaternion would read as
// -270.
float AngleAboutY(const glm::quat& q) { return glm::degrees(2.0f * std::atan2(q.y, q.w)); }

TEST(AnimationClip, SamplesAtAndBetweenKeysLinearlyAndSpherically) {
  const AnimationClip clip = animation_test::MakeTurnClip();
  struct Case {
    float time;
    float height;
    float degrees;
  };
  // The quarter point is the telling one: a normalized lerp would give about 21.6 degrees there,
  // not 22.5, while at 0.5 both methods agree on 45.
  for (const Case c : {Case{0.0f, 0.0f, 0.0f}, Case{0.25f, 0.25f, 22.5f}, Case{0.5f, 0.5f, 45.0f}, Case{0.9f, 0.9f, 81.0f}}) {
    std::vector<BonePose> pose(4);
    clip.Sample(c.time, pose);
    EXPECT_NEAR(pose[0].Translation.y, c.height, 1e-5f) << "t=" << c.time;
    // Spherical: the angle grows evenly with time, which a plain lerp of quaternions does not do.
    EXPECT_NEAR(AngleAboutY(pose[0].Rotation), c.degrees, 1e-3f) << "t=" << c.time;
    EXPECT_NEAR(glm::length(pose[0].Rotation), 1.0f, 1e-5f);
    // Bones without a channel keep what the pose held.
    EXPECT_EQ(pose[1].Translation, glm::vec3(0.0f));
  }
}

TEST(AnimationClip, LoopsWrapAcrossTheLoopPointAndClampsHoldTheEnds) {
  const AnimationClip loop = animation_test::MakeTurnClip(AnimationWrapMode::Loop);
  const AnimationClip clamp = animation_test::MakeTurnClip(AnimationWrapMode::Clamp);
  struct Case {
    float time;
    float loopHeight;
    float clampHeight;
  };
  // A loop keeps the fraction of the time, so 3.5 becomes 0.5 and -0.25 becomes 0.75. Exactly 1.0
  // is already the start of the next round for the loop, but still the last key for the clamp.
  for (const Case c : {Case{1.25f, 0.25f, 1.0f}, Case{3.5f, 0.5f, 1.0f}, Case{-0.25f, 0.75f, 0.0f},
                       Case{0.999f, 0.999f, 0.999f}, Case{1.0f, 0.0f, 1.0f}}) {
    std::vector<BonePose> a(1), b(1);
    loop.Sample(c.time, a);
    clamp.Sample(c.time, b);
    EXPECT_NEAR(a[0].Translation.y, c.loopHeight, 1e-4f) << "t=" << c.time;
    EXPECT_NEAR(b[0].Translation.y, c.clampHeight, 1e-4f) << "t=" << c.time;
  }
}

TEST(AnimationClip, StepKeysHoldUntilTheNextKeyAndShortestArcIsTaken) {
  KeyTrack<glm::vec3> step;
  step.Interpolation = KeyInterpolation::Step;
  step.Times = {0.0f, 1.0f, 2.0f};
  step.Values = {glm::vec3(0), glm::vec3(5), glm::vec3(9)};
  EXPECT_EQ(engine::SampleTrack(step, 0.99f), glm::vec3(0));
  // A key takes effect at its own time, not just after it, and 1.5 still gives 5 with no blend
  // towards 9.
  EXPECT_EQ(engine::SampleTrack(step, 1.0f), glm::vec3(5));
  EXPECT_EQ(engine::SampleTrack(step, 1.5f), glm::vec3(5));

  // q and -q are the same rotation: halfway between 10 and 30 degrees is 20 whichever sign the
  // second key was stored with.
  KeyTrack<glm::quat> rotation;
  rotation.Times = {0.0f, 1.0f};
  rotation.Values = {glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 1, 0)),
                     -glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0))};
  const glm::quat mid = engine::SampleTrack(rotation, 0.5f);
  // Without the sign check the blend would go the long way and land on 200 degrees, where this dot
  // product is 0. The absolute value accepts either sign of the result.
  EXPECT_NEAR(std::fabs(glm::dot(mid, glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 1, 0)))), 1.0f, 1e-5f);
}

TEST(Skinning, VerticesFollowTheirBonesByWeight) {
  const engine::Skeleton arm = animation_test::MakeArm();
  std::vector<BonePose> pose = arm.BindPose();
  std::vector<glm::mat4> model(4), skinning(4);
  // Inverse binds are identity here, so skinning moves a vertex by the bone's model matrix.
  pose[0].Translation = {0, 1, 0};
  arm.ComputeModelMatrices(pose, model);
  arm.ComputeSkinningMatrices(model, skinning);
  engine::SkinnedMeshData mesh;
  mesh.Positions = {glm::vec3(0), glm::vec3(0)};
  mesh.Normals = {glm::vec3(1, 0, 0), glm::vec3(1, 0, 0)};
  // The second vertex is shared by bones 0 and 3. The unused slots also name bone 0, but their
  // weight of 0 keeps them out of the sum.
  mesh.BoneIndices = {glm::uvec4(0, 0, 0, 0), glm::uvec4(0, 3, 0, 0)};
  mesh.BoneWeights = {glm::vec4(1, 0, 0, 0), glm::vec4(0.5f, 0.5f, 0, 0)};
  std::vector<glm::vec3> positions, normals;
  engine::SkinVertices(mesh, skinning, positions, &normals);
  EXPECT_NEAR(glm::distance(positions[0], glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
  // Half the hips (0, 1, 0), half the hand (2.2, 1, 0).
  EXPECT_NEAR(glm::distance(positions[1], glm::vec3(1.1f, 1.0f, 0.0f)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(normals[1]), 1.0f, 1e-5f);
}

TEST(Skeleton, PartialUpdatesTouchOnlyTheChangedBranchWhateverTheBoneOrder) {
  // Parents first but not a walk down the tree: 0 root, 1 and 2 its children, 3 below 1, 4 below 2.
  std::vector<engine::Bone> bones(5);
  const int parents[5] = {-1, 0, 0, 1, 2};
  for (int i = 0; i < 5; ++i) {
    bones[static_cast<size_t>(i)].Parent = parents[i];
    bones[static_cast<size_t>(i)].Bind.Translation = {0, 1, 0};
  }
  const engine::Skeleton skeleton(std::move(bones));
  std::vector<BonePose> pose = skeleton.BindPose();
  std::vector<glm::mat4> partial(5), full(5);
  skeleton.ComputeModelMatrices(pose, partial);
  const glm::mat4 untouched = partial[4];
  // Bone 1 sits at (0, 2, 0), so this turn swings bone 3 from (0, 3, 0) to (-1, 2, 0). Bone 2 lies
  // between them in the array without belonging to the branch, so updating a plain index range
  // would be wrong.
  pose[1].Rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  pose[4].Translation = {5, 5, 5};  // changed, but not below bone 1: must not be picked up
  // The matrices from the earlier full pass have to be in place, since bone 1 builds on its
  // parent's entry, which this call does not recompute.
  skeleton.ComputeModelMatricesFrom(1, pose, partial);
  EXPECT_EQ(partial[4], untouched);
  // Back to the bind value, so that a full pass over the same pose has to match the partial result
  // exactly.
  pose[4].Translation = {0, 1, 0};
  skeleton.ComputeModelMatrices(pose, full);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(partial[static_cast<size_t>(i)], full[static_cast<size_t>(i)]) << i;
}

TEST(Skeleton, RefusesABoneBeforeItsParent) {
  std::vector<engine::Bone> bones(2);
  // Bone 0 names a parent that comes later in the array. The constructor throws, so a skeleton in
  // the wrong order never reaches the matrix passes.
  bones[0].Parent = 1;
  EXPECT_THROW(engine::Skeleton(std::move(bones)), std::invalid_argument);
}

}  // namespace
