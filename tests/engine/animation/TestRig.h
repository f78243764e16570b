#pragma once

#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Skeleton.h"

namespace animation_test {

// Hips at the origin, a left arm reaching along +x: upper arm 1 m from the shoulder, forearm 1 m,
// hand at x = 2.2 (the shoulder is 0.2 to the side of the hips).
inline engine::Skeleton MakeArm() {
  std::vector<engine::Bone> bones(4);
  bones[0].Name = "Hips";
  bones[1].Name = "LeftUpperArm";
  bones[1].Parent = 0;
  bones[1].Bind.Translation = {0.2f, 0.0f, 0.0f};
  bones[2].Name = "LeftLowerArm";
  bones[2].Parent = 1;
  bones[2].Bind.Translation = {1.0f, 0.0f, 0.0f};
  bones[3].Name = "LeftHand";
  bones[3].Parent = 2;
  bones[3].Bind.Translation = {1.0f, 0.0f, 0.0f};
  return engine::Skeleton(std::move(bones));
}

// Turns the hips about y from 0 to 90 degrees over one second and moves them up by 1 m.
inline engine::AnimationClip MakeTurnClip(engine::AnimationWrapMode wrap = engine::AnimationWrapMode::Loop) {
  engine::AnimationClip clip;
  clip.Name = "turn";
  clip.Duration = 1.0f;
  clip.Wrap = wrap;
  engine::BoneChannel channel;
  channel.Bone = 0;
  channel.Rotation.Times = {0.0f, 1.0f};
  channel.Rotation.Values = {glm::quat(1, 0, 0, 0), glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))};
  channel.Translation.Times = {0.0f, 1.0f};
  channel.Translation.Values = {glm::vec3(0.0f), glm::vec3(0, 1, 0)};
  clip.Channels.push_back(channel);
  return clip;
}

}  // namespace animation_test
