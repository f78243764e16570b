/*
 * Keeps bones in an order where parents precede children, and turns local poses into model-space
 * and then skinning matrices. The constructor enforces that order and works out which subtrees are
 * contiguous. The full pass and the partial pass both rely on it: a parent's matrix is ready by
 * the time its child reads it.
 */
#include "engine/animation/Skeleton.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

// Scaling the rotation's columns gives translation * rotation * scale, so a point is scaled first,
// then rotated, then moved.
glm::mat4 BonePose::Matrix() const {
  glm::mat4 m = glm::mat4_cast(Rotation);
  m[0] *= Scale.x;
  m[1] *= Scale.y;
  m[2] *= Scale.z;
  m[3] = glm::vec4(Translation, 1.0f);
  return m;
}

BonePose BlendPose(const BonePose& a, const BonePose& b, float t) {
  BonePose out;
  out.Translation = a.Translation + (b.Translation - a.Translation) * t;
  // A quaternion and its negative are the same rotation; flipping the sign when the dot product is
  // negative keeps the blend off the long arc.
  const glm::quat to = glm::dot(a.Rotation, b.Rotation) < 0.0f ? -b.Rotation : b.Rotation;
  out.Rotation = glm::normalize(a.Rotation * (1.0f - t) + to * t);
  out.Scale = a.Scale + (b.Scale - a.Scale) * t;
  return out;
}

Skeleton::Skeleton(std::vector<Bone> bones, const glm::mat4& rootParent)
    : _bones(std::move(bones)), _rootParent(rootParent) {
  for (size_t i = 0; i < _bones.size(); ++i) {
    const int parent = _bones[i].Parent;
    if (parent >= static_cast<int>(i) || parent < -1) {
      throw std::invalid_argument("bone '" + _bones[i].Name + "' comes before its parent");
    }
  }
  // A bone's subtree is the run right after it when its last descendant is as far from it as
  // it has descendants; one backward pass finds both for every bone.
  const size_t n = _bones.size();
  // With parents {-1, 0, 0, 1}, bone 1 has size 2 (itself and bone 3) and last 3. The span 3 - 1 +
  // 1 = 3 differs from 2 because bone 2 lies between, so it gets -1. Bone 0 has size 4 and last 3,
  // so its end is 4.
  std::vector<size_t> size(n, 1), last(n);
  // Children come after parents, so going backwards completes a bone's totals before they are
  // added to its parent.
  for (size_t i = n; i-- > 0;) {
    last[i] = std::max(last[i], i);
    const int parent = _bones[i].Parent;
    if (parent >= 0) {
      size[static_cast<size_t>(parent)] += size[i];
      last[static_cast<size_t>(parent)] = std::max(last[static_cast<size_t>(parent)], last[i]);
    }
  }
  _subtreeEnd.resize(n);
  for (size_t i = 0; i < n; ++i) {
    _subtreeEnd[i] = last[i] - i + 1 == size[i] ? static_cast<int>(last[i] + 1) : -1;
  }
}

int Skeleton::FindBone(std::string_view name) const {
  for (size_t i = 0; i < _bones.size(); ++i) {
    if (_bones[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

std::vector<BonePose> Skeleton::BindPose() const {
  std::vector<BonePose> pose;
  pose.reserve(_bones.size());
  for (const Bone& bone : _bones) pose.push_back(bone.Bind);
  return pose;
}

void Skeleton::ComputeModelMatrices(std::span<const BonePose> local, std::span<glm::mat4> model) const {
  for (size_t i = 0; i < _bones.size(); ++i) {
    const int parent = _bones[i].Parent;
    const glm::mat4& above = parent < 0 ? _rootParent : model[static_cast<size_t>(parent)];
    model[i] = MultiplyAffine(above, local[i].Matrix());
  }
}

// Needs `model` to hold up-to-date matrices for the bones above `first`, since its parent's matrix
// is read and not recomputed.
void Skeleton::ComputeModelMatricesFrom(int first, std::span<const BonePose> local,
                                        std::span<glm::mat4> model) const {
  const int end = _subtreeEnd[static_cast<size_t>(first)];
  const auto place = [&](size_t i) {
    const int parent = _bones[i].Parent;
    const glm::mat4& above = parent < 0 ? _rootParent : model[static_cast<size_t>(parent)];
    model[i] = MultiplyAffine(above, local[i].Matrix());
  };
  if (end >= 0) {
    for (int i = first; i < end; ++i) place(static_cast<size_t>(i));
    return;
  }
  // Bones below `first` are scattered: walk the rest, following only the changed branch.
  std::vector<char> changed(_bones.size(), 0);
  // The mark passes from parent to child; one forward pass is enough because a parent's mark is
  // settled before its children are reached.
  changed[static_cast<size_t>(first)] = 1;
  place(static_cast<size_t>(first));
  for (size_t i = static_cast<size_t>(first) + 1; i < _bones.size(); ++i) {
    const int parent = _bones[i].Parent;
    if (parent >= 0 && changed[static_cast<size_t>(parent)]) {
      changed[i] = 1;
      place(i);
    }
  }
}

// The inverse bind is applied first, taking a vertex into the bone's bind space, and the model
// matrix then carries it to the posed place.
void Skeleton::ComputeSkinningMatrices(std::span<const glm::mat4> model, std::span<glm::mat4> skinning) const {
  for (size_t i = 0; i < _bones.size(); ++i) skinning[i] = MultiplyAffine(model[i], _bones[i].InverseBind);
}

}  // namespace engine
