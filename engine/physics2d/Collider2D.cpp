/*
 * Ties a collider component to the scene's physics world and answers queries about its shape.
 * Awake registers it; from then on setters store the new value and pass it on through `_world`,
 * while before that they only store it. The fixture comes later, when the world flushes its
 * pending list, so the queries handle both having one and not. Subclasses supply the geometry
 * through BuildShape.
 */
#include "engine/physics2d/Collider2D.h"

#include <box2d/box2d.h>

#include <cmath>
#include <limits>

#include "engine/physics2d/Affine2D.h"
#include "engine/physics2d/CompositeCollider2D.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Collider2D::~Collider2D() {
  // A collider that woke always gets OnDestroy first; this covers one destroyed some other way.
  // No callbacks from a destructor: the object is half gone.
  if (_world) _world->RemoveCollider(*this, false);
}

void Collider2D::Awake() { Physics2DWorld::Of(GetScene()).AddCollider(*this); }

void Collider2D::OnActiveAndEnabledMayHaveChanged() {
  // The next sync then refilters every collider on this carrier. Without an anchor nothing is
  // lost: activity and layer are read when the fixture is made.
  if (_anchor) _anchor->ActivityChanged = true;
}

void Collider2D::OnLayerChanged() {
  if (_anchor) _anchor->ActivityChanged = true;
}

void Collider2D::OnDestroy() {
  if (_world) _world->RemoveCollider(*this, true);
}

void Collider2D::SetIsTrigger(bool trigger) {
  // An equal value must stop here, as a refresh replaces the fixture and so ends its contacts.
  if (trigger == _isTrigger) return;
  _isTrigger = trigger;
  if (_world) _world->RefreshCollider(*this);
}

void Collider2D::SetOffset(glm::vec2 offset) {
  if (offset == _offset) return;
  _offset = offset;
  ShapeChanged();
}

void Collider2D::ShapeChanged() {
  if (_world) _world->ReshapeCollider(*this);
}

PhysicsMaterial2D Collider2D::Material() const {
  if (_material) return *_material;
  // A static collider has no body to ask and gets the default material.
  if (_anchor && _anchor->Body) {
    if (auto* composite = _anchor->Body->Object().GetComponent<CompositeCollider2D>()) return composite->Material();
  }
  return {};
}

void Collider2D::SetMaterial(const PhysicsMaterial2D& material) {
  _material = material;
  if (_world) _world->RefreshMaterial(*this);
}

void Collider2D::ClearMaterial() {
  _material.reset();
  if (_world) _world->RefreshMaterial(*this);
}

Rigidbody2D* Collider2D::AttachedRigidbody() const { return _anchor ? _anchor->Body : nullptr; }

Bounds2D Collider2D::GetBounds() const {
  b2PolygonShape shape;
  b2Transform xf;
  xf.SetIdentity();
  if (_fixture) {
    shape = *static_cast<const b2PolygonShape*>(_fixture->GetShape());
    xf = _fixture->GetBody()->GetTransform();
  } else {
    // Not placed yet (or pending): straight from the transform.
    const glm::mat4 world = GetTransform().LocalToWorldMatrix();
    Affine2D placement;
    placement.Linear = glm::mat2(world[0].x, world[0].y, world[1].x, world[1].y);
    placement.Translation = {world[3].x, world[3].y};
    // This placement maps straight to world space, so `xf` stays the identity.
    BuildShape(placement, shape);
  }
  b2AABB box;
  shape.ComputeAABB(&box, xf, 0);
  // ComputeAABB adds the polygon skin; the bounds are those of the box itself.
  const float r = shape.m_radius;
  return {{box.lowerBound.x + r, box.lowerBound.y + r}, {box.upperBound.x - r, box.upperBound.y - r}};
}

bool Collider2D::OverlapPoint(glm::vec2 worldPoint) const {
  if (_fixture) return _fixture->TestPoint({worldPoint.x, worldPoint.y});
  // Without a fixture the test is against the axis-aligned bounds: a unit box turned 45 degrees
  // spans about ±0.707, so (0.6, 0.6) from its centre counts as inside.
  return GetBounds().Contains(worldPoint);
}

void Collider2D::BindColliderFields(FieldReader& fields) {
  fields.Field("_isTrigger", _isTrigger);
  fields.Field("_offset", _offset);
  // A material given in the template is the collider's own; without one it inherits.
  constexpr float unset = std::numeric_limits<float>::quiet_NaN();
  PhysicsMaterial2D material{unset, unset};
  fields.Field("_material", material);
  // NaN marks a value that was not given. With only Friction set, Bounciness is still NaN and
  // takes its default; with neither, `_material` is left alone.
  if (!std::isnan(material.Friction) || !std::isnan(material.Bounciness)) {
    const PhysicsMaterial2D defaults;
    if (std::isnan(material.Friction)) material.Friction = defaults.Friction;
    if (std::isnan(material.Bounciness)) material.Bounciness = defaults.Bounciness;
    _material = material;
  }
}

}  // namespace engine
