/*
 * Checks a pop-up label that fades and drifts while it turns toward the camera, then hides itself.
 * The fixture builds a camera, a pop-up with a text child and straight-line curves, so that each
 * position and alpha can be worked out by hand. Time is counted in fixed steps of 0.02 s, because
 * the pop-up is placed on those and not on each frame. The tests start it at a point, on a
 * followed object and in its parent's space; the last one builds it from a template and takes it
 * from a pool.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/WorldTextLabel.h"
#include "foundation/BubbleTooltip.h"
#include "foundation/EffectComponents.h"
#include "foundation/GameObjectPool.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::AnimationCurve;
using Utilities::BubbleTooltip;

// Compares axis by axis, so a failure shows which one is off. The failure is reported at these
// lines and not at the caller's.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A pop-up that fades 1 → 0 over 1 s and drifts 2 up over 2 s, seen by a main camera.
class BubbleTooltipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Scene& scene = world.GetScene();
    engine::SceneObject& cam = scene.CreateObject("Camera");
    // No test hands the camera to the pop-up; it has to find it through the scene, where this tag
    // marks the main camera.
    cam.SetTag("MainCamera");
    cam.GetTransform().SetPosition(kCamera);
    cam.AddComponent<engine::Camera>();

    engine::SceneObject& popup = scene.CreateObject("Popup");
    label = &scene.CreateObject("Text", &popup.GetTransform()).AddComponent<engine::WorldTextLabel>();
    tooltip = &popup.AddComponent<BubbleTooltip>();
    tooltip->SetTextLabel(label);
    // The curves run over a rate from 0 to 1, and the duration in seconds is given apart from
    // them. The drift lasts twice as long as the fade, so the fade ends it about half way.
    tooltip->SetFadeAnimation(AnimationCurve::Linear(0, 1, 1, 0), 1.0f);
    tooltip->SetMoveAnimation(AnimationCurve::Linear(0, 0, 1, 1), 2.0f, {0, 0, 0}, {0, 2, 0});
    tooltip->Initialize();
    world.Frames(1);  // the fixed step at time 0
  }

  // Runs frames until `n` more fixed steps have happened.
  void FixedSteps(int n) {
    // Counting steps instead of frames keeps the tests independent of how frames and fixed steps
    // line up. If one frame held several steps, the loop could go past the target, as it checks
    // only between frames.
    const auto target = world.clock.FixedStepCount() + n;
    while (world.clock.FixedStepCount() < target) world.Frames(1);
  }
  bool Shown() const { return tooltip->Object().IsActiveSelf(); }

  static constexpr glm::vec3 kCamera{0, 0, -10};
  testing_support::TestWorld world;
  // Both pointers refer to components owned by objects in the world's scene, so they are good only
  // while those objects exist.
  BubbleTooltip* tooltip = nullptr;
  engine::WorldTextLabel* label = nullptr;
};

TEST_F(BubbleTooltipTest, StartsExactlyAtThePointThenDriftsFadesAndFacesTheCamera) {
  EXPECT_FALSE(Shown()) << "Initialize hides";
  const glm::vec3 at{3, 1, 0};
  tooltip->StartAnimation("+5", at);
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(tooltip->IsAnimating());
  EXPECT_EQ(label->Text(), "+5");
  EXPECT_FLOAT_EQ(label->Alpha(), 1.0f);
  EXPECT_EQ(tooltip->GetTransform().Position(), at) << "exactly at the point until the next step";

  FixedSteps(25);  // 0.5 s: fade rate 0.5, drift rate 0.25
  // After 0.5 s of the 2 s drift the rate is 0.25, and 0.25 * 2 = 0.5 up. The fade is at 0.5 of
  // its 1 s, so alpha is 1 - 0.5 = 0.5.
  ExpectNear(tooltip->GetTransform().Position(), at + glm::vec3(0, 0.5f, 0));
  EXPECT_NEAR(label->Alpha(), 0.5f, 1e-4f);
  // The direction is taken from where the pop-up has drifted to, not from the point where it
  // started.
  const glm::vec3 toCamera = glm::normalize(kCamera - tooltip->GetTransform().Position());
  ExpectNear(tooltip->GetTransform().Forward(), toCamera);
}

TEST_F(BubbleTooltipTest, HidesAtTheFirstStepAtOrAfterTheFadeWithTheDriftCutHalfway) {
  const float start = world.clock.FixedTime();
  tooltip->StartAnimation("+1", glm::vec3(0.0f));
  float lastShownAt = start;
  glm::vec3 lastShownPosition{0.0f};
  float lastAlpha = 1.0f;
  // The state is sampled before each step, so after the loop these values belong to the last step
  // at which the pop-up was still shown. The assertion at the end bounds the loop; without it, a
  // pop-up that never hides would hang the test.
  while (Shown()) {
    lastShownPosition = tooltip->GetTransform().Position();
    lastAlpha = label->Alpha();
    lastShownAt = world.clock.FixedTime();
    FixedSteps(1);
    ASSERT_LT(world.clock.FixedTime() - start, 1.1f) << "never hid";
  }
  const float hiddenAt = world.clock.FixedTime() - start;
  EXPECT_GE(hiddenAt, 1.0f - 1e-5f);
  EXPECT_LT(lastShownAt - start, 1.0f - 1e-5f);
  EXPECT_FALSE(tooltip->IsAnimating());
  // The step that hides moves nothing: the last placement is the one of the step before, the
  // drift (2 s) being just under half way.
  EXPECT_EQ(tooltip->GetTransform().Position(), lastShownPosition);
  EXPECT_NEAR(lastShownPosition.y, 2.0f * (lastShownAt - start) / 2.0f, 1e-4f);
  // The last step before 1 s is at 0.98 s, which gives a height of 2 * 0.98 / 2 = 0.98 and an
  // alpha of 1 - 0.98 = 0.02. The tolerance is slightly more than one 0.02 s step.
  EXPECT_NEAR(lastShownPosition.y, 0.98f, 0.021f);
  EXPECT_NEAR(lastAlpha, 0.02f, 0.021f);
  EXPECT_EQ(label->Alpha(), lastAlpha);
}

TEST_F(BubbleTooltipTest, StartWhileAnimatingBeginsAgain) {
  tooltip->StartAnimation("a", glm::vec3(0.0f));
  FixedSteps(40);  // 0.8 s
  tooltip->StartAnimation("b", glm::vec3(5, 0, 0));
  EXPECT_FLOAT_EQ(label->Alpha(), 1.0f);
  EXPECT_EQ(tooltip->GetTransform().Position(), glm::vec3(5, 0, 0));
  FixedSteps(40);
  EXPECT_TRUE(Shown()) << "1.6 s after the first start, 0.8 s after the second";
  // The drift also counts from the second start: 0.8 s of 2 s is a rate of 0.4, or 0.8 up from the
  // new point. Counted from the first start it would be 1.6.
  ExpectNear(tooltip->GetTransform().Position(), glm::vec3(5, 0.8f, 0));
  // 50 steps make the fade's second, but the fixed clock is read in float, so the rate may land a
  // hair under 1 there; the step after is past it either way.
  FixedSteps(11);
  EXPECT_FALSE(Shown());
}

TEST_F(BubbleTooltipTest, FollowingPopupIsPulledTowardTheCameraByAClampedRate) {
  engine::SceneObject& digger = world.GetScene().CreateObject("Digger");
  digger.GetTransform().SetPosition({4, 0, 10});
  struct Case {
    float rate;
    // The rate expected after the clamp: 1.5 counts as 1, and the others stay as given.
    float effectiveRate;
  };
  for (const Case c : {Case{0.0f, 0.0f}, Case{0.5f, 0.5f}, Case{1.0f, 1.0f}, Case{1.5f, 1.0f}}) {
    SCOPED_TRACE(c.rate);
    tooltip->StartAnimation("Lv 2", digger.GetTransform(), c.rate);
    // The first placement is the target's own position whatever the rate; the pull toward the
    // camera shows only from the next fixed step.
    EXPECT_EQ(tooltip->GetTransform().Position(), digger.GetTransform().Position());
    tooltip->SetOffsetPosition({0, 0, 1});
    FixedSteps(25);  // drift rate 0.25 → 0.5 up
    const glm::vec3 target = digger.GetTransform().Position();
    // The drift and the offset are added after the pull and are not scaled by it. For a rate of
    // 0.5, half way from (4, 0, 10) to (0, 0, -10) is (2, 0, 0), so the pop-up is expected at (2,
    // 0.5, 1).
    const glm::vec3 expected =
        target + (kCamera - target) * c.effectiveRate + glm::vec3(0, 0.5f, 0) + glm::vec3(0, 0, 1);
    ExpectNear(tooltip->GetTransform().Position(), expected);
  }
  // The target is read at every placement, and a target that goes away is let go of.
  tooltip->StartAnimation("Lv 3", digger.GetTransform(), 0.0f);
  // One step places the pop-up at the old position first, so the next one shows that the target is
  // read again and not remembered.
  FixedSteps(1);
  digger.GetTransform().SetPosition({-4, 0, 10});
  FixedSteps(1);
  EXPECT_NEAR(tooltip->GetTransform().Position().x, -4.0f, 1e-4f);
  // With its target gone the pop-up must neither hide nor jump; its last placement stays the base
  // for the drift.
  world.GetScene().DestroyImmediate(digger);
  const glm::vec3 before = tooltip->GetTransform().Position();
  FixedSteps(1);
  EXPECT_TRUE(Shown());
  // It drifts on from where it was: one step of drift is 0.02 up.
  ExpectNear(tooltip->GetTransform().Position(), before + glm::vec3(0, 0.02f, 0), 1e-3f);
}

TEST_F(BubbleTooltipTest, LocalSpacePopupAnchorsInItsParent) {
  engine::SceneObject& hud = world.GetScene().CreateObject("Hud");
  hud.GetTransform().SetPosition({100, 0, 0});
  tooltip->GetTransform().SetParent(&hud.GetTransform(), false);
  tooltip->SetWorldSpace(false);
  tooltip->SetUseLookAtCamera(false);
  tooltip->StartAnimation("x", glm::vec3(1, 1, 0));
  // The point is taken in the parent's coordinates. Read as a world point under a parent at x =
  // 100, it would give a local x of -99.
  EXPECT_EQ(tooltip->GetTransform().LocalPosition(), glm::vec3(1, 1, 0));
  FixedSteps(25);
  ExpectNear(tooltip->GetTransform().LocalPosition(), glm::vec3(1, 1.5f, 0));
  // glm::quat takes w first, so this is the identity rotation.
  EXPECT_EQ(tooltip->GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0)) << "no turn toward the camera";
}

TEST(BubbleTooltipTemplateTest, PooledFromATemplateWithCurvesAsKeyArrays) {
  testing_support::TempDir dir;
  // The fade curve is flat at 0.25, which makes the alpha known at any time. Tangents of 1 at both
  // ends make the move curve a straight line from 0 to 1.
  dir.Write("Prefabs/ScoreBubble.json", R"({"name": "ScoreBubble", "components": [
      {"type": "BubbleTooltip", "fields": {"_textMeshPro": {"ref": "Text"}, "_useLookAtCamera": false,
        "_fadeAnimationDuration": 0.5, "_fadeAnimationCurve": [{"Time": 0, "Value": 0.25}, {"Time": 1, "Value": 0.25}],
        "_moveAnimationDuration": 0.5, "_moveAnimationCurve": [{"Time": 0, "Value": 0, "OutTangent": 1},
                                                              {"Time": 1, "Value": 1, "InTangent": 1}],
        "_moveFromPosition": [0, 0, 0], "_moveToPosition": [0, 0, 4]}}],
    "children": [{"name": "Text", "components": [{"type": "WorldTextLabel", "fields": {"fontSize": 0.5}}]}]})");
  testing_support::TestWorld world(dir.Path());
  // Both registrations have to come before the pool, which instantiates the template and needs its
  // component types by name.
  engine::RegisterRenderComponents(world.registry);
  Utilities::RegisterEffectComponents(world.registry);
  world.Frames(1);

  // The callback hides each clone through Initialize. PickObjectIterate passes over active items,
  // so without this it would find nothing to hand out.
  Utilities::GameObjectPool<BubbleTooltip> pool(world.GetScene(), {"Prefabs/ScoreBubble"}, 3, nullptr,
                                                [](BubbleTooltip& t) { t.Initialize(); });
  for (BubbleTooltip* t : pool.PoolObjects()) EXPECT_FALSE(t->Object().IsActiveSelf());

  BubbleTooltip* first = pool.PickObjectIterate();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->TextLabel(), nullptr);
  first->StartAnimation("+10", glm::vec3(1, 0, 0));
  EXPECT_FLOAT_EQ(first->TextLabel()->Alpha(), 0.25f);
  EXPECT_NE(pool.PickObjectIterate(), first) << "a shown pop-up is skipped";

  const auto steps = world.clock.FixedStepCount() + 10;  // 0.2 s: move rate 0.4
  while (world.clock.FixedStepCount() < steps) world.Frames(1);
  EXPECT_NEAR(first->GetTransform().Position().z, 4.0f * 0.4f, 1e-3f);
  while (world.clock.FixedStepCount() < steps + 16) world.Frames(1);
  // 26 steps make 0.52 s, one step beyond the 0.5 s fade, which leaves room for float rounding at
  // step 25.
  EXPECT_FALSE(first->Object().IsActiveSelf());
}

}  // namespace
