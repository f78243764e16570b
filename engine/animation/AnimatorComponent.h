#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/animation/HumanoidMap.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace engine {

class Transform;

// The rigged models the scene's animator components play, each read once however many objects
// play it. Owned by the scene; the models live as long as it does.
class RiggedModelCache : public SceneSystem {
 public:
  static RiggedModelCache& Of(Scene& scene);
  // The model at that asset path, read on first use; null when it cannot be read, with the
  // loader's error (naming the file) in `error`.
  const RiggedModel* Get(const AssetStore& assets, const std::string& path, std::string* error);

 private:
  struct Entry {
    std::unique_ptr<RiggedModel> Model;
    std::string Error;
  };
  std::unordered_map<std::string, Entry> _models;
};

// A rig on a scene object: the bone objects below it, and, when it is given a rigged model, an
// Animator that plays that model's clips onto those bones. Without a model it only names its
// bones, so code can ask a physical rig for "the left hand" the same way (GetBoneTransform).
//
// Bone objects: each bone of the model's skeleton is the first object below this one with the
// bone's name; a bone with none is made, under its parent bone's object (the root under this
// object), at its bind pose. Without a model the humanoid bones are the objects below this one
// named as HumanBoneName names them.
//
// Stepping: with "_updateMode" "Fixed" (the default) the animator advances on each fixed step,
// before the physics step, so what follows the bones sees this step's pose; with "Manual" the
// owner calls ManualUpdate. A disabled component does not advance. Each update writes every
// bone's local position and rotation.
//
// Template fields: "_model" (asset path of a glTF rig), "_parameters" ([{"Name", "Type" ("Float",
// "Int", "Bool", "Trigger"), "Default"}]), "_states" ([{"Name", "Clip" (a clip of the model), "Speed",
// "SpeedParameter", "CycleOffset", "CycleOffsetParameter"}], the first is the default state),
// "_transitions" ([{"From" (a state, or "Any"), "To", "Conditions": [{"Parameter", "Mode" ("If",
// "IfNot", "Greater", "Less", "Equals", "NotEqual"), "Threshold"}], "HasExitTime", "ExitTime",
// "Duration", "CanTransitionToSelf"}]), "_updateMode". A clip, state or parameter named that does
// not exist is an error naming the template and the field; a model that cannot be read is logged
// as an error naming the file, and the component then only names its bones.
class AnimatorComponent : public Component {
 public:
  AnimatorComponent();
  ~AnimatorComponent() override;

  // The animator, or null without a model. Owned by this component.
  Animator* GetAnimator() const { return _animator.get(); }
  const RiggedModel* Model() const { return _model; }
  // The object of a humanoid bone, or null when the rig has none.
  Transform* GetBoneTransform(HumanBodyBones bone) const;
  // The bone object of that name, or null.
  Transform* FindBone(std::string_view name) const;
  // The bone objects in skeleton order (the humanoid bones found, without a model).
  const std::vector<Transform*>& BoneTransforms() const { return _bones; }

  // Parameter shortcuts; without an animator they do nothing (and read 0 / false).
  void SetFloat(std::string_view name, float value);
  void SetInteger(std::string_view name, int value);
  void SetBool(std::string_view name, bool value);
  void SetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;

  // Advances the animator by `deltaTime` and writes the pose onto the bones.
  void ManualUpdate(float deltaTime);
  bool IsManualUpdate() const { return _manualUpdate; }
  void SetManualUpdate(bool manual) { _manualUpdate = manual; }

  void Awake() override;
  void FixedUpdate() override;
  void BindFields(FieldReader& fields) override;

 private:
  struct ParameterInfo {
    std::string Name;
    std::string Type = "Float";
    float Default = 0.0f;
    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("Name", self.Name);
      visit("Type", self.Type);
      visit("Default", self.Default);
    }
  };
  struct StateInfo {
    std::string Name;
    std::string Clip;
    float Speed = 1.0f;
    std::string SpeedParameter;
    float CycleOffset = 0.0f;
    std::string CycleOffsetParameter;
    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("Name", self.Name);
      visit("Clip", self.Clip);
      visit("Speed", self.Speed);
      visit("SpeedParameter", self.SpeedParameter);
      visit("CycleOffset", self.CycleOffset);
      visit("CycleOffsetParameter", self.CycleOffsetParameter);
    }
  };
  struct ConditionInfo {
    std::string Parameter;
    std::string Mode = "If";
    float Threshold = 0.0f;
    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("Parameter", self.Parameter);
      visit("Mode", self.Mode);
      visit("Threshold", self.Threshold);
    }
  };
  struct TransitionInfo {
    std::string From = "Any";
    std::string To;
    std::vector<ConditionInfo> Conditions;
    bool HasExitTime = false;
    float ExitTime = 1.0f;
    float Duration = 0.25f;
    bool CanTransitionToSelf = false;
    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("From", self.From);
      visit("To", self.To);
      visit("Conditions", self.Conditions);
      visit("HasExitTime", self.HasExitTime);
      visit("ExitTime", self.ExitTime);
      visit("Duration", self.Duration);
      visit("CanTransitionToSelf", self.CanTransitionToSelf);
    }
  };

  void BuildAnimator();
  void FindOrMakeBones();
  void MapHumanoidByObjectNames();
  void ApplyPose();

  std::string _modelPath;
  std::vector<ParameterInfo> _parameterInfos;
  std::vector<StateInfo> _stateInfos;
  std::vector<TransitionInfo> _transitionInfos;
  bool _manualUpdate = false;

  const RiggedModel* _model = nullptr;  // observer; owned by the scene's RiggedModelCache
  std::unique_ptr<Animator> _animator;
  std::vector<Transform*> _bones;       // observers of objects below this one
  HumanoidMap _humanoid;                // indices into _bones
  std::vector<glm::quat> _rotations;    // scratch for writing the pose
};

}  // namespace engine
