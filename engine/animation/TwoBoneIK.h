#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <span>

#include "engine/animation/Skeleton.h"

namespace engine {

// Three bones of a limb: upper arm, forearm, hand (or thigh, shin, foot). `Lower` must be below
// `Upper` and `End` below `Lower` in the tree.
struct TwoBoneChain {
  int Upper = -1;
  int Lower = -1;
  int End = -1;

  bool IsValid() const { return Upper >= 0 && Lower > Upper && End > Lower; }
};

// Where a hand or foot should be, in model space. Weights in 0..1 blend from the animated pose
// (0) to the goal (1). The hint is a point the elbow or knee bends towards.
struct IKGoal {
  glm::vec3 Position{0.0f};
  glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float PositionWeight = 0.0f;
  float RotationWeight = 0.0f;
  glm::vec3 Hint{0.0f};
  float HintWeight = 0.0f;
};

// Analytic two-bone solve: turns the upper and lower bones so the end reaches the goal position
// (or, out of reach, points straight at it with the limb fully extended), bending in the plane
// of the hint when one is weighted, else in the plane the limb already bends in; then turns the
// end towards the goal rotation. Changes `local` and brings `model` (the pose's model matrices,
// up to date on entry) up to date again. Bone lengths are taken from the current pose.
void SolveTwoBoneIK(const Skeleton& skeleton, const TwoBoneChain& chain, const IKGoal& goal,
                    std::span<BonePose> local, std::span<glm::mat4> model);

// The shortest rotation that turns unit vector `from` onto unit vector `to`.
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);

}  // namespace engine
