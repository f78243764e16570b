#pragma once

#include <limits>
#include <string>

namespace MeshVoxelization {

// The settings a ragdoll controller gives its joints: the drive springs, the linear limit (which
// only matters on an axis that is limited), the limb body's mass and drag, and the forces that
// tear the joint apart. The controller keeps one record for the root joint and one for all others.
struct ActiveRagdollJointAttributes {
  float AngularXDrivePositionSpring = 800.0f;
  float AngularYZDrivePositionSpring = 800.0f;
  float LinearLimitSpringSpring = 0.0f;
  float LinearLimitSpringDampler = 0.0f;
  float LinearLimitLimit = 0.0f;
  float LinearLimitBounciness = 0.0f;
  float LinearLimitContactDistance = 0.0f;
  float RigidbodyMass = 10.0f;
  float RigidbodyDrag = 1.0f;
  float RigidbodyAngularDrag = 0.0f;
  float BreakForce = std::numeric_limits<float>::infinity();
  float BreakTorque = std::numeric_limits<float>::infinity();
  float JointWeight = 1.0f;

  // What is wrong with the record ("RigidbodyMass must be more than 0, not -1"), or empty when it
  // can be applied: every value a number, springs, dampers, drag, limits and break forces 0 or
  // more (break forces may be +inf), the mass more than 0, bounciness within 0..1.
  std::string Problem() const;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("AngularXDrivePositionSpring", self.AngularXDrivePositionSpring);
    visit("AngularYZDrivePositionSpring", self.AngularYZDrivePositionSpring);
    visit("LinearLimitSpringSpring", self.LinearLimitSpringSpring);
    visit("LinearLimitSpringDampler", self.LinearLimitSpringDampler);
    visit("LinearLimitLimit", self.LinearLimitLimit);
    visit("LinearLimitBounciness", self.LinearLimitBounciness);
    visit("LinearLimitContactDistance", self.LinearLimitContactDistance);
    visit("RigidbodyMass", self.RigidbodyMass);
    visit("RigidbodyDrag", self.RigidbodyDrag);
    visit("RigidbodyAngularDrag", self.RigidbodyAngularDrag);
    visit("BreakForce", self.BreakForce);
    visit("BreakTorque", self.BreakTorque);
    visit("JointWeight", self.JointWeight);
  }
};

}  // namespace MeshVoxelization
