#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Skeleton.h"
#include "engine/animation/SkinnedMeshData.h"

namespace engine {

// A rigged model as a modelling tool exports it: one skeleton, the meshes skinned to it and the
// clips that animate it. Held by pointer so animators can observe the skeleton and clips while
// the model is moved around.
struct RiggedModel {
  Skeleton Rig;
  std::vector<SkinnedMeshData> Meshes;
  std::vector<AnimationClip> Clips;

  const AnimationClip* FindClip(std::string_view name) const;
};

struct RiggedModelLoad {
  std::unique_ptr<RiggedModel> Model;  // null on failure
  // "<file>: <what is wrong>", empty on success.
  std::string Error;
  // Fixes made on the way, each "<file>: <what was fixed>"; also logged as warnings.
  std::vector<std::string> Warnings;

  bool Ok() const { return Model != nullptr; }
};

// Reads a glTF 2.0 file (.glb, or .gltf with its buffers beside it) holding one skin. What is
// refused, with an error naming the file: a missing or malformed file, no skin, joints that do not
// hang from one root, accessors that point outside their buffers, joint indices beyond the skin,
// a vertex without weight, clips that animate a node that is not a bone, keys out of order. What
// is fixed as exporters fix it, with a warning: weights that do not sum to one are normalised, and
// more than four influences a vertex keep the four strongest. External buffers are only read
// from the model's own folder.
RiggedModelLoad LoadRiggedModel(const std::filesystem::path& file);
// The same from bytes in memory (a .glb, or a .gltf whose buffers are embedded); `name` stands
// for the file in messages.
RiggedModelLoad LoadRiggedModelFromMemory(std::span<const unsigned char> bytes, const std::string& name);

}  // namespace engine
