#pragma once

#include <string>

#include "engine/core/AssetStore.h"

namespace MeshVoxelization {

// How one limb swings: the arc its IK target is placed on from an input axis (x turns it about the
// vertical axis, y about the side axis) and how fast the timed swing runs. A JSON data asset (a
// file lists only what differs from the defaults here); loaded strictly, so a misspelt or
// mistyped field is an error naming the file and the field.
//
// Angles are degrees at input -1 ("From") and +1 ("To"); speeds are the swing's angular
// frequency in radians per second of fixed-step time; ChaseMultiplier is the share of the
// remaining distance the IK target closes on the arc point per fixed step (1 snaps).
struct IKTargetControllerMoveBehaviourScriptableObject {
  bool UsePitchRotation = true;
  float FromPitchAngle = 180.0f;
  float ToPitchAngle = 0.0f;
  float PitchRotationSpeed = 10.0f;
  bool UseYawRotation = true;
  float FromYawAngle = 90.0f;
  float ToYawAngle = -90.0f;
  float YawRotationSpeed = 10.0f;
  float ChaseMultiplier = 1.0f;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("UsePitchRotation", self.UsePitchRotation);
    visit("FromPitchAngle", self.FromPitchAngle);
    visit("ToPitchAngle", self.ToPitchAngle);
    visit("PitchRotationSpeed", self.PitchRotationSpeed);
    visit("UseYawRotation", self.UseYawRotation);
    visit("FromYawAngle", self.FromYawAngle);
    visit("ToYawAngle", self.ToYawAngle);
    visit("YawRotationSpeed", self.YawRotationSpeed);
    visit("ChaseMultiplier", self.ChaseMultiplier);
  }

  // A multiplier outside 0..1 overshoots the arc point every step (above 2 it flies off for good),
  // so the asset is refused at load, naming the file and the field.
  void OnLoaded(const std::string& file) const {
    if (!(ChaseMultiplier >= 0.0f && ChaseMultiplier <= 1.0f)) {
      throw engine::AssetError(file + ": field 'ChaseMultiplier': must lie in [0, 1], found " +
                               std::to_string(ChaseMultiplier));
    }
  }
};

}  // namespace MeshVoxelization
