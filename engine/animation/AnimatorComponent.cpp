/*
 * Turns an animator's template fields into a playing rig. BindFields reads and cross-checks the
 * fields and fetches the model from a cache shared through the scene; Awake then resolves bone
 * objects and builds the animator from the stored infos, or only maps humanoid names when there is
 * no model. After that each step runs ManualUpdate, which advances the animator and copies its
 * pose onto the bone objects. The list of bones and the humanoid map belong together, as the map
 * holds indices into that list.
 */
#include "engine/animation/AnimatorComponent.h"

#include <functional>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {

// ---------------------------------------------------------------- model cache

RiggedModelCache& RiggedModelCache::Of(Scene& scene) {
  // The first caller in a scene creates the cache, so animators can ask for it in whatever order
  // they are bound.
  if (auto* cache = scene.GetSystem<RiggedModelCache>()) return *cache;
  return scene.AddSystem<RiggedModelCache>();
}

// The key is the path as given, before Resolve, so two spellings of one file are two entries. The
// returned pointer stays valid as the map grows, because the entry owns the model through a
// unique_ptr.
const RiggedModel* RiggedModelCache::Get(const AssetStore& assets, const std::string& path, std::string* error) {
  auto it = _models.find(path);
  if (it == _models.end()) {
    RiggedModelLoad load = LoadRiggedModel(assets.Resolve(path));
    // A failed load is stored too, with a null model and its message: later requests for that path
    // report the same error without reading the file again.
    it = _models.emplace(path, Entry{std::move(load.Model), std::move(load.Error)}).first;
  }
  // `error` is written only on failure; on success the caller's string keeps what it had.
  if (!it->second.Model && error) *error = it->second.Error;
  return it->second.Model.get();
}

// ---------------------------------------------------------------- component

namespace {

// Depth first: a child is tested, then all that is below it, before its next sibling. With A
// (holding a "Hand") followed by a sibling "Hand", the one inside A wins. `root` itself is never a
// match.
Transform* FindBelow(Transform& root, std::string_view name) {
  for (Transform* child : root.Children()) {
    if (child->Object().Name() == name) return child;
    if (Transform* found = FindBelow(*child, name)) return found;
  }
  return nullptr;
}

// The match is exact, case included. An unknown type still returns Float, so `ok` is the only sign
// that the text was wrong.
AnimatorParameterType ParameterType(std::string_view type, bool& ok) {
  ok = true;
  if (type == "Float") return AnimatorParameterType::Float;
  if (type == "Int") return AnimatorParameterType::Int;
  if (type == "Bool") return AnimatorParameterType::Bool;
  if (type == "Trigger") return AnimatorParameterType::Trigger;
  ok = false;
  return AnimatorParameterType::Float;
}

// Same contract as ParameterType: an unknown mode returns If and clears `ok`.
AnimatorConditionMode ConditionMode(std::string_view mode, bool& ok) {
  ok = true;
  if (mode == "If") return AnimatorConditionMode::If;
  if (mode == "IfNot") return AnimatorConditionMode::IfNot;
  if (mode == "Greater") return AnimatorConditionMode::Greater;
  if (mode == "Less") return AnimatorConditionMode::Less;
  if (mode == "Equals") return AnimatorConditionMode::Equals;
  if (mode == "NotEqual") return AnimatorConditionMode::NotEqual;
  ok = false;
  return AnimatorConditionMode::If;
}

}  // namespace

AnimatorComponent::AnimatorComponent() = default;
AnimatorComponent::~AnimatorComponent() = default;

Transform* AnimatorComponent::GetBoneTransform(HumanBodyBones bone) const {
  const int index = _humanoid.Get(bone);
  // An unmapped part gives index -1 and ends as null here. The upper bound covers a map and bone
  // list that do not match in size.
  return index >= 0 && index < static_cast<int>(_bones.size()) ? _bones[static_cast<size_t>(index)] : nullptr;
}

Transform* AnimatorComponent::FindBone(std::string_view name) const {
  for (Transform* bone : _bones) {
    if (bone && bone->Object().Name() == name) return bone;
  }
  return nullptr;
}

void AnimatorComponent::SetFloat(std::string_view name, float value) {
  // The animator is made in Awake, so values set before that are dropped, not kept for later.
  if (_animator) _animator->SetFloat(name, value);
}
void AnimatorComponent::SetInteger(std::string_view name, int value) {
  if (_animator) _animator->SetInteger(name, value);
}
void AnimatorComponent::SetBool(std::string_view name, bool value) {
  if (_animator) _animator->SetBool(name, value);
}
void AnimatorComponent::SetTrigger(std::string_view name) {
  if (_animator) _animator->SetTrigger(name);
}
float AnimatorComponent::GetFloat(std::string_view name) const { return _animator ? _animator->GetFloat(name) : 0.0f; }

void AnimatorComponent::BindFields(FieldReader& fields) {
  fields.Field("_model", _modelPath);
  fields.Field("_parameters", _parameterInfos);
  fields.Field("_states", _stateInfos);
  fields.Field("_transitions", _transitionInfos);
  // Starts from the current mode, so that if the field leaves the string untouched, the bool
  // computed from it below stays as it was.
  std::string mode = _manualUpdate ? "Manual" : "Fixed";
  fields.Field("_updateMode", mode);
  if (mode != "Fixed" && mode != "Manual") fields.Fail("_updateMode", "must be \"Fixed\" or \"Manual\"");
  _manualUpdate = mode == "Manual";

  // Names are checked against each other now, so a typo fails the template that has it.
  auto hasParameter = [this](const std::string& name) {
    for (const ParameterInfo& p : _parameterInfos)
      if (p.Name == name) return true;
    return false;
  };
  auto hasState = [this](const std::string& name) {
    for (const StateInfo& s : _stateInfos)
      if (s.Name == name) return true;
    return false;
  };
  for (const ParameterInfo& p : _parameterInfos) {
    bool ok = false;
    ParameterType(p.Type, ok);
    if (!ok) fields.Fail("_parameters", "parameter '" + p.Name + "' has type '" + p.Type + "'; types are Float, Int, Bool, Trigger");
  }
  for (const StateInfo& s : _stateInfos) {
    if (!s.SpeedParameter.empty() && !hasParameter(s.SpeedParameter))
      fields.Fail("_states", "state '" + s.Name + "' names speed parameter '" + s.SpeedParameter + "', which is not declared");
    if (!s.CycleOffsetParameter.empty() && !hasParameter(s.CycleOffsetParameter))
      fields.Fail("_states", "state '" + s.Name + "' names cycle offset parameter '" + s.CycleOffsetParameter + "', which is not declared");
  }
  for (const TransitionInfo& t : _transitionInfos) {
    // "Any" is accepted only as a source; a target has to be a declared state.
    if (t.From != "Any" && !hasState(t.From)) fields.Fail("_transitions", "transition from unknown state '" + t.From + "'");
    if (!hasState(t.To)) fields.Fail("_transitions", "transition to unknown state '" + t.To + "'");
    for (const ConditionInfo& c : t.Conditions) {
      bool ok = false;
      ConditionMode(c.Mode, ok);
      if (!ok) fields.Fail("_transitions", "condition on '" + c.Parameter + "' has mode '" + c.Mode + "'");
      if (!hasParameter(c.Parameter)) fields.Fail("_transitions", "condition names parameter '" + c.Parameter + "', which is not declared");
    }
  }
  // Without a model there are no clips to check against, and Awake takes the name-mapping path.
  if (_modelPath.empty()) return;
  std::string error;
  _model = RiggedModelCache::Of(GetScene()).Get(fields.Assets(), _modelPath, &error);
  if (!_model) {
    // An unreadable model is logged, not reported through Fail as the field errors are. `_model`
    // stays null, so no animator is built and GetAnimator returns null.
    Log::Error("[AnimatorComponent.BindFields] " + fields.Context() + ": " + error + "; the rig stands in its bind pose");
    return;
  }
  for (const StateInfo& s : _stateInfos) {
    if (!s.Clip.empty() && !_model->FindClip(s.Clip))
      fields.Fail("_states", "state '" + s.Name + "' plays clip '" + s.Clip + "', which " + _modelPath + " does not have");
  }
}

void AnimatorComponent::Awake() {
  if (_model) {
    // Bones come first: BuildAnimator hands the animator the humanoid map that this call fills.
    FindOrMakeBones();
    BuildAnimator();
  } else {
    MapHumanoidByObjectNames();
  }
}

void AnimatorComponent::FindOrMakeBones() {
  const Skeleton& skeleton = _model->Rig;
  _bones.assign(static_cast<size_t>(skeleton.BoneCount()), nullptr);
  for (int i = 0; i < skeleton.BoneCount(); ++i) {
    const Bone& bone = skeleton.GetBone(i);
    Transform* found = FindBelow(GetTransform(), bone.Name);
    if (!found) {
      // A parent's index is always lower than its child's, so its object is already in the list.
      // For example, bone 3 with parent 1 reads the entry set two rounds earlier.
      Transform* parent = bone.Parent >= 0 ? _bones[static_cast<size_t>(bone.Parent)] : &GetTransform();
      SceneObject& made = GetScene().CreateObject(bone.Name, parent);
      found = &made.GetTransform();
      // Only objects made here get the bind pose; one that was found keeps its own placement until
      // the first pose is applied.
      found->SetLocalPosition(bone.Bind.Translation);
      found->SetLocalRotation(bone.Bind.Rotation);
      found->SetLocalScale(bone.Bind.Scale);
    }
    _bones[static_cast<size_t>(i)] = found;
  }
  // Indices from the skeleton can be used on the bone list directly, since the loop above filled
  // it in skeleton order.
  _humanoid = HumanoidMap::FromNames(skeleton);
}

void AnimatorComponent::MapHumanoidByObjectNames() {
  _bones.clear();
  _humanoid = HumanoidMap();
  for (int b = 0; b < kHumanBoneCount; ++b) {
    const auto bone = static_cast<HumanBodyBones>(b);
    if (Transform* found = FindBelow(GetTransform(), HumanBoneName(bone))) {
      // The index is the place in the packed list, not the bone's number: if only Hips and Head
      // are found, Head (number 10) is stored as 1. It is taken before the push, while the size is
      // still the new entry's index.
      _humanoid.Set(bone, static_cast<int>(_bones.size()));
      _bones.push_back(found);
    }
  }
}

void AnimatorComponent::BuildAnimator() {
  _animator = std::make_unique<Animator>(_model->Rig);
  _animator->SetHumanoid(_humanoid);
  for (const ParameterInfo& p : _parameterInfos) {
    bool ok = false;
    // `ok` is not looked at here, because BindFields has already reported unknown types.
    _animator->AddParameter(p.Name, ParameterType(p.Type, ok), p.Default);
  }
  for (const StateInfo& s : _stateInfos) {
    // States are added before the transitions, which look them up by name. A state without a clip
    // is added with a null one.
    const int index = _animator->AddState(s.Name, s.Clip.empty() ? nullptr : _model->FindClip(s.Clip));
    AnimatorState& state = _animator->GetState(index);
    state.Speed = s.Speed;
    state.SpeedParameter = s.SpeedParameter;
    state.CycleOffset = s.CycleOffset;
    state.CycleOffsetParameter = s.CycleOffsetParameter;
  }
  for (const TransitionInfo& t : _transitionInfos) {
    AnimatorTransition transition;
    // "Any" is no state's index, so it maps to the marker value instead of going through
    // FindState.
    transition.From = t.From == "Any" ? AnimatorTransition::kAnyState : _animator->FindState(t.From);
    transition.To = _animator->FindState(t.To);
    for (const ConditionInfo& c : t.Conditions) {
      bool ok = false;
      transition.Conditions.push_back({c.Parameter, ConditionMode(c.Mode, ok), c.Threshold});
    }
    transition.HasExitTime = t.HasExitTime;
    transition.ExitTime = t.ExitTime;
    transition.Duration = t.Duration;
    transition.CanTransitionToSelf = t.CanTransitionToSelf;
    _animator->AddTransition(std::move(transition));
  }
}

void AnimatorComponent::FixedUpdate() {
  if (_manualUpdate) return;
  // The fixed step goes through the same path as a manual one. ManualUpdate does not check the
  // mode, so calling it in Fixed mode advances the animator on top of these steps.
  ManualUpdate(GetRuntime().Time.FixedDeltaTime());
}

void AnimatorComponent::ManualUpdate(float deltaTime) {
  if (!_animator) return;
  _animator->Update(deltaTime);
  ApplyPose();
}

void AnimatorComponent::ApplyPose() {
  const std::vector<BonePose>& pose = _animator->LocalPose();
  _rotations.resize(pose.size());
  // Pose entry i belongs to bone i, both in skeleton order. The pose's scale is not written, so
  // bone objects keep the scale they have.
  for (size_t i = 0; i < pose.size() && i < _bones.size(); ++i) {
    _rotations[i] = pose[i].Rotation;
    // Positions first: set one by one they stamp only the bone objects, which carry nothing else.
    if (_bones[i]) _bones[i]->SetLocalPosition(pose[i].Translation);
  }
  // Rotations go in one call for the whole rig, after the positions are in place.
  Transform::SetLocalRotations(GetTransform(), _bones, _rotations);
}

}  // namespace engine
