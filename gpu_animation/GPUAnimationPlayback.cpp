/*
 * Converts a playback time into two baked frames and their blend fraction, keeping no state
 * between calls.
 */
#include "gpu_animation/GPUAnimationPlayback.h"

#include <algorithm>
#include <cmath>

namespace GPUAnimationBaker {

BakedFrameSample SampleBakedFrame(float time, float speed, float offset, float fps, int initialFrame, int frames) {
  if (frames < 1) return {initialFrame, initialFrame, 0.0f};
  // In single precision, step for step as the shader computes it.
  const float count = static_cast<float>(frames);
  const float f = (time * speed + offset) * fps;
  // Floor also wraps negative times: with 10 frames, f = -0.5 gives local 9.5, so frames 9 and 0
  // blend half and half.
  const float local = f - count * std::floor(f / count);
  const float f0 = std::min(std::floor(local), count - 1.0f);
  const float blend = std::clamp(local - f0, 0.0f, 1.0f);
  const float f1 = f0 + 1.0f >= count ? 0.0f : f0 + 1.0f;
  return {initialFrame + static_cast<int>(f0), initialFrame + static_cast<int>(f1), blend};
}

}  // namespace GPUAnimationBaker
