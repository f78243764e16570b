#pragma once

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Utilities {

// Below this length a vector has no meaningful direction.
inline constexpr float kNormalizeEpsilon = 0.00001f;

// The unit vector of v, or the zero vector when its length is kNormalizeEpsilon or less. Unlike
// glm::normalize this never divides by (nearly) zero, so a pointer held still or a digger at rest
// gives no direction rather than NaN.
template <glm::length_t L>
glm::vec<L, float> Normalize(const glm::vec<L, float>& v) {
  const float length = glm::length(v);
  if (length <= kNormalizeEpsilon) return glm::vec<L, float>(0.0f);
  return v / length;
}

}  // namespace Utilities
