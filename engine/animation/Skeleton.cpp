#include "engine/animation/Skeleton.h"

#include <stdexcept>

namespace engine {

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
  out.Rotation = glm::slerp(a.Rotation, b.Rotation, t);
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
  ComputeModelMatricesFrom(0, local, model);
}

void Skeleton::ComputeModelMatricesFrom(int first, std::span<const BonePose> local,
                                        std::span<glm::mat4> model) const {
  for (size_t i = static_cast<size_t>(first); i < _bones.size(); ++i) {
    const int parent = _bones[i].Parent;
    const glm::mat4& above = parent < 0 ? _rootParent : model[static_cast<size_t>(parent)];
    model[i] = above * local[i].Matrix();
  }
}

void Skeleton::ComputeSkinningMatrices(std::span<const glm::mat4> model, std::span<glm::mat4> skinning) const {
  for (size_t i = 0; i < _bones.size(); ++i) skinning[i] = model[i] * _bones[i].InverseBind;
}

}  // namespace engine
