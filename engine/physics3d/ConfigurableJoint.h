#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>

#include "engine/scene/Component.h"

class btGeneric6DofSpring2Constraint;
struct btJointFeedback;

namespace engine {

class Physics3DWorld;
class Rigidbody;

// Values as in Unity, so templates carry the same integers.
enum class JointMotion { Locked = 0, Limited = 1, Free = 2 };

// A spring towards the target and a damper on the relative angular velocity; 0 and 0 is no drive.
struct JointDrive {
  float Spring = 0.0f;  // N·m per radian
  float Damper = 0.0f;  // N·m per radian per second
};

// How far a limited linear axis may move from the anchor, and how it stops there.
struct SoftJointLimit {
  float Limit = 0.0f;  // metres either side
  // 0 stops dead at the limit, 1 bounces back with the speed it came in with.
  float Bounciness = 0.0f;
  // Kept for templates: Bullet enforces the limit at the limit itself, so it changes nothing.
  float ContactDistance = 0.0f;
};

// A soft limit: with a spring the limit is no wall but pulls back with this spring and damper
// once passed; 0 and 0 is a hard limit.
struct SoftJointLimitSpring {
  float Spring = 0.0f;  // N per metre
  float Damper = 0.0f;  // N per metre per second
};

// Holds the Rigidbody on its object to another body (or to the world when none is connected),
// a btGeneric6DofSpring2Constraint underneath. The joint frame sits at `Anchor` (in the object's
// local space) with its x axis along `Axis` and its y axis along `SecondaryAxis` (both in the
// object's local space, or in world space when ConfiguredInWorldSpace is set). The connected
// body's frame is placed where the two are when the joint is first made, so the bodies keep the
// placement they started in; its origin is the connected anchor, taken from that placement while
// AutoConfigureConnectedAnchor is set, else the ConnectedAnchor given (connected body's local
// space, world space without one).
//
// Each linear axis is locked, limited to ±LinearLimit.Limit metres, or free; each angular axis
// locked, limited (x between Low/HighAngularXLimit, y and z to ±AngularY/ZLimit, degrees) or free.
// The angular drives turn the object's body through a spring and damper per angular axis (those
// not locked): AngularXDrive about the joint's x axis, AngularYZDrive about y and z. They are
// solved implicitly, so any stiffness is stable (it takes a few steps to settle, never overshoots
// into a blow-up); their torque counts towards the break torque.
//
// TargetRotation is what the drives aim at, with Unity's meaning: a rotation in the joint frame,
// identity being the pose the joint started in, and the body turning to its inverse — a target of
// q drives the body's rotation relative to its starting pose (in the joint frame) to q⁻¹. Angles
// are Euler angles x, y, z of the joint frame: keep y within ±90 degrees.
//
// Break force and break torque: after a step in which the constraint had to apply more than
// either to the object's body, the joint breaks for good — the bodies move apart — and every
// component of the joint's object gets OnJointBreak(force) once, after that step's contacts.
//
// Lifetime: made on the first fixed step that finds both bodies in the world; it leaves the world
// while either body is out of it or the joint is disabled. When the connected body is destroyed,
// the joint holds its body to the world where it is.
class ConfigurableJoint : public Component {
 public:
  ConfigurableJoint();
  ~ConfigurableJoint() override;

  Rigidbody* ConnectedBody() const { return _connectedBody; }
  void SetConnectedBody(Rigidbody* body);

  glm::vec3 Anchor{0.0f};
  // The connected anchor: the given one, or while auto-configured where the anchor is now in the
  // connected body's space (the value the joint is made with).
  glm::vec3 ConnectedAnchor() const;
  void SetConnectedAnchor(const glm::vec3& anchor);
  bool AutoConfigureConnectedAnchor() const { return _autoConfigureConnectedAnchor; }
  // Switching it off keeps the connected anchor it has now.
  void SetAutoConfigureConnectedAnchor(bool enabled);
  bool ConfiguredInWorldSpace = false;
  glm::vec3 Axis{1.0f, 0.0f, 0.0f};
  glm::vec3 SecondaryAxis{0.0f, 1.0f, 0.0f};
  JointMotion XMotion = JointMotion::Locked;
  JointMotion YMotion = JointMotion::Locked;
  JointMotion ZMotion = JointMotion::Locked;
  SoftJointLimit LinearLimit;
  SoftJointLimitSpring LinearLimitSpring;
  JointMotion AngularXMotion = JointMotion::Free;
  JointMotion AngularYMotion = JointMotion::Free;
  JointMotion AngularZMotion = JointMotion::Free;
  float LowAngularXLimit = -45.0f;
  float HighAngularXLimit = 45.0f;
  float AngularYLimit = 45.0f;
  float AngularZLimit = 45.0f;
  glm::quat TargetRotation{1.0f, 0.0f, 0.0f, 0.0f};
  JointDrive AngularXDrive;
  JointDrive AngularYZDrive;
  // Both drives at once.
  void SetAngularDrive(const JointDrive& drive) { AngularXDrive = AngularYZDrive = drive; }
  float BreakForce = std::numeric_limits<float>::infinity();
  float BreakTorque = std::numeric_limits<float>::infinity();

  // Applies changes to the fields above to a joint already made (anchors, limits, drives, target);
  // the next step picks them up. Axes and the world-space flag take effect when the joint is made.
  void ApplySettings() { _settingsChanged = true; }
  bool IsBroken() const { return _broken; }
  // Force and torque the constraint applied to the object's body in the last step.
  glm::vec3 CurrentForce() const;
  glm::vec3 CurrentTorque() const;

  void Awake() override;
  void OnDestroy() override;
  void BindFields(FieldReader& fields) override;

 private:
  friend class Physics3DWorld;

  Rigidbody* _connectedBody = nullptr;  // observer; cleared by the world when it dies
  glm::vec3 _connectedAnchor{0.0f};
  bool _autoConfigureConnectedAnchor = true;
  bool _broken = false;
  bool _settingsChanged = true;
  bool _framesMade = false;

  // ---- kept by Physics3DWorld ----
  Physics3DWorld* _world = nullptr;
  Rigidbody* _body = nullptr;  // the body the constraint was made for
  std::unique_ptr<btGeneric6DofSpring2Constraint> _constraint;
  std::unique_ptr<btJointFeedback> _feedback;
  bool _inWorld = false;
  // What the frames were made with, to move their origins when the anchors change.
  glm::vec3 _madeAnchor{0.0f};
  glm::vec3 _madeScale{1.0f};
  glm::vec3 _madeOtherScale{1.0f};
};

}  // namespace engine
