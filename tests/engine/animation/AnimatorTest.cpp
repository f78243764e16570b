/*
 * Runs engine::Animator over small hand-built state machines and checks the state, pose, fade
 * weight, callbacks and log entries that come out. Many tests use Rig, whose two clips pin the
 * hips at 0 m and 1 m, so the hips' height reads directly as the share of the second clip in the
 * pose. States, parameters and transitions are set up first; each Update then advances time, and
 * the results are read after it. The speed and IK tests use the turning clip of the shared arm rig
 * instead, as they need a pose that changes with time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "tests/engine/animation/TestRig.h"

namespace {

using engine::Animator;
using engine::AnimatorConditionMode;
using engine::AnimatorParameterType;
using engine::AnimatorTransition;
using ::testing::ElementsAre;

// Two clips that hold the hips at a fixed height, so the pose tells which plays and how much.
engine::AnimationClip HoldHeight(const std::string& name, float height, float duration = 1.0f) {
  engine::AnimationClip clip;
  clip.Name = name;
  clip.Duration = duration;
  engine::BoneChannel channel;
  channel.Bone = 0;
  // Equal values on both keys keep the height constant, and the last key sits at the clip's end so
  // the whole cycle is covered.
  channel.Translation.Times = {0.0f, duration};
  channel.Translation.Values = {glm::vec3(0, height, 0), glm::vec3(0, height, 0)};
  clip.Channels.push_back(channel);
  return clip;
}

// Member order matters: members are initialised top to bottom, so the skeleton and both clips must
// stand above the animator that is built from them. Idle is added first, which makes it the state
// the tests start in.
struct Rig {
  engine::Skeleton skeleton = animation_test::MakeArm();
  engine::AnimationClip low = HoldHeight("low", 0.0f);
  engine::AnimationClip high = HoldHeight("high", 1.0f);
  Animator animator{skeleton};
  int idle = animator.AddState("idle", &low);
  int jump = animator.AddState("jump", &high);

  // Column 3 of a model matrix is its translation, so this is the y of bone 0, the hips. A fade
  // from idle to jump at weight 0.25 gives 0.25.
  float HipsHeight() const { return animator.ModelMatrices()[0][3].y; }
};

// Builds a transition out of state 0, which is idle in Rig. A caller that needs another source
// overwrites From afterwards. With the default duration of 0 the switch is complete within the
// Update that fires it.
AnimatorTransition To(int to, std::vector<engine::AnimatorCondition> conditions, float duration = 0.0f) {
  AnimatorTransition t;
  t.From = 0;
  t.To = to;
  t.Conditions = std::move(conditions);
  t.Duration = duration;
  return t;
}

TEST(Animator, TransitionsFireOnEachParameterKind) {
  struct Case {
    const char* name;
    AnimatorParameterType type;
    AnimatorConditionMode mode;
    float threshold;
    void (*set)(Animator&);
  };
  // Each threshold is one that the unset parameter fails: 0 is not above 0.5, not below -1, not
  // equal to 3, and not different from 0. So the transition can fire only after the setter has
  // run.
  const Case cases[] = {
      {"float greater", AnimatorParameterType::Float, AnimatorConditionMode::Greater, 0.5f,
       [](Animator& a) { a.SetFloat("p", 0.75f); }},
      {"float less", AnimatorParameterType::Float, AnimatorConditionMode::Less, -1.0f,
       [](Animator& a) { a.SetFloat("p", -2.0f); }},
      {"int equals", AnimatorParameterType::Int, AnimatorConditionMode::Equals, 3.0f,
       [](Animator& a) { a.SetInteger("p", 3); }},
      {"int not equal", AnimatorParameterType::Int, AnimatorConditionMode::NotEqual, 0.0f,
       [](Animator& a) { a.SetInteger("p", 2); }},
      {"bool if", AnimatorParameterType::Bool, AnimatorConditionMode::If, 0.0f, [](Animator& a) { a.SetBool("p", true); }},
      {"trigger", AnimatorParameterType::Trigger, AnimatorConditionMode::If, 0.0f, [](Animator& a) { a.SetTrigger("p"); }},
  };
  for (const Case& c : cases) {
    // A fresh rig for each case, since the parameter "p" changes type and the state has moved on
    // to jump by the end.
    Rig rig;
    rig.animator.AddParameter("p", c.type);
    rig.animator.AddTransition(To(rig.jump, {{"p", c.mode, c.threshold}}));
    rig.animator.Update(0.1f);
    rig.animator.Update(0.1f);
    EXPECT_EQ(rig.animator.CurrentStateInfo().State, rig.idle) << c.name << " fired before its parameter was set";
    c.set(rig.animator);
    rig.animator.Update(0.1f);
    EXPECT_EQ(rig.animator.CurrentStateInfo().State, rig.jump) << c.name;
    EXPECT_NEAR(rig.HipsHeight(), 1.0f, 1e-6f) << c.name;
  }
}

TEST(Animator, ATriggerIsConsumedOnceAndABoolIsNot) {
  Rig rig;
  rig.animator.AddParameter("go", AnimatorParameterType::Trigger);
  rig.animator.AddParameter("stay", AnimatorParameterType::Bool);
  // idle -> jump on the trigger, jump -> idle at once: a trigger that stayed set would bounce
  // back to jump on the next update.
  rig.animator.AddTransition(To(rig.jump, {{"go", AnimatorConditionMode::If, 0}}));
  // The bool is not set anywhere in this test, so IfNot holds on the first update spent in jump
  // and sends the animator back.
  AnimatorTransition back = To(rig.idle, {{"stay", AnimatorConditionMode::IfNot, 0}});
  back.From = rig.jump;
  rig.animator.AddTransition(back);

  rig.animator.SetTrigger("go");
  EXPECT_TRUE(rig.animator.IsTriggerSet("go"));
  std::vector<std::string> states;
  for (int i = 0; i < 4; ++i) {
    rig.animator.Update(0.1f);
    states.emplace_back(rig.animator.CurrentStateInfo().Name);
  }
  EXPECT_THAT(states, ElementsAre("jump", "idle", "idle", "idle"));
  EXPECT_FALSE(rig.animator.IsTriggerSet("go"));
}

TEST(Animator, ExitTimeWaitsForTheNormalisedTimeOncePerLoop) {
  Rig rig;
  // With no conditions, exit time is the only gate. The clip lasts 1 s, so seconds and normalised
  // time are the same number here.
  AnimatorTransition t = To(rig.jump, {});
  t.HasExitTime = true;
  t.ExitTime = 0.75f;
  rig.animator.AddTransition(t);
  rig.animator.Update(0.5f);
  EXPECT_EQ(rig.animator.CurrentStateInfo().State, rig.idle);
  rig.animator.Update(0.3f);  // 0.8 of the cycle: past 0.75
  EXPECT_EQ(rig.animator.CurrentStateInfo().State, rig.jump);
}

TEST(Animator, CrossFadeBlendsByElapsedTimeAndThenHandsOver) {
  Rig rig;
  rig.animator.AddParameter("go", AnimatorParameterType::Trigger);
  // A fade of 0.4 s stepped by 0.1 s raises the weight by a quarter each update: 0.1 / 0.4 = 0.25.
  rig.animator.AddTransition(To(rig.jump, {{"go", AnimatorConditionMode::If, 0}}, 0.4f));
  rig.animator.Update(0.1f);
  rig.animator.SetTrigger("go");
  rig.animator.Update(0.1f);  // the fade starts here, with nothing elapsed
  EXPECT_TRUE(rig.animator.IsInTransition());
  EXPECT_NEAR(rig.animator.TransitionWeight(), 0.0f, 1e-6f);
  std::vector<float> weights, heights;
  for (int i = 0; i < 3; ++i) {
    rig.animator.Update(0.1f);
    weights.push_back(rig.animator.TransitionWeight());
    heights.push_back(rig.HipsHeight());
  }
  EXPECT_THAT(weights, ElementsAre(::testing::FloatNear(0.25f, 1e-5f), ::testing::FloatNear(0.5f, 1e-5f),
                                   ::testing::FloatNear(0.75f, 1e-5f)));
  // The pose is the weighted blend of the two clips.
  EXPECT_THAT(heights, ElementsAre(::testing::FloatNear(0.25f, 1e-5f), ::testing::FloatNear(0.5f, 1e-5f),
                                   ::testing::FloatNear(0.75f, 1e-5f)));
  // While the fade runs, the source still counts as the current state. The fourth step reaches 0.4
  // s and hands over to jump.
  EXPECT_EQ(rig.animator.CurrentStateInfo().State, rig.idle);
  rig.animator.Update(0.1f);
  EXPECT_FALSE(rig.animator.IsInTransition());
  EXPECT_EQ(rig.animator.CurrentStateInfo().State, rig.jump);
  EXPECT_NEAR(rig.HipsHeight(), 1.0f, 1e-6f);
}

TEST(Animator, SpeedAndCycleOffsetComeFromParameters) {
  const engine::Skeleton skeleton = animation_test::MakeArm();
  const engine::AnimationClip turn = animation_test::MakeTurnClip();
  Animator animator(skeleton);
  const int walk = animator.AddState("walk", &turn);
  animator.AddParameter("speed", AnimatorParameterType::Float, 2.0f);
  animator.AddParameter("offset", AnimatorParameterType::Float, 0.5f);
  animator.GetState(walk).SpeedParameter = "speed";
  animator.GetState(walk).CycleOffsetParameter = "offset";
  animator.Update(0.1f);
  // Starts half a cycle in and runs at twice the speed: 0.5 + 0.2.
  EXPECT_NEAR(animator.CurrentStateInfo().NormalizedTime, 0.7f, 1e-5f);
  // The turn clip lifts the hips linearly from 0 to 1 m, so their height equals the normalised
  // time.
  EXPECT_NEAR(animator.ModelMatrices()[0][3].y, 0.7f, 1e-5f);
  // A negative speed plays backwards: 0.7 - 0.1 = 0.6. The offset is not added a second time.
  animator.SetFloat("speed", -1.0f);
  animator.Update(0.1f);
  EXPECT_NEAR(animator.CurrentStateInfo().NormalizedTime, 0.6f, 1e-5f);
}

// Writes each callback to a log owned by the test. Sharing one log between the states' journals is
// what makes the order of calls across states visible.
class Journal : public engine::StateMachineBehaviour {
 public:
  explicit Journal(std::vector<std::string>& log) : _log(log) {}
  void OnStateEnter(Animator&, const engine::AnimatorStateInfo& s) override { _log.push_back("enter " + std::string(s.Name)); }
  void OnStateUpdate(Animator&, const engine::AnimatorStateInfo& s) override { _log.push_back("update " + std::string(s.Name)); }
  void OnStateExit(Animator&, const engine::AnimatorStateInfo& s) override { _log.push_back("exit " + std::string(s.Name)); }

 private:
  std::vector<std::string>& _log;
};

TEST(Animator, BehavioursSeeEnterUpdateAndExitAcrossAFade) {
  Rig rig;
  std::vector<std::string> log;
  rig.animator.AddBehaviour<Journal>(rig.idle, log);
  rig.animator.AddBehaviour<Journal>(rig.jump, log);
  rig.animator.Update(0.1f);
  // The 0.15 s fade outlasts the first 0.1 s update and ends in the second. Both states are
  // updated while it runs; at its end idle gets its exit and jump goes on alone.
  rig.animator.CrossFade("jump", 0.15f);
  rig.animator.Update(0.1f);
  rig.animator.Update(0.1f);
  EXPECT_THAT(log, ElementsAre("enter idle", "update idle", "enter jump", "update idle", "update jump", "exit idle",
                               "update jump"));
}

TEST(Animator, UnknownParametersAndStatesWarnOnceAndChangeNothing) {
  engine::LogCapture capture;
  Rig rig;
  rig.animator.SetFloat("nope", 1.0f);
  rig.animator.SetFloat("nope", 2.0f);
  rig.animator.Play("nowhere");
  rig.animator.Update(0.1f);
  EXPECT_EQ(rig.animator.CurrentStateInfo().State, rig.idle);
  // Three bad calls leave two entries, because the repeated SetFloat on the same name is logged
  // once. This is an ASSERT since the next lines index the entries.
  ASSERT_EQ(capture.Entries().size(), 2u);
  EXPECT_EQ(capture.Entries()[0].Message, "[Animator.SetFloat] no parameter 'nope' of that type");
  EXPECT_EQ(capture.Entries()[1].Message, "[Animator.Play] no state 'nowhere'");
}

// The IK pass runs on the animated pose and its goals count for the same pose: a handler that reads
// where the animation put the hand and asks for a point within reach of it (half way back to the
// hips and 0.5 m up) gets the hand there at once.
TEST(Animator, TheIKPassSeesTheAnimatedPoseAndItsGoalsShapeThatPose) {
  const engine::Skeleton arm = animation_test::MakeArm();
  engine::AnimationClip turn = animation_test::MakeTurnClip();
  Animator animator(arm);
  animator.AddState("turn", &turn);
  int passes = 0;
  glm::vec3 animatedHand(0.0f);
  engine::EventSubscription pass = animator.OnAnimatorIK.Subscribe([&](Animator& a) {
    ++passes;
    animatedHand = a.BonePosition(engine::HumanBodyBones::LeftHand);
    const glm::vec3 hips = a.BonePosition(engine::HumanBodyBones::Hips);
    // Seen from the shoulder, 0.2 m out from the hips, this goal is 0.9 m out and 0.5 m up. That
    // is about 1.03 m away, inside the 2 m the two arm bones can span.
    a.SetIKPosition(engine::AvatarIKGoal::LeftHand, (animatedHand + hips) * 0.5f + glm::vec3(0.0f, 0.5f, 0.0f));
    a.SetIKPositionWeight(engine::AvatarIKGoal::LeftHand, 1.0f);
  });
  animator.Update(0.5f);
  EXPECT_EQ(passes, 1);
  // Half way through the clip the hips are 0.5 m up and turned 45 degrees: the animated hand.
  const glm::vec3 expected = glm::vec3(0.0f, 0.5f, 0.0f) +
                             glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)) * glm::vec3(2.2f, 0.0f, 0.0f);
  EXPECT_LT(glm::distance(animatedHand, expected), 1e-4f);
  const glm::vec3 hips(0.0f, 0.5f, 0.0f);
  // BonePosition now gives the hand after the IK solve, while animatedHand kept the value read
  // before the goal was set.
  EXPECT_LT(glm::distance(animator.BonePosition(engine::HumanBodyBones::LeftHand),
                          (expected + hips) * 0.5f + glm::vec3(0.0f, 0.5f, 0.0f)),
            1e-3f);
  animator.Play("turn");
  EXPECT_EQ(passes, 2) << "Play computes a pose too";
  // Dropping the subscription detaches the handler, so the next Update leaves the count at 2.
  pass.Reset();
  animator.Update(0.1f);
  EXPECT_EQ(passes, 2);
}

}  // namespace
