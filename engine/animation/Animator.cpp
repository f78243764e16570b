/*
 * Plays one state, or two during a fade, and turns their clips into bone matrices. A requested
 * state change goes through Begin, which leaves dropped states with Exit and starts the new one
 * with Enter, filling _current for a switch or _next for a fade. Update moves the times, promotes
 * _next when the fade ends, tests transitions and then calls ComputePose, which rebuilds the pose
 * from the bind pose. Parameters are the shared state: the setters write them, and conditions,
 * speeds and cycle offsets read them. States must be added before they can be played by name.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Bones are listed from the root of the limb to its end. A bone the map lacks is not checked here;
// ApplyIK tests the finished chain with IsValid.
TwoBoneChain ChainFor(const HumanoidMap& map, AvatarIKGoal goal) {
  using H = HumanBodyBones;
  switch (goal) {
    case AvatarIKGoal::LeftHand:
      return {map.Get(H::LeftUpperArm), map.Get(H::LeftLowerArm), map.Get(H::LeftHand)};
    case AvatarIKGoal::RightHand:
      return {map.Get(H::RightUpperArm), map.Get(H::RightLowerArm), map.Get(H::RightHand)};
    case AvatarIKGoal::LeftFoot:
      return {map.Get(H::LeftUpperLeg), map.Get(H::LeftLowerLeg), map.Get(H::LeftFoot)};
    case AvatarIKGoal::RightFoot:
      return {map.Get(H::RightUpperLeg), map.Get(H::RightLowerLeg), map.Get(H::RightFoot)};
  }
  return {};
}

}  // namespace

// _scratch copies _local, so _local has to stay declared before it. The body fills the matrices
// from the bind pose, so they can be read before the first Update.
Animator::Animator(const Skeleton& skeleton)
    : _skeleton(skeleton),
      _humanoid(HumanoidMap::FromNames(skeleton)),
      _local(skeleton.BindPose()),
      _scratch(_local),
      _model(static_cast<size_t>(skeleton.BoneCount())),
      _skinning(static_cast<size_t>(skeleton.BoneCount())) {
  _skeleton.ComputeModelMatrices(_local, _model);
  _skeleton.ComputeSkinningMatrices(_model, _skinning);
}

int Animator::AddState(std::string name, const AnimationClip* clip) {
  AnimatorState state;
  state.Name = std::move(name);
  state.Clip = clip;
  _states.push_back(std::move(state));
  return static_cast<int>(_states.size()) - 1;
}

int Animator::FindState(std::string_view name) const {
  for (size_t i = 0; i < _states.size(); ++i) {
    if (_states[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

void Animator::AddTransition(AnimatorTransition transition) { _transitions.push_back(std::move(transition)); }

void Animator::AddParameter(std::string name, AnimatorParameterType type, float defaultValue) {
  _parameters.push_back({std::move(name), type, type == AnimatorParameterType::Trigger ? 0.0f : defaultValue});
}

void Animator::WarnOnce(std::string_view operation, std::string_view name) const {
  // Only the name is remembered, so a name warned about in SetFloat stays quiet in later calls of
  // any operation.
  if (std::find(_warned.begin(), _warned.end(), name) != _warned.end()) return;
  _warned.emplace_back(name);
  Log::Warning("[Animator." + std::string(operation) + "] no parameter '" + std::string(name) + "' of that type");
}

Animator::Parameter* Animator::FindParameter(std::string_view name, AnimatorParameterType type) {
  for (Parameter& p : _parameters) {
    if (p.Name == name && p.Type == type) return &p;
  }
  return nullptr;
}

const Animator::Parameter* Animator::FindParameter(std::string_view name) const {
  for (const Parameter& p : _parameters) {
    if (p.Name == name) return &p;
  }
  return nullptr;
}

void Animator::SetFloat(std::string_view name, float value) {
  if (Parameter* p = FindParameter(name, AnimatorParameterType::Float)) {
    p->Value = value;
  } else {
    WarnOnce("SetFloat", name);
  }
}

void Animator::SetInteger(std::string_view name, int value) {
  if (Parameter* p = FindParameter(name, AnimatorParameterType::Int)) {
    p->Value = static_cast<float>(value);
  } else {
    WarnOnce("SetInteger", name);
  }
}

void Animator::SetBool(std::string_view name, bool value) {
  if (Parameter* p = FindParameter(name, AnimatorParameterType::Bool)) {
    p->Value = value ? 1.0f : 0.0f;
  } else {
    WarnOnce("SetBool", name);
  }
}

void Animator::SetTrigger(std::string_view name) {
  if (Parameter* p = FindParameter(name, AnimatorParameterType::Trigger)) {
    p->Value = 1.0f;
  } else {
    WarnOnce("SetTrigger", name);
  }
}

void Animator::ResetTrigger(std::string_view name) {
  if (Parameter* p = FindParameter(name, AnimatorParameterType::Trigger)) {
    p->Value = 0.0f;
  } else {
    WarnOnce("ResetTrigger", name);
  }
}

float Animator::GetFloat(std::string_view name) const {
  const Parameter* p = FindParameter(name);
  return p ? p->Value : 0.0f;
}
int Animator::GetInteger(std::string_view name) const {
  const Parameter* p = FindParameter(name);
  return p ? static_cast<int>(std::lround(p->Value)) : 0;
}
bool Animator::GetBool(std::string_view name) const {
  const Parameter* p = FindParameter(name);
  return p && p->Value != 0.0f;
}
bool Animator::IsTriggerSet(std::string_view name) const {
  const Parameter* p = FindParameter(name);
  return p && p->Type == AnimatorParameterType::Trigger && p->Value != 0.0f;
}

float Animator::ParameterOr(const std::string& name, float fallback) const {
  if (name.empty()) return fallback;
  const Parameter* p = FindParameter(name);
  if (p == nullptr) {
    WarnOnce("Update", name);
    return fallback;
  }
  return p->Value;
}

// A state without a clip counts one second as a cycle, so exit times still mean something.
float Animator::StateLength(int state) const {
  const AnimationClip* clip = _states[static_cast<size_t>(state)].Clip;
  return clip != nullptr && clip->Duration > 0.0f ? clip->Duration : 1.0f;
}

float Animator::StateSpeed(int state) const {
  const AnimatorState& s = _states[static_cast<size_t>(state)];
  return s.Speed * ParameterOr(s.SpeedParameter, 1.0f);
}

AnimatorStateInfo Animator::InfoOf(const Playing& playing) const {
  AnimatorStateInfo info;
  info.State = playing.State;
  if (playing.State < 0) return info;
  info.Name = _states[static_cast<size_t>(playing.State)].Name;
  info.Length = StateLength(playing.State);
  // Length is never zero here, thanks to StateLength. Time is not wrapped, so 3 s into a 2 s clip
  // gives 1.5.
  info.NormalizedTime = playing.Time / info.Length;
  return info;
}

AnimatorStateInfo Animator::CurrentStateInfo() const { return InfoOf(_current); }
AnimatorStateInfo Animator::NextStateInfo() const { return InfoOf(_next); }

float Animator::TransitionWeight() const {
  if (_next.State < 0 || _fadeDuration <= 0.0f) return 0.0f;
  return std::clamp(_fadeElapsed / _fadeDuration, 0.0f, 1.0f);
}

// An empty condition list holds, so such a transition depends on its exit time alone, or is ready
// at every check without one. An unknown parameter blocks the transition.
bool Animator::ConditionsHold(const AnimatorTransition& transition) const {
  for (const AnimatorCondition& c : transition.Conditions) {
    const Parameter* p = FindParameter(c.Parameter);
    if (p == nullptr) {
      WarnOnce("Update", c.Parameter);
      return false;
    }
    const float v = p->Value;
    bool holds = false;
    switch (c.Mode) {
      case AnimatorConditionMode::If: holds = v != 0.0f; break;
      case AnimatorConditionMode::IfNot: holds = v == 0.0f; break;
      case AnimatorConditionMode::Greater: holds = v > c.Threshold; break;
      case AnimatorConditionMode::Less: holds = v < c.Threshold; break;
      case AnimatorConditionMode::Equals: holds = std::lround(v) == std::lround(c.Threshold); break;
      case AnimatorConditionMode::NotEqual: holds = std::lround(v) != std::lround(c.Threshold); break;
    }
    if (!holds) return false;
  }
  return true;
}

// A looping state passes an exit time below one once per cycle; otherwise the exit time is
// reached once and stays reached.
bool Animator::ExitTimeReached(const AnimatorTransition& transition, float before, float after) const {
  const AnimationClip* clip = _states[static_cast<size_t>(_current.State)].Clip;
  const bool looping = clip != nullptr && clip->Wrap == AnimationWrapMode::Loop;
  const float e = transition.ExitTime;
  // Subtracting e moves each passing onto a whole number. With e = 0.75, going from 1.7 to 1.8
  // gives floor(0.95) = 0 and floor(1.05) = 1, so it fires; going on to 1.9 gives 1 and 1, so it
  // does not.
  if (looping && e < 1.0f) return std::floor(before - e) < std::floor(after - e);
  return after >= e;
}

void Animator::ConsumeTriggers(const AnimatorTransition& transition) {
  for (const AnimatorCondition& c : transition.Conditions) {
    if (Parameter* p = FindParameter(c.Parameter, AnimatorParameterType::Trigger)) p->Value = 0.0f;
  }
}

void Animator::Enter(int state, float normalizedTime, Playing& into) {
  into.State = state;
  // A start at 0.25 in a 2 s clip becomes 0.5 s. The slot is filled before the callbacks, so they
  // see the state as playing.
  into.Time = normalizedTime * StateLength(state);
  const AnimatorStateInfo info = InfoOf(into);
  for (auto& behaviour : _states[static_cast<size_t>(state)].Behaviours) behaviour->OnStateEnter(*this, info);
}

void Animator::Exit(const Playing& playing) {
  if (playing.State < 0) return;
  const AnimatorStateInfo info = InfoOf(playing);
  for (auto& behaviour : _states[static_cast<size_t>(playing.State)].Behaviours) behaviour->OnStateExit(*this, info);
}

void Animator::Begin(int state, float duration, float normalizedTime) {
  // A fade that is interrupted drops the state it was fading to; the new fade starts from the
  // state that was playing fully.
  const Playing dropped = _next;
  // The slot is emptied before OnStateExit runs, so a behaviour asking the animator finds no fade
  // in progress.
  _next = {};
  Exit(dropped);
  if (duration <= 0.0f || _current.State < 0) {
    const Playing left = _current;
    _current = {};
    Exit(left);
    Enter(state, normalizedTime, _current);
    return;
  }
  // The clock is reset before Enter, so TransitionWeight reads 0 in OnStateEnter and not a value
  // left by the last fade.
  _fadeDuration = duration;
  _fadeElapsed = 0.0f;
  Enter(state, normalizedTime, _next);
}

void Animator::Play(std::string_view state, float normalizedTime) {
  const int index = FindState(state);
  if (index < 0) {
    Log::Warning("[Animator.Play] no state '" + std::string(state) + "'");
    return;
  }
  Begin(index, 0.0f, normalizedTime);
  // The pose is brought up to date here; CrossFade leaves it as it was until the next Update.
  ComputePose();
}

void Animator::CrossFade(std::string_view state, float duration, float normalizedTime) {
  const int index = FindState(state);
  if (index < 0) {
    Log::Warning("[Animator.CrossFade] no state '" + std::string(state) + "'");
    return;
  }
  Begin(index, duration, normalizedTime);
}

void Animator::Update(float deltaTime) {
  if (_states.empty()) {
    ComputePose();
    return;
  }
  // The default state is entered on the first Update and not in AddState, so behaviours attached
  // in between get OnStateEnter. An earlier Play or CrossFade takes its place.
  if (_current.State < 0) {
    const AnimatorState& first = _states.front();
    Enter(0, ParameterOr(first.CycleOffsetParameter, first.CycleOffset), _current);
  }

  // Advance both states of a fade, then let a finished fade hand over.
  float before = InfoOf(_current).NormalizedTime;
  // The time in before is read ahead of this step, so before and after span exactly this update's
  // movement for ExitTimeReached.
  _current.Time += deltaTime * StateSpeed(_current.State);
  if (_next.State >= 0) {
    const float nextBefore = InfoOf(_next).NormalizedTime;
    _next.Time += deltaTime * StateSpeed(_next.State);
    _fadeElapsed += deltaTime;
    if (_fadeElapsed >= _fadeDuration) {
      const Playing left = _current;
      _current = _next;
      _next = {};
      // The incoming state is now the current one, so its own earlier time must be the start of
      // the exit-time span; the left state's cycles would give false passings.
      before = nextBefore;
      Exit(left);
    }
  }
  const float after = InfoOf(_current).NormalizedTime;

  // Transitions are checked only outside a fade; those from any state come first.
  if (_next.State < 0) {
    // Pass 0 looks at transitions from any state and pass 1 at those of the current state. Within
    // a pass the first match in the order of adding wins.
    for (int pass = 0; pass < 2; ++pass) {
      bool fired = false;
      for (const AnimatorTransition& t : _transitions) {
        const bool fromAny = t.From == AnimatorTransition::kAnyState;
        if (fromAny != (pass == 0)) continue;
        if (!fromAny && t.From != _current.State) continue;
        if (t.To < 0 || t.To >= StateCount()) continue;
        if (fromAny && t.To == _current.State && !t.CanTransitionToSelf) continue;
        if (t.HasExitTime && !ExitTimeReached(t, before, after)) continue;
        // Conditions come last and triggers are cleared only on firing, so a trigger set during a
        // fade or before the exit time stays set until a transition can use it.
        if (!ConditionsHold(t)) continue;
        // Clearing comes before Begin, so a trigger that OnStateEnter or OnStateExit sets again
        // survives for a later update.
        ConsumeTriggers(t);
        const AnimatorState& to = _states[static_cast<size_t>(t.To)];
        Begin(t.To, t.Duration, ParameterOr(to.CycleOffsetParameter, to.CycleOffset));
        fired = true;
        break;
      }
      if (fired) break;
    }
  }

  for (const Playing* playing : {&_current, &_next}) {
    if (playing->State < 0) continue;
    const AnimatorStateInfo info = InfoOf(*playing);
    for (auto& behaviour : _states[static_cast<size_t>(playing->State)].Behaviours) {
      behaviour->OnStateUpdate(*this, info);
    }
  }
  ComputePose();
}

void Animator::ComputePose() {
  const std::vector<Bone>& bones = _skeleton.Bones();
  // Clips leave unkeyed properties alone, so without this reset those would keep values from the
  // last pose.
  for (size_t i = 0; i < bones.size(); ++i) _local[i] = bones[i].Bind;
  if (_current.State >= 0) {
    if (const AnimationClip* clip = _states[static_cast<size_t>(_current.State)].Clip) clip->Sample(_current.Time, _local);
  }
  if (_next.State >= 0) {
    for (size_t i = 0; i < bones.size(); ++i) _scratch[i] = bones[i].Bind;
    if (const AnimationClip* clip = _states[static_cast<size_t>(_next.State)].Clip) clip->Sample(_next.Time, _scratch);
    // After 0.1 s of a 0.25 s fade, w is 0.4.
    const float w = TransitionWeight();
    for (size_t i = 0; i < bones.size(); ++i) _local[i] = BlendPose(_local[i], _scratch[i], w);
  }
  // Handlers of OnAnimatorIK read _model through BonePosition, so it must hold the animated pose
  // first. Skinning is computed last, so that it follows the matrices handed to the IK solver.
  _skeleton.ComputeModelMatrices(_local, _model);
  OnAnimatorIK.Invoke(*this);
  ApplyIK();
  _skeleton.ComputeSkinningMatrices(_model, _skinning);
}

void Animator::ApplyIK() {
  // The values of AvatarIKGoal also index _goals, so a fifth goal needs this bound, the array and
  // ChainFor extended.
  for (int g = 0; g < 4; ++g) {
    const IKGoal& goal = _goals[static_cast<size_t>(g)];
    if (goal.PositionWeight <= 0.0f && goal.RotationWeight <= 0.0f) continue;
    const TwoBoneChain chain = ChainFor(_humanoid, static_cast<AvatarIKGoal>(g));
    if (!chain.IsValid()) continue;
    SolveTwoBoneIK(_skeleton, chain, goal, _local, _model);
  }
}

void Animator::SetIKPosition(AvatarIKGoal goal, const glm::vec3& position) {
  // Goals and weights persist from pose to pose until they are set again.
  _goals[static_cast<size_t>(goal)].Position = position;
}
void Animator::SetIKRotation(AvatarIKGoal goal, const glm::quat& rotation) {
  _goals[static_cast<size_t>(goal)].Rotation = rotation;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
  _goals[static_cast<size_t>(goal)].PositionWeight = std::clamp(weight, 0.0f, 1.0f);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
  _goals[static_cast<size_t>(goal)].RotationWeight = std::clamp(weight, 0.0f, 1.0f);
}
void Animator::SetIKHintPosition(AvatarIKGoal goal, const glm::vec3& position) {
  _goals[static_cast<size_t>(goal)].Hint = position;
}
void Animator::SetIKHintPositionWeight(AvatarIKGoal goal, float weight) {
  _goals[static_cast<size_t>(goal)].HintWeight = std::clamp(weight, 0.0f, 1.0f);
}

glm::vec3 Animator::BonePosition(HumanBodyBones bone) const {
  const int index = _humanoid.Get(bone);
  if (index < 0) return glm::vec3(0.0f);
  // Column 3 of the matrix holds the translation. Inside OnAnimatorIK this is still the position
  // before the goals are applied.
  return glm::vec3(_model[static_cast<size_t>(index)][3]);
}

}  // namespace engine
