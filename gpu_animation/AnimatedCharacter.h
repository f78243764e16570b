#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/scene/Component.h"

namespace GPUAnimationBaker {

// A rigged character to bake: the model (skeleton, skinned meshes, clips) read from `_modelPath`
// when it wakes, and an animator with one state per clip, in the file's clip order (its
// controller's clip list). Every frame the animator advances by the frame's time times `Speed`
// (the baker sets it to 0 and poses the character itself). A load failure is logged and leaves the
// character without an animator.
class AnimatedCharacter : public engine::Component {
 public:
  AnimatedCharacter();
  ~AnimatedCharacter() override;

  void Awake() override;
  void Update() override;
  void BindFields(engine::FieldReader& fields) override;

  // Loads `path` (an asset path) now; false (logged) when it cannot be read.
  bool Load(const std::string& path);
  // Takes a model made in code (a test rig, a generated character).
  void SetModel(std::unique_ptr<engine::RiggedModel> model);

  engine::Animator* GetAnimator() const { return _animator.get(); }
  const engine::RiggedModel* Model() const { return _model.get(); }
  // The clips in the controller's order.
  std::vector<const engine::AnimationClip*> AnimationClips() const;

  float Speed = 1.0f;

 private:
  std::string _modelPath;
  std::unique_ptr<engine::RiggedModel> _model;
  std::unique_ptr<engine::Animator> _animator;
};

}  // namespace GPUAnimationBaker
