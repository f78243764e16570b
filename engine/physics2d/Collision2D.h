#pragma once

#include <array>
#include <glm/vec2.hpp>

namespace engine {

class Collider2D;
class Rigidbody2D;

// One point of a 2D contact manifold, in world space.
struct ContactPoint2D {
  glm::vec2 Point{0.0f};
  // Unit normal pointing from the other collider towards the receiving one.
  glm::vec2 Normal{0.0f};
  // Negative when the shapes overlap.
  float Separation = 0.0f;
};

// One non-trigger contact as seen by one of its two colliders, passed to OnCollisionEnter2D and
// OnCollisionExit2D; the fields are named as the 3D Collision's. The pointers are valid for the
// duration of the callback only: keep the object id (ThisCollider->Object().Id()) to refer to them
// later.
struct Collision2D {
  // The receiving side: the collider on (or under the body of) the object being called.
  Collider2D* ThisCollider = nullptr;
  Rigidbody2D* ThisRigidbody = nullptr;  // null for a static collider without a body
  // The other side of the contact.
  Collider2D* OtherCollider = nullptr;
  Rigidbody2D* OtherRigidbody = nullptr;

  // Enter only (an exit has no manifold): the manifold's world points, 1 or 2 of them.
  int ContactCount = 0;
  std::array<ContactPoint2D, 2> Contacts{};
  // Velocity of the other side relative to the receiving side (other - self), taken at the first
  // contact point when there is one, before the step's impulses (the impact velocity).
  glm::vec2 RelativeVelocity{0.0f};

  Collider2D& Other() const { return *OtherCollider; }
};

}  // namespace engine
