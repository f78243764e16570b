#include "engine/core/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) {
  for (const Keyframe& k : keys) AddKey(k);
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
  for (const Keyframe& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return AnimationCurve{{t0, v0, 0.0f, 0.0f}};
  const float slope = (v1 - v0) / (t1 - t0);
  return AnimationCurve{{t0, v0, 0.0f, slope}, {t1, v1, slope, 0.0f}};
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return AnimationCurve{{t0, v0, 0.0f, 0.0f}};
  return AnimationCurve{{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}};
}

AnimationCurve AnimationCurve::Constant(float value) {
  return AnimationCurve{{0.0f, value, 0.0f, 0.0f}};
}

void AnimationCurve::AddKey(const Keyframe& key) {
  // upper_bound keeps keys of equal time in the order they were given, so a template that lists a
  // jump as two keys at one time gets the jump it wrote.
  auto at = std::upper_bound(_keys.begin(), _keys.end(), key.Time,
                             [](float t, const Keyframe& k) { return t < k.Time; });
  _keys.insert(at, key);
}

float AnimationCurve::Evaluate(float time) const {
  if (_keys.empty()) return 0.0f;
  if (!(time > _keys.front().Time)) return _keys.front().Value;
  if (time >= _keys.back().Time) return _keys.back().Value;

  // First key strictly after `time`; the segment is [next - 1, next].
  auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.Time; });
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  const float dt = b.Time - a.Time;
  if (std::isinf(a.OutTangent) || std::isinf(b.InTangent)) return a.Value;

  const float s = (time - a.Time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time, so they scale with the segment's length.
  return h00 * a.Value + h10 * dt * a.OutTangent + h01 * b.Value + h11 * dt * b.InTangent;
}

}  // namespace engine
