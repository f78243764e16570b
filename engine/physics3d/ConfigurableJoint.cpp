/*
 * Holds the settings of a 3D joint and leaves the Bullet constraint itself to Physics3DWorld,
 * where Awake registers the joint. Changes reach the world through two flags: _settingsChanged
 * asks for an existing constraint to be updated, while clearing _framesMade asks for new joint
 * frames. The world in turn fills the feedback that the force and torque getters read. BindFields
 * loads the settings from a template and refuses values out of range.
 */
#include "engine/physics3d/ConfigurableJoint.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/physics3d/BulletMath.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Transform.h"

namespace engine {

// The feedback lives as long as the joint, so the getters below need no null check. Constructor
// and destructor are defined here because the Bullet types are incomplete in the header.
ConfigurableJoint::ConfigurableJoint() : _feedback(std::make_unique<btJointFeedback>()) {}

ConfigurableJoint::~ConfigurableJoint() {
  if (_world) _world->RemoveJoint(*this);
}

void ConfigurableJoint::SetConnectedBody(Rigidbody* body) {
  if (body == _connectedBody) return;
  _connectedBody = body;
  // New partners: new frames, taken where the bodies are at the next step.
  if (_world) _world->DropConstraint(*this);
  // Cleared even when no world is set. An auto-configured joint then reports its live anchor again
  // instead of the one stored for the old partner.
  _framesMade = false;
}

glm::vec3 ConfigurableJoint::ConnectedAnchor() const {
  // The stored value counts once the frames are made, or at any time when the anchor is given by
  // hand.
  if (!_autoConfigureConnectedAnchor || _framesMade) return _connectedAnchor;
  // Where the anchor is now, in the connected body's unscaled local space (the world's without one).
  const glm::vec3 world = GetTransform().TransformPoint(Anchor);
  if (!_connectedBody) return world;
  return _connectedBody->GetTransform().InverseTransformPoint(world);
}

// Before the frames are made, switch auto-configuration off first and then call this: switching it
// off overwrites the stored anchor with the computed one.
void ConfigurableJoint::SetConnectedAnchor(const glm::vec3& anchor) {
  _connectedAnchor = anchor;
  _settingsChanged = true;
}

void ConfigurableJoint::SetAutoConfigureConnectedAnchor(bool enabled) {
  if (enabled == _autoConfigureConnectedAnchor) return;
  // Must run before the flag flips: with the flag off, ConnectedAnchor() would just return the old
  // stored value.
  if (!enabled) _connectedAnchor = ConnectedAnchor();
  _autoConfigureConnectedAnchor = enabled;
  _settingsChanged = true;
}

glm::vec3 ConfigurableJoint::CurrentForce() const {
  // Body B of the constraint is the joint's own object. Out of the world the feedback still holds
  // its last solved values, so zero is returned instead.
  return _inWorld ? bullet::ToGlm(_feedback->m_appliedForceBodyB) : glm::vec3(0.0f);
}

glm::vec3 ConfigurableJoint::CurrentTorque() const {
  return _inWorld ? bullet::ToGlm(_feedback->m_appliedTorqueBodyB) : glm::vec3(0.0f);
}

void ConfigurableJoint::Awake() { Physics3DWorld::Of(GetScene()).AddJoint(*this); }

void ConfigurableJoint::OnDestroy() {
  if (_world) _world->RemoveJoint(*this);
}

void ConfigurableJoint::BindFields(FieldReader& fields) {
  fields.Ref("_connectedBody", _connectedBody);
  fields.Field("_anchor", Anchor);
  fields.Field("_axis", Axis);
  fields.Field("_secondaryAxis", SecondaryAxis);
  // The motions pass through plain integers so their range can be checked. This array, the names
  // and the casts below share one order, linear x, y, z and then angular x, y, z, so index 3 is
  // AngularXMotion in all three.
  int motions[6] = {static_cast<int>(XMotion),        static_cast<int>(YMotion),
                    static_cast<int>(ZMotion),        static_cast<int>(AngularXMotion),
                    static_cast<int>(AngularYMotion), static_cast<int>(AngularZMotion)};
  const char* names[6] = {"_xMotion", "_yMotion", "_zMotion", "_angularXMotion", "_angularYMotion", "_angularZMotion"};
  for (int i = 0; i < 6; ++i) {
    fields.Field(names[i], motions[i]);
    if (motions[i] < 0 || motions[i] > 2) fields.Fail(names[i], "must be 0 (locked), 1 (limited) or 2 (free)");
  }
  XMotion = static_cast<JointMotion>(motions[0]);
  YMotion = static_cast<JointMotion>(motions[1]);
  ZMotion = static_cast<JointMotion>(motions[2]);
  AngularXMotion = static_cast<JointMotion>(motions[3]);
  AngularYMotion = static_cast<JointMotion>(motions[4]);
  AngularZMotion = static_cast<JointMotion>(motions[5]);
  fields.Field("_connectedAnchor", _connectedAnchor);
  fields.Field("_autoConfigureConnectedAnchor", _autoConfigureConnectedAnchor);
  fields.Field("_configuredInWorldSpace", ConfiguredInWorldSpace);
  fields.Field("_linearLimit", LinearLimit.Limit);
  fields.Field("_linearLimitBounciness", LinearLimit.Bounciness);
  fields.Field("_linearLimitContactDistance", LinearLimit.ContactDistance);
  fields.Field("_linearLimitSpring", LinearLimitSpring.Spring);
  fields.Field("_linearLimitDamper", LinearLimitSpring.Damper);
  fields.Field("_lowAngularXLimit", LowAngularXLimit);
  fields.Field("_highAngularXLimit", HighAngularXLimit);
  fields.Field("_angularYLimit", AngularYLimit);
  fields.Field("_angularZLimit", AngularZLimit);
  // Starts from zero, not from the current TargetRotation; zero angles give the identity, which
  // aims at the starting pose.
  glm::vec3 target(0.0f);
  fields.Field("_targetRotation", target);  // Euler degrees, as placements give them
  TargetRotation = QuaternionFromEuler(target);
  // One drive for all three axes, or the x and yz drives apart (these win).
  JointDrive both{-1.0f, -1.0f};
  // The -1 marks a shared value as not given. The separate fields have to be read after it to win:
  // a shared spring of 100 with an x spring of 300 leaves x at 300 and yz at 100.
  fields.Field("_angularDriveSpring", both.Spring);
  fields.Field("_angularDriveDamper", both.Damper);
  if (both.Spring >= 0.0f) AngularXDrive.Spring = AngularYZDrive.Spring = both.Spring;
  if (both.Damper >= 0.0f) AngularXDrive.Damper = AngularYZDrive.Damper = both.Damper;
  fields.Field("_angularXDriveSpring", AngularXDrive.Spring);
  fields.Field("_angularXDriveDamper", AngularXDrive.Damper);
  fields.Field("_angularYZDriveSpring", AngularYZDrive.Spring);
  fields.Field("_angularYZDriveDamper", AngularYZDrive.Damper);
  fields.Field("_breakForce", BreakForce);
  fields.Field("_breakTorque", BreakTorque);
  // Negative sizes, springs and dampers mean nothing to the solver: refused, naming the field.
  const std::pair<const char*, float> nonNegative[] = {
      {"_linearLimit", LinearLimit.Limit},           {"_linearLimitBounciness", LinearLimit.Bounciness},
      {"_linearLimitSpring", LinearLimitSpring.Spring}, {"_linearLimitDamper", LinearLimitSpring.Damper},
      {"_angularXDriveSpring", AngularXDrive.Spring}, {"_angularXDriveDamper", AngularXDrive.Damper},
      {"_angularYZDriveSpring", AngularYZDrive.Spring}, {"_angularYZDriveDamper", AngularYZDrive.Damper},
      {"_breakForce", BreakForce},                   {"_breakTorque", BreakTorque}};
  // Runs after all fields are read, so the drives are checked at their final values. The angular
  // limits are left out, as the low x limit is normally negative.
  for (const auto& [name, value] : nonNegative) {
    // Written as a negated comparison so that NaN is refused too, which value < 0 would let
    // through. Infinity passes, as it must: it is the default break force and torque, meaning the
    // joint never breaks.
    if (!(value >= 0.0f)) fields.Fail(name, "must be 0 or more");
  }
}

}  // namespace engine
