#pragma once

namespace engine {

// Surface of a 2D collider. Box2D mixes two surfaces as sqrt(f1 * f2) for friction and
// max(b1, b2) for bounciness (restitution).
struct PhysicsMaterial2D {
  float Friction = 0.4f;
  float Bounciness = 0.0f;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Friction", self.Friction);
    visit("Bounciness", self.Bounciness);
  }
  bool operator==(const PhysicsMaterial2D&) const = default;
};

}  // namespace engine
