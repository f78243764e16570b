#include "mine/Geometry2D.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace GridData {

bool Intersection2D::IsIntersection(const Box2D& box, const Sphere2D& sphere) {
  const glm::vec2 nearest = glm::clamp(sphere.Center, box.Min(), box.Max());
  // Squared distances: touching must count, and a square root would only add rounding.
  const glm::vec2 d = sphere.Center - nearest;
  return sphere.Radius >= 0.0f && glm::dot(d, d) <= sphere.Radius * sphere.Radius;
}

}  // namespace GridData
