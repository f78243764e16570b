/*
 * Evaluates keyframed clips: Sample maps the playing time to the clip's own time, and SampleTrack
 * then finds the neighbouring keys and blends them. Tracks must not be empty when sampled, which
 * Sample checks for each property.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The key at or before `time` and the blend factor towards the one after it.
template <typename T>
bool Locate(const KeyTrack<T>& track, float time, size_t& key, float& t) {
  // Needs at least one key. Returns false when Values[key] is to be used alone: before the first
  // key, from the last key on, and for stepped tracks.
  const std::vector<float>& times = track.Times;
  if (time <= times.front()) {
    key = 0;
    t = 0.0f;
    return false;
  }
  if (time >= times.back()) {
    key = times.size() - 1;
    t = 0.0f;
    return false;
  }
  // For keys at 0, 1 and 3 and time 2, upper_bound finds index 2, so key is 1 and t is (2 - 1) / 2
  // = 0.5.
  key = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
  const float span = times[key + 1] - times[key];
  t = span > 0.0f ? (time - times[key]) / span : 0.0f;
  return track.Interpolation == KeyInterpolation::Linear;
}

}  // namespace

glm::vec3 SampleTrack(const KeyTrack<glm::vec3>& track, float time) {
  size_t key = 0;
  float t = 0.0f;
  if (!Locate(track, time, key, t)) return track.Values[key];
  return track.Values[key] + (track.Values[key + 1] - track.Values[key]) * t;
}

glm::quat SampleTrack(const KeyTrack<glm::quat>& track, float time) {
  size_t key = 0;
  float t = 0.0f;
  if (!Locate(track, time, key, t)) return track.Values[key];
  return glm::normalize(glm::slerp(track.Values[key], track.Values[key + 1], t));
}

float AnimationClip::LocalTime(float time) const {
  if (Duration <= 0.0f) return 0.0f;
  if (Wrap == AnimationWrapMode::Clamp) return std::clamp(time, 0.0f, Duration);
  float local = std::fmod(time, Duration);
  // fmod keeps the sign of the time: -0.5 in a clip of 2 seconds stays -0.5 and becomes 1.5 here.
  if (local < 0.0f) local += Duration;
  return local;
}

void AnimationClip::Sample(float time, std::span<BonePose> pose) const {
  const float local = LocalTime(time);
  for (const BoneChannel& channel : Channels) {
    // Channels for bones outside the given pose are skipped.
    if (channel.Bone < 0 || static_cast<size_t>(channel.Bone) >= pose.size()) continue;
    BonePose& bone = pose[static_cast<size_t>(channel.Bone)];
    if (!channel.Translation.Empty()) bone.Translation = SampleTrack(channel.Translation, local);
    if (!channel.Rotation.Empty()) bone.Rotation = SampleTrack(channel.Rotation, local);
    if (!channel.Scale.Empty()) bone.Scale = SampleTrack(channel.Scale, local);
  }
}

}  // namespace engine
