#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/Skeleton.h"

namespace engine {

// The standard humanoid bones. Their numbers are the standard skeleton's: data that names a bone
// by number (a character's lists of lower-body or hand bones) means these.
enum class HumanBodyBones {
  Hips = 0,
  LeftUpperLeg = 1,
  RightUpperLeg = 2,
  LeftLowerLeg = 3,
  RightLowerLeg = 4,
  LeftFoot = 5,
  RightFoot = 6,
  Spine = 7,
  Chest = 8,
  Neck = 9,
  Head = 10,
  LeftShoulder = 11,
  RightShoulder = 12,
  LeftUpperArm = 13,
  RightUpperArm = 14,
  LeftLowerArm = 15,
  RightLowerArm = 16,
  LeftHand = 17,
  RightHand = 18,
  LeftToes = 19,
  RightToes = 20,
  Count
};

constexpr int kHumanBoneCount = static_cast<int>(HumanBodyBones::Count);

// "Hips", "LeftUpperArm", ...: the name a rig's bone carries to be found by FromNames.
std::string_view HumanBoneName(HumanBodyBones bone);
// Shoulders, chest, neck and toes may be absent; every other bone a humanoid needs.
bool IsRequiredHumanBone(HumanBodyBones bone);

// Which bone of a rig plays each humanoid part, so animation and IK code can ask for "the left
// hand" without knowing what the modelling tool called it.
class HumanoidMap {
 public:
  HumanoidMap() { _bones.fill(-1); }

  // Matches the rig's bone names to the standard ones, ignoring case, spaces, '_', '-', '.' and
  // a prefix ending in ':' (as "Armature:LeftHand" or "left_upper_arm").
  static HumanoidMap FromNames(const Skeleton& skeleton);

  // The rig's bone index, or -1 when unmapped.
  int Get(HumanBodyBones bone) const { return _bones[static_cast<size_t>(bone)]; }
  void Set(HumanBodyBones bone, int index) { _bones[static_cast<size_t>(bone)] = index; }
  // The required humanoid bones that have no rig bone.
  std::vector<HumanBodyBones> MissingRequired() const;
  bool IsComplete() const { return MissingRequired().empty(); }

 private:
  std::array<int, kHumanBoneCount> _bones;
};

}  // namespace engine
