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

// Holds the Rigidbody on its object to another body (or to the world when none is connected),
// a btGeneric6DofSpring2Constraint underneath. The joint frame sits at `Anchor` (in the object's
// local space) with its x axis along `Axis` and its y axis along `SecondaryAxis`; the connected
// body's frame is taken where the two are when the joint is first made, so the bodies keep the
// placement they started in.
//
// Each linear axis is locked, limited to ±LinearLimit metres, or free; each angular axis locked,
// limited (x between Low/HighAngularXLimit, y and z to ±AngularY/ZLimit, degrees) or free. The
// angular drive turns the object's body towards `TargetRotation`, relative to the pose it started
// in, through a spring and damper on the three angular axes (those not locked). Angles are Euler
// angles x, y, z of the joint frame: keep y within ±90 degrees.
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
  glm::vec3 Axis{1.0f, 0.0f, 0.0f};
  glm::vec3 SecondaryAxis{0.0f, 1.0f, 0.0f};
  JointMotion XMotion = JointMotion::Locked;
  JointMotion YMotion = JointMotion::Locked;
  JointMotion ZMotion = JointMotion::Locked;
  float LinearLimit = 0.0f;
  JointMotion AngularXMotion = JointMotion::Free;
  JointMotion AngularYMotion = JointMotion::Free;
  JointMotion AngularZMotion = JointMotion::Free;
  float LowAngularXLimit = -45.0f;
  float HighAngularXLimit = 45.0f;
  float AngularYLimit = 45.0f;
  float AngularZLimit = 45.0f;
  glm::quat TargetRotation{1.0f, 0.0f, 0.0f, 0.0f};
  JointDrive AngularDrive;
  float BreakForce = std::numeric_limits<float>::infinity();
  float BreakTorque = std::numeric_limits<float>::infinity();

  // Applies changes to the fields above to a joint already made (limits, drive, target); the next
  // step picks them up.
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
  bool _broken = false;
  bool _settingsChanged = true;
  bool _framesMade = false;

  // ---- kept by Physics3DWorld ----
  Physics3DWorld* _world = nullptr;
  Rigidbody* _body = nullptr;  // the body the constraint was made for
  std::unique_ptr<btGeneric6DofSpring2Constraint> _constraint;
  std::unique_ptr<btJointFeedback> _feedback;
  bool _inWorld = false;
};

}  // namespace engine
