/*
 * Stateless curve functions: ApplyEase bends a progress value along a chosen curve, LinearRamp
 * turns a time into progress, and RiseAndFall multiplies two such ramps.
 */
#include "engine/ui/Easing.h"

#include <cmath>

namespace engine {

float ApplyEase(Ease ease, float t) {
  // Written so that NaN falls into the first branch.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      if (t < 0.5f) return 2.0f * t * t;
      return 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float u = 1.0f - t;
      return 1.0f - 4.0f * u * u * u;
    }
    case Ease::OutBack: {
      // The usual overshoot constant: about 10% past the end at its peak.
      constexpr float kOvershoot = 1.70158f;
      const float u = t - 1.0f;
      // u runs from -1 to 0: at -1 the terms are 1 - 2.70158 + 1.70158 = 0, and at -0.5 the result
      // is already about 1.09.
      return 1.0f + (kOvershoot + 1.0f) * u * u * u + kOvershoot * u * u;
    }
  }
  return t;
}

float LinearRamp(float t, float start, float end) {
  // NaN would fail both range tests below and come out of the division as NaN.
  if (std::isnan(t)) return 0.0f;
  if (!(end > start)) return t >= start ? 1.0f : 0.0f;
  if (t <= start) return 0.0f;
  if (t >= end) return 1.0f;
  return (t - start) / (end - start);
}

float RiseAndFall(float t, float riseStart, float riseEnd, float fallStart, float fallEnd) {
  // If the ramps overlap, the peak stays below 1: rising over 0..2 and falling over 1..3 gives at
  // most 0.75 * 0.75 = 0.5625.
  return LinearRamp(t, riseStart, riseEnd) * (1.0f - LinearRamp(t, fallStart, fallEnd));
}

}  // namespace engine
