/*
 * Bends a two-bone limb so its end reaches a goal, then turns the end bone towards a goal
 * rotation. The positional step finds where the middle joint must lie, swings the upper bone to
 * put it there, then swings the lower bone to aim the end at the target. Each swing writes the
 * bone's local rotation and refreshes the matrices below it, so `local` and `model` stay in step.
 * On entry `model` must already match `local`, because joint positions are read from it.
 */
#include "engine/animation/TwoBoneIK.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace engine {
namespace {

constexpr float kEpsilon = 1e-6f;

glm::vec3 PositionOf(std::span<const glm::mat4> model, int bone) {
  return glm::vec3(model[static_cast<size_t>(bone)][3]);
}

// The rotation part of a placement matrix that may carry scale.
glm::quat RotationOf(const glm::mat4& m) {
  // Each column's length is the scale along that axis; a column near zero is left alone to avoid
  // dividing by zero.
  glm::mat3 r(m);
  for (int i = 0; i < 3; ++i) {
    const float len = glm::length(r[i]);
    if (len > kEpsilon) r[i] /= len;
  }
  return glm::normalize(glm::quat_cast(r));
}

glm::quat ParentRotation(const Skeleton& skeleton, std::span<const glm::mat4> model, int bone) {
  const int parent = skeleton.GetBone(bone).Parent;
  return RotationOf(parent < 0 ? skeleton.RootParent() : model[static_cast<size_t>(parent)]);
}

// Gives `bone` a new model-space rotation and recomputes it and everything after it.
void SetModelRotation(const Skeleton& skeleton, int bone, const glm::quat& rotation, std::span<BonePose> local,
                      std::span<glm::mat4> model) {
  // A model rotation is parent * local, so the local one is inverse(parent) * wanted.
  local[static_cast<size_t>(bone)].Rotation =
      glm::normalize(glm::inverse(ParentRotation(skeleton, model, bone)) * rotation);
  skeleton.ComputeModelMatricesFrom(bone, local, model);
}

glm::vec3 AnyPerpendicular(const glm::vec3& v) {
  // For a unit vector, switching axis when x is large keeps the cross product from vanishing.
  const glm::vec3 axis = std::fabs(v.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::normalize(glm::cross(v, axis));
}

}  // namespace

// Both vectors must be unit length. The unnormalised quaternion (1 + dot, cross) has the half
// angle built in: at 90 degrees it is (1, axis), which normalises to cos 45 and sin 45. Opposite
// vectors have a zero cross product, hence the half turn about any perpendicular.
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
  const float d = glm::dot(from, to);
  if (d >= 1.0f - kEpsilon) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  if (d <= -1.0f + kEpsilon) return glm::angleAxis(glm::pi<float>(), AnyPerpendicular(from));
  const glm::vec3 c = glm::cross(from, to);
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

void SolveTwoBoneIK(const Skeleton& skeleton, const TwoBoneChain& chain, const IKGoal& goal,
                    std::span<BonePose> local, std::span<glm::mat4> model) {
  if (!chain.IsValid() || chain.End >= skeleton.BoneCount()) return;
  const float positionWeight = std::clamp(goal.PositionWeight, 0.0f, 1.0f);
  const float rotationWeight = std::clamp(goal.RotationWeight, 0.0f, 1.0f);

  if (positionWeight > 0.0f) {
    const glm::vec3 a = PositionOf(model, chain.Upper);
    const glm::vec3 b = PositionOf(model, chain.Lower);
    const glm::vec3 c = PositionOf(model, chain.End);
    const float upperLength = glm::length(b - a);
    const float lowerLength = glm::length(c - b);
    if (upperLength > kEpsilon && lowerLength > kEpsilon) {
      // A partial weight moves the target along the line from the current end, so the limb is
      // solved for a point in between.
      const glm::vec3 target = c + (goal.Position - c) * positionWeight;
      const glm::vec3 toTarget = target - a;
      const float distance = glm::length(toTarget);
      // A target on top of the upper joint gives no direction, so the current one towards the end
      // is used.
      const glm::vec3 u = distance > kEpsilon ? toTarget / distance : glm::normalize(c - a);
      // A target closer than the two lengths allow folds the limb as far as it goes.
      const float reach = std::clamp(distance, std::fabs(upperLength - lowerLength) + 1e-5f, upperLength + lowerLength);

      // The side the middle joint goes to: where it is now, pulled towards the hint.
      auto perpendicular = [&](const glm::vec3& v) { return v - glm::dot(v, u) * u; };
      glm::vec3 pole = perpendicular(b - a);
      pole = glm::length(pole) > kEpsilon ? glm::normalize(pole) : glm::vec3(0.0f);
      const float hintWeight = std::clamp(goal.HintWeight, 0.0f, 1.0f);
      if (hintWeight > 0.0f) {
        const glm::vec3 hint = perpendicular(goal.Hint - a);
        if (glm::length(hint) > kEpsilon) pole = pole + (glm::normalize(hint) - pole) * hintWeight;
      }
      // A straight limb without a usable hint, or a hint that cancels the current side, leaves no
      // pole, so any side will do.
      pole = glm::length(pole) > kEpsilon ? glm::normalize(pole) : AnyPerpendicular(u);

      // Law of cosines for the angle at the upper joint. With lengths 3 and 4 and reach 5, the
      // cosine is 18 / 30 = 0.6 and the sine 0.8, placing the middle joint 1.8 along u and 2.4
      // towards the pole.
      const float cosUpper = std::clamp(
          (upperLength * upperLength + reach * reach - lowerLength * lowerLength) / (2.0f * upperLength * reach), -1.0f,
          1.0f);
      const float sinUpper = std::sqrt(std::max(0.0f, 1.0f - cosUpper * cosUpper));
      const glm::vec3 wantedMiddle = a + upperLength * (cosUpper * u + sinUpper * pole);
      const glm::vec3 wantedEnd = a + reach * u;

      const glm::quat turnUpper = FromToRotation(glm::normalize(b - a), glm::normalize(wantedMiddle - a));
      SetModelRotation(skeleton, chain.Upper, turnUpper * RotationOf(model[static_cast<size_t>(chain.Upper)]), local,
                       model);
      // Read again because turning the upper bone has moved both joints.
      const glm::vec3 middle = PositionOf(model, chain.Lower);
      const glm::vec3 end = PositionOf(model, chain.End);
      const glm::vec3 lowerNow = end - middle;
      const glm::vec3 lowerWanted = wantedEnd - middle;
      if (glm::length(lowerNow) > kEpsilon && glm::length(lowerWanted) > kEpsilon) {
        const glm::quat turnLower = FromToRotation(glm::normalize(lowerNow), glm::normalize(lowerWanted));
        SetModelRotation(skeleton, chain.Lower, turnLower * RotationOf(model[static_cast<size_t>(chain.Lower)]), local,
                         model);
      }
    }
  }

  if (rotationWeight > 0.0f) {
    // Taken after the positional step, whose turns have carried the end bone along; doing this
    // first would let them disturb the goal rotation.
    const glm::quat now = RotationOf(model[static_cast<size_t>(chain.End)]);
    SetModelRotation(skeleton, chain.End, glm::slerp(now, glm::normalize(goal.Rotation), rotationWeight), local, model);
  }
}

}  // namespace engine
