#pragma once

#include <array>
#include <glm/vec3.hpp>

namespace engine {

class Collider;
class Rigidbody;

// One point of a contact manifold, in world space.
struct ContactPoint {
  glm::vec3 Point{0.0f};
  // Unit normal pointing from the other collider towards the receiving one.
  glm::vec3 Normal{0.0f};
  // Negative when the shapes overlap.
  float Separation = 0.0f;
};

// One non-trigger contact as seen by one of its two colliders, passed to OnCollisionEnter and
// OnCollisionExit. The pointers are valid for the duration of the callback only: keep the object
// id (ThisCollider->Object().Id()) to refer to them later.
struct Collision {
  // The receiving side: the collider on (or under the body of) the object being called.
  Collider* ThisCollider = nullptr;
  Rigidbody* ThisRigidbody = nullptr;  // null for a static collider
  // The other side of the contact.
  Collider* OtherCollider = nullptr;
  Rigidbody* OtherRigidbody = nullptr;

  // Enter only (an exit has no manifold left): up to four points of the manifold.
  int ContactCount = 0;
  std::array<ContactPoint, 4> Contacts{};
  // Velocity of the other side relative to the receiving side (other - self) at the first contact
  // point, from the velocities before the step that found the contact: the impact velocity. For an
  // exit, the difference of the bodies' current velocities.
  glm::vec3 RelativeVelocity{0.0f};

  Collider& Other() const { return *OtherCollider; }
};

}  // namespace engine
