#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <string>
#include <vector>

#include "engine/animation/Skeleton.h"

namespace engine {

enum class AnimationWrapMode { Loop, Clamp };
// Step holds each key until the next; Linear interpolates (spherically for rotations).
enum class KeyInterpolation { Step, Linear };

// Keys of one property of one bone, times ascending.
template <typename T>
struct KeyTrack {
  std::vector<float> Times;
  std::vector<T> Values;
  KeyInterpolation Interpolation = KeyInterpolation::Linear;

  bool Empty() const { return Times.empty(); }
};

struct BoneChannel {
  int Bone = -1;
  KeyTrack<glm::vec3> Translation;
  KeyTrack<glm::quat> Rotation;
  KeyTrack<glm::vec3> Scale;
};

// Keyframed local translation, rotation and scale per bone. Bones without a channel, and the
// properties a channel has no keys for, keep whatever the pose held before sampling (the bind
// pose when an animator samples).
class AnimationClip {
 public:
  std::string Name;
  // Seconds; the last key's time unless set longer.
  float Duration = 0.0f;
  AnimationWrapMode Wrap = AnimationWrapMode::Loop;
  std::vector<BoneChannel> Channels;

  // The clip's own time for a playing time: wrapped into [0, Duration) when looping, clamped to
  // [0, Duration] otherwise.
  float LocalTime(float time) const;
  // Writes the clip's value at `time` (wrapped or clamped) into the bones it animates.
  void Sample(float time, std::span<BonePose> pose) const;
};

glm::vec3 SampleTrack(const KeyTrack<glm::vec3>& track, float time);
glm::quat SampleTrack(const KeyTrack<glm::quat>& track, float time);

}  // namespace engine
