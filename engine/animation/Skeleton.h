#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One bone's local placement relative to its parent: what clips animate and poses blend.
struct BonePose {
  glm::vec3 Translation{0.0f};
  glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 Scale{1.0f};

  glm::mat4 Matrix() const;
};

// `t` = 0 gives `a`, 1 gives `b`; rotations take the short way round (normalised linear blend,
// as pose blending does everywhere: cheap, and exact at both ends).
BonePose BlendPose(const BonePose& a, const BonePose& b, float t);

// a * b for two matrices whose last row is (0, 0, 0, 1): placements, as every bone matrix is.
inline glm::mat4 MultiplyAffine(const glm::mat4& a, const glm::mat4& b) {
  glm::mat4 out;
  for (int c = 0; c < 3; ++c) {
    out[c] = a[0] * b[c].x + a[1] * b[c].y + a[2] * b[c].z;
  }
  out[3] = a[0] * b[3].x + a[1] * b[3].y + a[2] * b[3].z + a[3];
  return out;
}

struct Bone {
  std::string Name;
  // Index of the parent bone, always lower than this bone's own; -1 for the root.
  int Parent = -1;
  // The bone's local placement when the mesh was bound to it.
  BonePose Bind;
  // Model space to the bone's bind space: what skinning multiplies a vertex by first.
  glm::mat4 InverseBind{1.0f};
};

// A tree of bones stored parents first, so one forward pass computes every bone's model-space
// matrix. Immutable once made; animators and renderers observe it and must not outlive it.
class Skeleton {
 public:
  Skeleton() = default;
  // `rootParent` places the root bone in model space (the nodes above the rig in a modelling
  // tool's file). Throws std::invalid_argument when a bone's parent does not come before it.
  explicit Skeleton(std::vector<Bone> bones, const glm::mat4& rootParent = glm::mat4(1.0f));

  int BoneCount() const { return static_cast<int>(_bones.size()); }
  const Bone& GetBone(int index) const { return _bones[static_cast<size_t>(index)]; }
  const std::vector<Bone>& Bones() const { return _bones; }
  // The bone of that exact name, or -1.
  int FindBone(std::string_view name) const;
  const glm::mat4& RootParent() const { return _rootParent; }

  std::vector<BonePose> BindPose() const;
  // Model-space matrix of every bone for a local pose; `model` holds BoneCount() matrices.
  void ComputeModelMatrices(std::span<const BonePose> local, std::span<glm::mat4> model) const;
  // The same for bone `first` and the bones below it only, for when the pose changed there;
  // every other bone keeps its matrix.
  void ComputeModelMatricesFrom(int first, std::span<const BonePose> local, std::span<glm::mat4> model) const;
  // model * inverse bind: the matrices a skinned vertex is blended from.
  void ComputeSkinningMatrices(std::span<const glm::mat4> model, std::span<glm::mat4> skinning) const;

 private:
  std::vector<Bone> _bones;
  // One past the last bone below each bone, when the bones below it come right after it (as a
  // walk down the tree orders them); else the bone count, and the range is filtered.
  std::vector<int> _subtreeEnd;
  glm::mat4 _rootParent{1.0f};
};

}  // namespace engine
