#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/HumanoidMap.h"
#include "engine/animation/Skeleton.h"
#include "engine/animation/TwoBoneIK.h"
#include "engine/core/Event.h"

namespace engine {

class Animator;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

// How a condition compares its parameter: If / IfNot for bools and triggers, the others for
// floats and ints (Equals and NotEqual for ints only, as a float is never reliably equal).
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  std::string Parameter;
  AnimatorConditionMode Mode = AnimatorConditionMode::If;
  float Threshold = 0.0f;
};

// A move from one state (or from any state, `From` = kAnyState) to another. It fires when all its
// conditions hold and, with an exit time, once the source state's normalised time (cycles of its
// clip) passes `ExitTime` — every cycle for a looping clip. The fade to the new state lasts
// `Duration` seconds; 0 switches at once. Triggers named by its conditions are consumed when it
// fires.
struct AnimatorTransition {
  static constexpr int kAnyState = -1;
  int From = kAnyState;
  int To = 0;
  std::vector<AnimatorCondition> Conditions;
  bool HasExitTime = false;
  float ExitTime = 1.0f;
  float Duration = 0.25f;
  // For transitions from any state: whether it may restart the state it leads to.
  bool CanTransitionToSelf = false;
};

// What behaviours and callers can learn of a playing state.
struct AnimatorStateInfo {
  int State = -1;
  std::string_view Name;
  // Cycles of the clip played so far (1.5 = halfway through the second loop).
  float NormalizedTime = 0.0f;
  float Length = 0.0f;
};

// Code attached to a state, called by the animator as the state is entered, on every update it
// is playing (fading in or out included), and when it is left. Owned by the animator.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/) {}
  virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/) {}
  virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/) {}
};

struct AnimatorState {
  std::string Name;
  const AnimationClip* Clip = nullptr;  // observer; null holds the bind pose
  float Speed = 1.0f;
  // When set, the speed is multiplied by this float parameter.
  std::string SpeedParameter;
  // Where in its clip (0..1 of a cycle) the state starts; read from a float parameter when set.
  float CycleOffset = 0.0f;
  std::string CycleOffsetParameter;
  std::vector<std::unique_ptr<StateMachineBehaviour>> Behaviours;
};

enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };

// A state machine of clip states over one skeleton, producing a pose, its model matrices and the
// skinning matrices every update. Nothing happens on its own: the owner calls Update with the time
// to advance by (a frame's delta, or one baking step). Per update, in this order: parameters set
// since the last update are read; state times advance; a running cross-fade may complete; the
// transitions are checked (at most one fires); behaviours get their update calls; the clips are
// sampled and blended; the IK pass (OnAnimatorIK) runs; IK goals are applied on top of the
// animated pose; matrices are computed.
//
// The skeleton and the clips are observers and must outlive the animator. Behaviours may set
// parameters and call Play or CrossFade from their callbacks; that takes effect at once.
class Animator {
 public:
  explicit Animator(const Skeleton& skeleton);
  // The skeleton must outlive the animator; a temporary cannot.
  explicit Animator(const Skeleton&& skeleton) = delete;
  Animator(const Animator&) = delete;
  Animator& operator=(const Animator&) = delete;

  // ---- building the controller ----
  // The first state added is the default state. Returns the state's index.
  int AddState(std::string name, const AnimationClip* clip);
  AnimatorState& GetState(int index) { return _states[static_cast<size_t>(index)]; }
  int FindState(std::string_view name) const;
  int StateCount() const { return static_cast<int>(_states.size()); }
  void AddTransition(AnimatorTransition transition);
  void AddParameter(std::string name, AnimatorParameterType type, float defaultValue = 0.0f);
  template <typename T, typename... Args>
  T& AddBehaviour(int state, Args&&... args) {
    auto behaviour = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *behaviour;
    _states[static_cast<size_t>(state)].Behaviours.push_back(std::move(behaviour));
    return ref;
  }

  // ---- parameters: setting one that does not exist, or of another type, logs a warning once ----
  void SetFloat(std::string_view name, float value);
  void SetInteger(std::string_view name, int value);
  void SetBool(std::string_view name, bool value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  // Whether a trigger is set and not yet consumed.
  bool IsTriggerSet(std::string_view name) const;

  // ---- playing ----
  // Jumps to a state at a normalised time, ending any fade.
  void Play(std::string_view state, float normalizedTime = 0.0f);
  // Starts a fade of `duration` seconds from what plays now to `state`.
  void CrossFade(std::string_view state, float duration, float normalizedTime = 0.0f);
  // Advances by `deltaTime` seconds and recomputes the pose.
  void Update(float deltaTime);

  AnimatorStateInfo CurrentStateInfo() const;
  // The state being faded to, or State = -1 when no fade runs.
  AnimatorStateInfo NextStateInfo() const;
  bool IsInTransition() const { return _next.State >= 0; }
  // How far the running fade has gone, 0..1 (the weight of the next state); 0 with no fade.
  float TransitionWeight() const;

  // ---- humanoid and IK ----
  const HumanoidMap& Humanoid() const { return _humanoid; }
  void SetHumanoid(const HumanoidMap& map) { _humanoid = map; }
  // Goals are in the skeleton's model space.
  void SetIKPosition(AvatarIKGoal goal, const glm::vec3& position);
  void SetIKRotation(AvatarIKGoal goal, const glm::quat& rotation);
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  void SetIKHintPosition(AvatarIKGoal goal, const glm::vec3& position);
  void SetIKHintPositionWeight(AvatarIKGoal goal, float weight);
  const IKGoal& GetIKGoal(AvatarIKGoal goal) const { return _goals[static_cast<size_t>(goal)]; }
  // The model-space position of a humanoid bone in the last computed pose (zero when unmapped).
  glm::vec3 BonePosition(HumanBodyBones bone) const;

  // The IK pass: raised every time a pose is computed (Update, Play), after the clips are sampled
  // and the animated model matrices are known and before the IK goals are solved, so a handler can
  // read the animated pose (BonePosition) and set goals and weights for this very pose. Handlers
  // may call the IK setters and read the pose; they must not Play, CrossFade or Update.
  Event<Animator&> OnAnimatorIK;

  // ---- results of the last Update ----
  const Skeleton& GetSkeleton() const { return _skeleton; }
  const std::vector<BonePose>& LocalPose() const { return _local; }
  const std::vector<glm::mat4>& ModelMatrices() const { return _model; }
  const std::vector<glm::mat4>& SkinningMatrices() const { return _skinning; }

 private:
  struct Parameter {
    std::string Name;
    AnimatorParameterType Type = AnimatorParameterType::Float;
    float Value = 0.0f;  // ints and bools (0/1) too; a trigger is 1 while set
  };
  struct Playing {
    int State = -1;
    float Time = 0.0f;  // seconds into the clip, unwrapped
  };

  Parameter* FindParameter(std::string_view name, AnimatorParameterType type);
  const Parameter* FindParameter(std::string_view name) const;
  float ParameterOr(const std::string& name, float fallback) const;
  float StateLength(int state) const;
  float StateSpeed(int state) const;
  AnimatorStateInfo InfoOf(const Playing& playing) const;
  bool ConditionsHold(const AnimatorTransition& transition) const;
  bool ExitTimeReached(const AnimatorTransition& transition, float before, float after) const;
  void ConsumeTriggers(const AnimatorTransition& transition);
  void Begin(int state, float duration, float normalizedTime);
  void Enter(int state, float normalizedTime, Playing& into);
  void Exit(const Playing& playing);
  void ComputePose();
  void ApplyIK();
  void WarnOnce(std::string_view operation, std::string_view name) const;

  const Skeleton& _skeleton;
  std::vector<AnimatorState> _states;
  std::vector<AnimatorTransition> _transitions;
  std::vector<Parameter> _parameters;
  Playing _current;
  Playing _next;
  float _fadeDuration = 0.0f;
  float _fadeElapsed = 0.0f;
  HumanoidMap _humanoid;
  std::array<IKGoal, 4> _goals{};
  std::vector<BonePose> _local;
  std::vector<BonePose> _scratch;
  std::vector<glm::mat4> _model;
  std::vector<glm::mat4> _skinning;
  mutable std::vector<std::string> _warned;
};

}  // namespace engine
