#pragma once

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace GridData {

// An axis-aligned box given by its centre and full size.
class Box2D {
 public:
  Box2D() = default;
  Box2D(glm::vec2 center, glm::vec2 size) : Center(center), Size(size) {}

  glm::vec2 Extents() const { return Size * 0.5f; }
  glm::vec2 Min() const { return Center - Size * 0.5f; }
  glm::vec2 Max() const { return Center + Size * 0.5f; }

  glm::vec2 Center{0.0f};
  glm::vec2 Size{0.0f};
};

// A circle.
class Sphere2D {
 public:
  Sphere2D() = default;
  Sphere2D(float centerX, float centerY, float radius) : Center(centerX, centerY), Radius(radius) {}

  glm::vec2 Center{0.0f};
  float Radius = 0.0f;
};

struct Intersection2D {
  // True when the circle reaches the box: the box point nearest to the centre lies within the
  // radius, touching included. Inline: every range query tests the containers its circle covers.
  static bool IsIntersection(const Box2D& box, const Sphere2D& sphere) {
    const glm::vec2 nearest = glm::clamp(sphere.Center, box.Min(), box.Max());
    // Squared distances: touching must count, and a square root would only add rounding.
    const glm::vec2 d = sphere.Center - nearest;
    return sphere.Radius >= 0.0f && glm::dot(d, d) <= sphere.Radius * sphere.Radius;
  }
};

}  // namespace GridData
