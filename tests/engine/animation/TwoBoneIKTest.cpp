/*
 * Checks the arm IK through Animator: goals and weights are set first, then Update solves them,
 * and the resulting bone positions or matrices are read back. The arm has no animation state, so
 * the pose that IK starts from is the bind pose, stretched along +x. Updates of zero seconds are
 * enough, since solving does not depend on time passing.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/animation/Animator.h"
#include "engine/animation/TwoBoneIK.h"
#include "tests/engine/animation/TestRig.h"

namespace {

using engine::AvatarIKGoal;
using engine::HumanBodyBones;

// The targets lie between about 0.79 and 1.9 m from the shoulder, all within the arm's 2 m.
TEST(TwoBoneIK, HandReachesReachableTargetsWithinAMillimetre) {
  const engine::Skeleton arm = animation_test::MakeArm();
  // The shoulder is at (0.2, 0, 0); the arm is 2 m long.
  const glm::vec3 targets[] = {{1.2f, 1.0f, 0.0f}, {0.2f, 0.0f, 1.5f}, {-0.5f, -1.0f, 0.5f}, {0.9f, 0.3f, -0.2f},
                               {2.1f, 0.0f, 0.0f}};
  for (const glm::vec3& target : targets) {
    engine::Animator animator(arm);
    animator.SetIKPosition(AvatarIKGoal::LeftHand, target);
    animator.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
    animator.Update(0.0f);
    EXPECT_LT(glm::distance(animator.BonePosition(HumanBodyBones::LeftHand), target), 1e-3f)
        << target.x << "," << target.y << "," << target.z;
    // The bones keep their lengths.
    EXPECT_NEAR(glm::distance(animator.BonePosition(HumanBodyBones::LeftUpperArm),
                              animator.BonePosition(HumanBodyBones::LeftLowerArm)),
                1.0f, 1e-4f);
  }
}

TEST(TwoBoneIK, UnreachableTargetStraightensTheArmTowardsIt) {
  const engine::Skeleton arm = animation_test::MakeArm();
  engine::Animator animator(arm);
  const glm::vec3 shoulder(0.2f, 0.0f, 0.0f);
  // About 5.8 m from the shoulder, nearly three times the arm's reach.
  const glm::vec3 target(0.2f, 5.0f, 3.0f);
  animator.SetIKPosition(AvatarIKGoal::LeftHand, target);
  animator.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
  animator.Update(0.0f);
  const glm::vec3 toTarget = glm::normalize(target - shoulder);
  EXPECT_LT(glm::distance(animator.BonePosition(HumanBodyBones::LeftHand), shoulder + 2.0f * toTarget), 1e-4f);
  EXPECT_LT(glm::distance(animator.BonePosition(HumanBodyBones::LeftLowerArm), shoulder + toTarget), 1e-4f);
}

TEST(TwoBoneIK, ElbowBendsTowardsTheHintAndWeightsBlend) {
  const engine::Skeleton arm = animation_test::MakeArm();
  engine::Animator animator(arm);
  const glm::vec3 target(1.2f, 0.0f, 0.0f);  // 1 m from the shoulder: the elbow must bend
  animator.SetIKPosition(AvatarIKGoal::LeftHand, target);
  animator.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
  animator.SetIKHintPosition(AvatarIKGoal::LeftHand, glm::vec3(0.7f, 0.0f, -3.0f));
  animator.SetIKHintPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
  animator.Update(0.0f);
  const glm::vec3 elbow = animator.BonePosition(HumanBodyBones::LeftLowerArm);
  EXPECT_LT(glm::distance(animator.BonePosition(HumanBodyBones::LeftHand), target), 1e-3f);
  // Shoulder, elbow and hand form a triangle with sides of 1 m, so the elbow stands 0.866 m off
  // the line between the other two, at x = 0.7. The hint lies straight out from that point along
  // -z.
  EXPECT_LT(elbow.z, -0.8f);  // towards the hint, in its plane
  EXPECT_NEAR(elbow.y, 0.0f, 1e-4f);

  // Half the weight: the goal position is halfway between the animated hand and the target.
  const glm::vec3 animated(2.2f, 0.0f, 0.0f);
  const glm::vec3 far(0.2f, 1.8f, 0.0f);
  animator.SetIKPosition(AvatarIKGoal::LeftHand, far);
  animator.SetIKPositionWeight(AvatarIKGoal::LeftHand, 0.5f);
  // The blend starts from the animated pose, not from the previous solution: the goal is (1.2,
  // 0.9, 0), whereas starting from the last hand position would give (0.7, 0.9, 0).
  animator.Update(0.0f);
  EXPECT_LT(glm::distance(animator.BonePosition(HumanBodyBones::LeftHand), (animated + far) * 0.5f), 1e-3f);
}

TEST(TwoBoneIK, RotationGoalTurnsTheHand) {
  const engine::Skeleton arm = animation_test::MakeArm();
  engine::Animator animator(arm);
  const glm::quat wanted = glm::angleAxis(glm::radians(60.0f), glm::normalize(glm::vec3(1, 1, 0)));
  animator.SetIKRotation(AvatarIKGoal::LeftHand, wanted);
  animator.SetIKRotationWeight(AvatarIKGoal::LeftHand, 1.0f);
  animator.Update(0.0f);
  const glm::quat hand = glm::quat_cast(glm::mat3(animator.ModelMatrices()[3]));
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::fabs(glm::dot(hand, wanted)), 1.0f, 1e-5f);
}

}  // namespace
