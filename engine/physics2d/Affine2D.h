#pragma once

#include <glm/mat2x2.hpp>
#include <glm/vec2.hpp>

namespace engine {

// A 2D linear map plus translation: p' = Linear * p + Translation. Used for the placement of a
// collider's object in its body's frame (rotation and scale; shear is not expected).
struct Affine2D {
  glm::mat2 Linear{1.0f};
  glm::vec2 Translation{0.0f};

  glm::vec2 Apply(glm::vec2 p) const { return Linear * p + Translation; }
  glm::vec2 ApplyLinear(glm::vec2 v) const { return Linear * v; }
  bool NearlyEquals(const Affine2D& o, float eps) const;
};

}  // namespace engine
