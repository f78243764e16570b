/*
 * Owns a rigged model and the animator that poses it. Load reads a file and passes the result to
 * SetModel, which builds the animator from the model's rig and clips; Update then advances it each
 * frame. The animator is given pointers to clips inside the model, so replacing a model drops the
 * animator first.
 */
#include "gpu_animation/AnimatedCharacter.h"

#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"

namespace GPUAnimationBaker {

AnimatedCharacter::AnimatedCharacter() = default;
AnimatedCharacter::~AnimatedCharacter() = default;

void AnimatedCharacter::BindFields(engine::FieldReader& fields) { fields.Field("_modelPath", _modelPath); }

void AnimatedCharacter::Awake() {
  if (!_modelPath.empty()) Load(_modelPath);
}

bool AnimatedCharacter::Load(const std::string& path) {
  // Cleared before reading, so a failed load leaves no earlier model behind.
  _animator.reset();
  _model.reset();
  _modelPath = path;
  engine::RiggedModelLoad load;
  try {
    load = engine::LoadRiggedModel(GetRuntime().Assets.Resolve(path));
  } catch (const engine::AssetError& e) {
    engine::Log::Error(std::string("[AnimatedCharacter.Load] ") + e.what());
    return false;
  }
  if (!load.Ok()) {
    engine::Log::Error("[AnimatedCharacter.Load] " + load.Error);
    return false;
  }
  SetModel(std::move(load.Model));
  return true;
}

void AnimatedCharacter::SetModel(std::unique_ptr<engine::RiggedModel> model) {
  _animator.reset();
  _model = std::move(model);
  if (!_model) return;
  _animator = std::make_unique<engine::Animator>(_model->Rig);
  for (const engine::AnimationClip& clip : _model->Clips) _animator->AddState(clip.Name, &clip);
  _animator->Update(0.0f);
}

std::vector<const engine::AnimationClip*> AnimatedCharacter::AnimationClips() const {
  std::vector<const engine::AnimationClip*> clips;
  if (_model) {
    // The pointers lead into the current model and dangle after the next Load or SetModel.
    for (const engine::AnimationClip& clip : _model->Clips) clips.push_back(&clip);
  }
  return clips;
}

void AnimatedCharacter::Update() {
  if (_animator) _animator->Update(GetRuntime().Time.DeltaTime() * Speed);
}

}  // namespace GPUAnimationBaker
