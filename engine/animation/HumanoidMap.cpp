/*
 * Ties the standard humanoid parts to a rig's own bones by name. Both sides are reduced to a plain
 * lowercase form before they are compared, and the result is a table from part number to rig bone
 * index. The name table is indexed by enum value, so its order has to follow HumanBodyBones.
 */
#include "engine/animation/HumanoidMap.h"

#include <cctype>

namespace engine {
namespace {

// By number (see HumanBodyBones).
constexpr std::array<std::string_view, kHumanBoneCount> kNames = {
    "Hips",          "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot",
    "RightFoot",     "Spine",        "Chest",         "Neck",         "Head",          "LeftShoulder",
    "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand",
    "RightHand",     "LeftToes",     "RightToes",
};

std::string Simplify(std::string_view name) {
  // The last colon counts, so "a:b:Left_Hand" becomes "lefthand".
  const size_t colon = name.rfind(':');
  if (colon != std::string_view::npos) name = name.substr(colon + 1);
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '_' || c == '-' || c == '.') continue;
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the cast.
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

}  // namespace

std::string_view HumanBoneName(HumanBodyBones bone) {
  // `bone` must be a real part: Count is one past the end of the table.
  return kNames[static_cast<size_t>(bone)];
}

bool IsRequiredHumanBone(HumanBodyBones bone) {
  switch (bone) {
    case HumanBodyBones::Chest:
    case HumanBodyBones::Neck:
    case HumanBodyBones::LeftShoulder:
    case HumanBodyBones::RightShoulder:
    case HumanBodyBones::LeftToes:
    case HumanBodyBones::RightToes:
      return false;
    default:
      return true;
  }
}

HumanoidMap HumanoidMap::FromNames(const Skeleton& skeleton) {
  HumanoidMap map;
  for (int h = 0; h < kHumanBoneCount; ++h) {
    const std::string wanted = Simplify(kNames[static_cast<size_t>(h)]);
    for (int b = 0; b < skeleton.BoneCount(); ++b) {
      // The whole simplified name must match, so "LeftHandThumb" is not taken for LeftHand. If
      // several bones match, the lowest index wins; if none does, the part keeps -1.
      if (Simplify(skeleton.GetBone(b).Name) == wanted) {
        map._bones[static_cast<size_t>(h)] = b;
        break;
      }
    }
  }
  return map;
}

std::vector<HumanBodyBones> HumanoidMap::MissingRequired() const {
  std::vector<HumanBodyBones> missing;
  for (int h = 0; h < kHumanBoneCount; ++h) {
    const auto bone = static_cast<HumanBodyBones>(h);
    if (IsRequiredHumanBone(bone) && Get(bone) < 0) missing.push_back(bone);
  }
  return missing;
}

}  // namespace engine
