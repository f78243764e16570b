#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace engine {

// One key of an AnimationCurve: a value at a time, with the slopes the curve leaves the key with
// (OutTangent) and arrives at it with (InTangent). An infinite tangent makes the segment it bounds
// a step that holds the earlier key's value.
struct Keyframe {
  float Time = 0.0f;
  float Value = 0.0f;
  float InTangent = 0.0f;
  float OutTangent = 0.0f;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Time", self.Time);
    visit("Value", self.Value);
    visit("InTangent", self.InTangent);
    visit("OutTangent", self.OutTangent);
  }
};

// A designer-authored curve: keys joined by cubic Hermite segments, clamped outside the first and
// last key. Fades and drifts evaluate it at a normalised time 0..1.
//
// In templates and records a curve is a JSON array of keys,
//   [{"Time": 0, "Value": 0, "OutTangent": 2}, {"Time": 1, "Value": 1}]
// which is why it offers the few container members the JSON reader and writer use (value_type,
// clear, reserve, push_back, begin, end). Keys are kept sorted by time whatever order they come in.
class AnimationCurve {
 public:
  using value_type = Keyframe;

  AnimationCurve() = default;
  AnimationCurve(std::initializer_list<Keyframe> keys);
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // Flat at both ends, smooth in between.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float value);

  // 0 for a curve without keys; the first (last) key's value before (after) the keys.
  float Evaluate(float time) const;

  // Inserts a key in time order; a key at a time already present goes after it.
  void AddKey(const Keyframe& key);
  const std::vector<Keyframe>& Keys() const { return _keys; }
  size_t size() const { return _keys.size(); }
  bool empty() const { return _keys.empty(); }

  // ---- the container protocol of the JSON reader and writer ----
  void clear() { _keys.clear(); }
  void reserve(size_t n) { _keys.reserve(n); }
  void push_back(const Keyframe& key) { AddKey(key); }
  std::vector<Keyframe>::const_iterator begin() const { return _keys.begin(); }
  std::vector<Keyframe>::const_iterator end() const { return _keys.end(); }

 private:
  std::vector<Keyframe> _keys;
};

}  // namespace engine
