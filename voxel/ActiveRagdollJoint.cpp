/*
 * Drives one limb towards its animated bone and carries out its break, and checks the settings
 * record that joints are given. Awake stores the starting rotation and anchors, on which the later
 * steps rely: FixedUpdate turns the target's local rotation into a joint target, and Update puts
 * drifted anchors back. Break and OnJointBreak meet in the same path, where the broken flag and
 * the cleared joint pointer make the driving methods do nothing from then on. Settings pass
 * through Problem before any of them is applied.
 */
#include "voxel/ActiveRagdollJoint.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/ConfigurableJoint.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "voxel/DestructibleVoxelBone.h"

namespace MeshVoxelization {

namespace {

glm::vec3 NormalizeOrZero(const glm::vec3& v) {
  // Lengths of 0.00001 or less give zero instead of a division by almost nothing. For example (0,
  // 3, 4) has length 5 and becomes (0, 0.6, 0.8).
  const float length = glm::length(v);
  return length > 0.00001f ? v / length : glm::vec3(0.0f);
}

// The rotation whose forward (z) axis is `forward` and whose up (y) axis is `up`; identity when
// either is zero, as a look rotation of nothing is.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  if (forward == glm::vec3(0.0f) || up == glm::vec3(0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // Both inputs must be unit length and perpendicular, since nothing is normalised here. Up (0, 1,
  // 0) and forward (0, 0, 1) give right (1, 0, 0), which makes the identity rotation.
  const glm::vec3 right = glm::cross(up, forward);
  return glm::quat_cast(glm::mat3(right, up, forward));
}

}  // namespace

glm::vec3 ActiveRagdollJoint::WorldPosition() const {
  return _rigidbody ? _rigidbody->Position() : GetTransform().Position();
}

void ActiveRagdollJoint::Awake() {
  // Taken before any driving, as FixedUpdate measures the target's rotation against it.
  _initialLocalRotation = GetTransform().LocalRotation();
  // Has to come before the check below, because it fetches the joint when the template named none.
  Setup();
  if (_configurableJoint) {
    _initialConnectedAnchor = _configurableJoint->ConnectedAnchor();
    _initialAnchor = _configurableJoint->Anchor;
    // From now on the connected anchor is the one remembered here, wherever the bodies drift.
    _configurableJoint->SetAutoConfigureConnectedAnchor(false);
  }
}

void ActiveRagdollJoint::Setup(engine::Transform* targetTransform) {
  if (!_rigidbody) _rigidbody = Object().GetComponent<engine::Rigidbody>();
  // A joint torn by the physics engine leaves its component on the object. Without the broken
  // check, a later Setup would pick it up again and the limb would count as driven.
  if (!_configurableJoint && !_isBroken) _configurableJoint = Object().GetComponent<engine::ConfigurableJoint>();
  if (!_collider) _collider = Object().GetComponent<engine::Collider>();
  if (!_destructibleVoxelBone)
    _destructibleVoxelBone = Object().GetComponent<MeshVoxelization::DestructibleVoxelBone>();
  // A call without a target keeps the one already set.
  if (targetTransform) _targetTransform = targetTransform;
}

void ActiveRagdollJoint::Update() {
  if (!_configurableJoint) return;
  // Exact comparison is enough, as the remembered values were copied from the joint itself. It
  // spares the joint a new ApplySettings on frames where nothing moved.
  if (_configurableJoint->ConnectedAnchor() == _initialConnectedAnchor &&
      _configurableJoint->Anchor == _initialAnchor)
    return;
  _configurableJoint->SetConnectedAnchor(_initialConnectedAnchor);
  _configurableJoint->Anchor = _initialAnchor;
  _configurableJoint->ApplySettings();
}

void ActiveRagdollJoint::FixedUpdate() {
  // Does nothing when the drive is switched off, as the controller does to turn the root by hand,
  // when the joint is broken, or when no target was found.
  if (!_enabledUpdate || !_configurableJoint || !_targetTransform) return;
  SetTargetRotationLocal(*_configurableJoint, _targetTransform->LocalRotation(), _initialLocalRotation);
}

void ActiveRagdollJoint::SetTargetRotationLocal(engine::ConfigurableJoint& joint, const glm::quat& targetLocalRotation,
                                                const glm::quat& initialRotation) {
  // The formula below works with local rotations, so a joint set up in world space is turned away
  // before anything is written.
  if (joint.ConfiguredInWorldSpace) {
    engine::Log::Error("needs joint local space");
    return;
  }
  const glm::vec3 axis = joint.Axis;
  // Builds the joint's own frame, with its axis as x. Axis (1, 0, 0) and secondary axis (0, 1, 0)
  // give forward (0, 0, 1) and up (0, 1, 0), hence an identity frame. Parallel axes give zero
  // vectors, for which LookRotation also returns identity.
  const glm::vec3 forward = NormalizeOrZero(glm::cross(axis, joint.SecondaryAxis));
  const glm::vec3 up = NormalizeOrZero(glm::cross(forward, axis));
  const glm::quat jointSpace = LookRotation(forward, up);
  // Read from the middle: the inverse of the target times the initial rotation is the turn between
  // them, and the outer factors express it in the joint's frame. A target equal to the initial
  // rotation gives identity. With an identity frame and start, a target of 30 degrees about x
  // gives -30 degrees about x.
  joint.TargetRotation =
      glm::inverse(jointSpace) * glm::inverse(targetLocalRotation) * initialRotation * jointSpace;
  joint.ApplySettings();
}

void ActiveRagdollJoint::AssignAttributes(const ActiveRagdollJointAttributes& attributes, bool isRoot) {
  // Checked before the first write, so a bad record leaves the earlier settings whole rather than
  // half replaced.
  if (const std::string problem = attributes.Problem(); !problem.empty()) {
    engine::Log::Error("[ActiveRagdollJoint.AssignAttributes] '" + Object().Name() + "': " + problem +
                       "; the settings are not applied");
    return;
  }
  // Stored even for a broken limb; the rest needs both joint and body, so a broken limb keeps its
  // last mass and drag.
  _jointWeight = attributes.JointWeight;
  if (!_configurableJoint || !_rigidbody) return;
  engine::ConfigurableJoint& joint = *_configurableJoint;
  // The root must be able to move through the world, while a locked limb stays attached to its
  // parent.
  const engine::JointMotion linear = isRoot ? engine::JointMotion::Free : engine::JointMotion::Locked;
  joint.XMotion = joint.YMotion = joint.ZMotion = linear;
  joint.AngularXMotion = joint.AngularYMotion = joint.AngularZMotion = engine::JointMotion::Free;
  joint.AngularXDrive.Spring = attributes.AngularXDrivePositionSpring;
  joint.AngularYZDrive.Spring = attributes.AngularYZDrivePositionSpring;
  _rigidbody->SetMass(attributes.RigidbodyMass);
  _rigidbody->SetDrag(attributes.RigidbodyDrag);
  _rigidbody->SetAngularDrag(attributes.RigidbodyAngularDrag);
  joint.BreakForce = attributes.BreakForce;
  joint.BreakTorque = attributes.BreakTorque;
  joint.LinearLimitSpring.Spring = attributes.LinearLimitSpringSpring;
  joint.LinearLimitSpring.Damper = attributes.LinearLimitSpringDampler;
  joint.LinearLimit.Limit = attributes.LinearLimitLimit;
  joint.LinearLimit.Bounciness = attributes.LinearLimitBounciness;
  joint.LinearLimit.ContactDistance = attributes.LinearLimitContactDistance;
  // Called once, after all the joint's fields are written.
  joint.ApplySettings();
}

void ActiveRagdollJoint::Break(bool withChildren) {
  if (_isBroken) return;
  // Set before the event and the walk below, so a handler or a parent that breaks this joint again
  // returns at once and OnBroken is not raised twice.
  _isBroken = true;
  // Raised before the joint is destroyed: on a direct Break, listeners can still reach it through
  // ConfigurableJoint(). After a physics break it is already null.
  OnBroken.Invoke(*this);
  if (_configurableJoint) {
    GetScene().DestroyComponent(*_configurableJoint);
    _configurableJoint = nullptr;
  }
  if (!withChildren) return;
  std::vector<ActiveRagdollJoint*> joints;
  Object().GetComponentsInChildren(joints);
  // The list covers the whole sub-tree, so each joint breaks without its own walk. This joint is
  // skipped by the broken flag.
  for (ActiveRagdollJoint* joint : joints) joint->Break(false);
}

void ActiveRagdollJoint::OnJointBreak(float breakForce) {
  engine::Log::Info(fmt::format("[ActiveRagdollJoint.OnJointBreak] joint name: {}, break force: {}", Object().Name(),
                                breakForce));
  // The engine has torn the joint apart already; the broken component is left where it is.
  _configurableJoint = nullptr;
  // With the pointer cleared, Break does not destroy the component. OnBroken is raised for this
  // limb and those below it first, and OnBreakJointForced comes last.
  Break(true);
  OnBreakJointForced.Invoke(*this, breakForce);
}

void ActiveRagdollJoint::AddForce(const glm::vec3& force, engine::ForceMode mode) {
  if (_rigidbody) _rigidbody->AddForce(force, mode);
}

void ActiveRagdollJoint::AddExplosionForce(float explosionForce, const glm::vec3& explosionPosition,
                                           float explosionRadius, float upwardsModifier, engine::ForceMode mode) {
  if (_rigidbody) _rigidbody->AddExplosionForce(explosionForce, explosionPosition, explosionRadius, upwardsModifier, mode);
}

void ActiveRagdollJoint::ApplyDamage(const DamageData& damageData) {
  if (_destructibleVoxelBone) _destructibleVoxelBone->ApplyDamage(damageData);
}

void ActiveRagdollJoint::ApplyDamage(float damage) {
  if (_destructibleVoxelBone) _destructibleVoxelBone->ApplyDamage(damage);
}

void ActiveRagdollJoint::SetTargetRotation(const glm::quat& rot) {
  if (!_configurableJoint) return;
  // Written as given, without the conversion of SetTargetRotationLocal. While the drive is on and
  // a target is set, the next fixed step replaces it.
  _configurableJoint->TargetRotation = rot;
  _configurableJoint->ApplySettings();
}

glm::vec3 ActiveRagdollJoint::PickColliderPointOnBounds() const {
  engine::Random& rng = GetRuntime().Rng;
  // A random unit vector: a point drawn in the cube, kept when inside the unit ball (and not at
  // its centre), then pushed out to the sphere.
  glm::vec3 direction(0.0f, 1.0f, 0.0f);
  // Dropping points outside the ball keeps directions even, where the cube's corners would
  // otherwise be favoured. The ball fills about 52% of the cube, so 16 misses in a row are very
  // rare; the direction is then straight up.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const glm::vec3 v(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f));
    const float length = glm::length(v);
    if (length > 0.0001f && length <= 1.0f) {
      direction = v / length;
      break;
    }
  }
  const glm::vec3 position = WorldPosition();
  const glm::vec3 point = position + direction * 5.0f;
  // The cast gives null for a missing collider and for any shape other than a box, and both return
  // the limb's position.
  const auto* box = dynamic_cast<const engine::BoxCollider*>(_collider);
  if (!box) return position;
  // The world-space box that bounds the collider, as engines give a collider's bounds.
  const glm::mat4 world = box->GetTransform().LocalToWorldMatrix();
  // The 1 in the fourth place makes the matrix apply its translation as well.
  const glm::vec3 centre = glm::vec3(world * glm::vec4(box->Center(), 1.0f));
  const glm::vec3 half = 0.5f * box->Size();
  glm::vec3 extent(0.0f);
  // Sums the absolute reach of the box's three scaled axes along each world axis. A box with half
  // sizes of 1 in x and y, turned 45 degrees about z, reaches 0.707 + 0.707 = 1.414 along world x.
  for (int axis = 0; axis < 3; ++axis) extent += glm::abs(glm::vec3(world[axis]) * half[axis]);
  // For a limb and box centred at the origin with half sizes of 0.5, direction (0.6, 0.8, 0) gives
  // the point (3, 4, 0), clamped to (0.5, 0.5, 0).
  return glm::clamp(point, centre - extent, centre + extent);
}

bool ActiveRagdollJoint::TryGetComponentWithTag(const engine::SceneObject& obj, std::string_view tagName,
                                                ActiveRagdollJoint*& joint) {
  // The output is overwritten in both cases, with null when the tag or the joint is missing.
  joint = obj.CompareTag(tagName) ? obj.GetComponent<ActiveRagdollJoint>() : nullptr;
  return joint != nullptr;
}

void ActiveRagdollJoint::BindFields(engine::FieldReader& fields) {
  // Components left unset here are filled in by Setup, which does not replace those that were
  // named.
  fields.Ref("_configurableJoint", _configurableJoint);
  fields.Ref("_targetTransform", _targetTransform);
  fields.Field("_enabledUpdate", _enabledUpdate);
  fields.Ref("_rigidbody", _rigidbody);
  fields.Ref("_collider", _collider);
}

// ---- attributes ----

std::string ActiveRagdollJointAttributes::Problem() const {
  struct Check {
    const char* Name;
    float Value;
    bool MayBeInfinite;
  };
  // Only the two break limits may be infinite, which means a joint that no force or torque breaks.
  const Check nonNegative[] = {{"AngularXDrivePositionSpring", AngularXDrivePositionSpring, false},
                               {"AngularYZDrivePositionSpring", AngularYZDrivePositionSpring, false},
                               {"LinearLimitSpringSpring", LinearLimitSpringSpring, false},
                               {"LinearLimitSpringDampler", LinearLimitSpringDampler, false},
                               {"LinearLimitLimit", LinearLimitLimit, false},
                               {"LinearLimitContactDistance", LinearLimitContactDistance, false},
                               {"RigidbodyDrag", RigidbodyDrag, false},
                               {"RigidbodyAngularDrag", RigidbodyAngularDrag, false},
                               {"BreakForce", BreakForce, true},
                               {"BreakTorque", BreakTorque, true},
                               {"JointWeight", JointWeight, false}};
  for (const Check& c : nonNegative) {
    // NaN needs its own test, because comparing it with 0 is false and would let it through.
    if (std::isnan(c.Value) || c.Value < 0.0f || (!c.MayBeInfinite && std::isinf(c.Value)))
      return fmt::format("{} must be a number of 0 or more, not {}", c.Name, c.Value);
  }
  // isfinite turns away NaN and infinity together; 0 is refused too, unlike in the table above.
  if (!std::isfinite(RigidbodyMass) || RigidbodyMass <= 0.0f)
    return fmt::format("RigidbodyMass must be more than 0, not {}", RigidbodyMass);
  if (std::isnan(LinearLimitBounciness) || LinearLimitBounciness < 0.0f || LinearLimitBounciness > 1.0f)
    return fmt::format("LinearLimitBounciness must be within 0..1, not {}", LinearLimitBounciness);
  // An empty text means the record is usable. Otherwise the first problem met is returned, and
  // later ones show up once it is corrected.
  return {};
}

}  // namespace MeshVoxelization
