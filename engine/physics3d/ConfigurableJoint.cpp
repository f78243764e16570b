/*
 * Holds the settings of a joint and leaves the Bullet work to Physics3DWorld, where Awake enrols
 * it. Before each step the world builds the constraint if there is none, applies changed settings
 * and clears the feedback; after the step it compares that feedback with the break limits.
 * Swapping the partner or destroying the joint discards the constraint.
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

ConfigurableJoint::ConfigurableJoint() : _feedback(std::make_unique<btJointFeedback>()) {}

ConfigurableJoint::~ConfigurableJoint() {
  // RemoveJoint nulls _world, so after OnDestroy this does nothing.
  if (_world) _world->RemoveJoint(*this);
}

void ConfigurableJoint::SetConnectedBody(Rigidbody* body) {
  if (body == _connectedBody) return;
  _connectedBody = body;
  // New partners: new frames, taken where the bodies are at the next step.
  if (_world) _world->DropConstraint(*this);
  // Makes SyncJoints build the constraint anew from the current poses.
  _framesMade = false;
}

glm::vec3 ConfigurableJoint::CurrentForce() const {
  // The joint's own body is Bullet's body B. Out of the world the feedback is stale, so a joint
  // that has just broken reads zero.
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
  int motions[6] = {static_cast<int>(XMotion),        static_cast<int>(YMotion),
                    static_cast<int>(ZMotion),        static_cast<int>(AngularXMotion),
                    static_cast<int>(AngularYMotion), static_cast<int>(AngularZMotion)};
  const char* names[6] = {"_xMotion", "_yMotion", "_zMotion", "_angularXMotion", "_angularYMotion", "_angularZMotion"};
  for (int i = 0; i < 6; ++i) {
    fields.Field(names[i], motions[i]);
    // MotionLimits switches over these three values without a default, so another integer would
    // leave its limits unset.
    if (motions[i] < 0 || motions[i] > 2) fields.Fail(names[i], "must be 0 (locked), 1 (limited) or 2 (free)");
  }
  XMotion = static_cast<JointMotion>(motions[0]);
  YMotion = static_cast<JointMotion>(motions[1]);
  ZMotion = static_cast<JointMotion>(motions[2]);
  AngularXMotion = static_cast<JointMotion>(motions[3]);
  AngularYMotion = static_cast<JointMotion>(motions[4]);
  AngularZMotion = static_cast<JointMotion>(motions[5]);
  fields.Field("_linearLimit", LinearLimit);
  fields.Field("_lowAngularXLimit", LowAngularXLimit);
  fields.Field("_highAngularXLimit", HighAngularXLimit);
  fields.Field("_angularYLimit", AngularYLimit);
  fields.Field("_angularZLimit", AngularZLimit);
  glm::vec3 target(0.0f);
  fields.Field("_targetRotation", target);  // Euler degrees, as placements give them
  TargetRotation = QuaternionFromEuler(target);
  fields.Field("_angularDriveSpring", AngularDrive.Spring);
  fields.Field("_angularDriveDamper", AngularDrive.Damper);
  fields.Field("_breakForce", BreakForce);
  fields.Field("_breakTorque", BreakTorque);
  // A negative limit would free the axis instead of restricting it: -0.5 gives lower 0.5 and upper
  // -0.5, and Bullet takes lower above upper as free. Zero gives equal limits, which lock it.
  LinearLimit = std::max(LinearLimit, 0.0f);
  AngularDrive.Spring = std::max(AngularDrive.Spring, 0.0f);
  AngularDrive.Damper = std::max(AngularDrive.Damper, 0.0f);
}

}  // namespace engine
