#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>

#include "engine/physics2d/PhysicsMaterial2D.h"
#include "engine/scene/Component.h"

class b2Fixture;
class b2PolygonShape;

namespace engine {

class Physics2DWorld;
class Rigidbody2D;
struct ColliderAnchor2D;
struct Affine2D;

// An axis-aligned box in world space.
struct Bounds2D {
  glm::vec2 Min{0.0f};
  glm::vec2 Max{0.0f};
  glm::vec2 Center() const { return (Min + Max) * 0.5f; }
  glm::vec2 Size() const { return Max - Min; }
  bool Contains(glm::vec2 p) const { return p.x >= Min.x && p.y >= Min.y && p.x <= Max.x && p.y <= Max.y; }
};

// Base of the 2D colliders: one Box2D fixture, on the body of the nearest Rigidbody2D in the
// parent chain (the attached rigidbody) or, without one, on a static body the world keeps for the
// collider's object (one per object, shared by all its colliders, placed at the object's pose).
//
// Lifetime: the fixture is made on Awake (which finds or makes the scene's Physics2DWorld) and
// destroyed on OnDestroy (or, for a component that never woke, in the destructor). Removing a
// touching collider reports the exits at once, during its OnDestroy, while it is still alive; a
// collider whose destruction was requested is not reported in any later enter or stay.
// Disabling the component or deactivating its object takes the fixture out of contact at the
// next step, which reports the exits after that step. Contacts are delivered to every component
// of the collider's object and, if it differs, of the attached rigidbody's object (as Unity does).
class Collider2D : public Component {
 public:
  ~Collider2D() override;

  bool IsTrigger() const { return _isTrigger; }
  void SetIsTrigger(bool trigger);
  // In the object's local space (scaled with it).
  glm::vec2 Offset() const { return _offset; }
  void SetOffset(glm::vec2 offset);
  // Its own material if one was set, else the one of a CompositeCollider2D on the attached body's
  // object, else the default. (Not the own object: a carrier of thousands of boxes would make
  // every add walk all its components.)
  PhysicsMaterial2D Material() const;
  void SetMaterial(const PhysicsMaterial2D& material);
  void ClearMaterial();
  bool HasOwnMaterial() const { return _material.has_value(); }

  // The body this collider's fixture belongs to; null for a static collider.
  Rigidbody2D* AttachedRigidbody() const;
  // World-space bounds of the shape (from the transform before Awake).
  Bounds2D GetBounds() const;
  bool OverlapPoint(glm::vec2 worldPoint) const;

  // The Box2D fixture, or null when not in a world. Observer; owned by the body.
  b2Fixture* Handle() const { return _fixture; }

  void Awake() override;
  void OnDestroy() override;
  // Tells the world to look at this collider's carrier at the next step.
  void OnActiveAndEnabledMayHaveChanged() override;
  // The same for a new layer: the world refilters the carrier's fixtures.
  void OnLayerChanged() override;

 protected:
  // The shape in the host body's frame; `toBody` maps the object's local space into it.
  virtual void BuildShape(const Affine2D& toBody, b2PolygonShape& shape) const = 0;
  // The shape's parameters changed: rebuild the fixture's geometry in place (contacts persist).
  void ShapeChanged();
  void BindColliderFields(FieldReader& fields);

  glm::vec2 _offset{0.0f};
  bool _isTrigger = false;
  std::optional<PhysicsMaterial2D> _material;

 private:
  friend class Physics2DWorld;

  // ---- kept by Physics2DWorld ----
  Physics2DWorld* _world = nullptr;
  std::uint32_t _slot = 0;
  ColliderAnchor2D* _anchor = nullptr;
  std::size_t _anchorIndex = 0;
  b2Fixture* _fixture = nullptr;
  bool _collides = true;  // whether the fixture's filter lets it touch anything
  bool _pending = false;  // waits in the world's list for its fixture
  std::size_t _pendingIndex = 0;
};

}  // namespace engine
