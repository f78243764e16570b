/*
 * Tests the economy's views and its gain timer by calling them directly, without going through
 * purchases. The animations run on fixed steps of 0.02 s, so the tests move time with FixedSteps
 * and work out expected values from the step count. The view tests share a fixture that builds the
 * UI but does not initialize the economy, which leaves the views in their untouched state at the
 * start. Tolerances leave room for an update that lags the ideal curve by about a step.
 */
#include <gtest/gtest.h>

#include "economy/GainKeeper.h"
#include "economy/IncomeBubbleTooltip.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/ui/UIRect.h"
#include "tests/economy/EconomyFixture.h"

namespace {

using namespace economy_test;

// Runs frames until `n` more fixed steps (0.02 s each) have happened.
void FixedSteps(testing_support::TestWorld& world, int n) {
  // Frames and fixed steps need not match one to one, so the loop watches the clock's step
  // counter. A frame that runs several steps can end past the target.
  const auto target = world.clock.FixedStepCount() + n;
  while (world.clock.FixedStepCount() < target) world.Frames(1);
}

TEST(GainKeeper, RisesWhileRenewedAndFallsBackAfterTheKeepDuration) {
  testing_support::TestWorld world;
  world.Frames(1);
  auto& keeper = world.GetScene().CreateObject("Keeper").AddComponent<GainKeeper>();
  keeper.SetChaserDeltaMultiplier(0.25f);
  keeper.BeginGain();
  FixedSteps(world, 2);  // 1 - 0.75^2 = 0.44
  EXPECT_NEAR(keeper.CurrentRate(), 0.4375f, 1e-5f);
  // Each step closes a quarter of the gap to 1, giving 0.25, 0.4375 and then 0.578. The limit for
  // gaining lies between the last two, so it is false after two steps and true after three.
  EXPECT_FALSE(keeper.IsGaining());
  FixedSteps(world, 1);  // 0.58
  EXPECT_TRUE(keeper.IsGaining());

  // Renewed every 0.4 s (less than the 0.5 s it holds) the rate keeps climbing towards 1.
  for (int i = 0; i < 5; ++i) {
    FixedSteps(world, 20);
    keeper.BeginGain();
  }
  // Five rounds are 100 steps, and 0.75^100 of the gap is practically nothing.
  EXPECT_GT(keeper.CurrentRate(), 0.999f);
  EXPECT_FLOAT_EQ(keeper.CurrentValue(), std::min(keeper.CurrentRate(), 1.0f));

  // Left alone it holds for the keep duration, then falls back.
  FixedSteps(world, 24);
  EXPECT_GT(keeper.CurrentRate(), 0.999f);
  // 24 steps are 0.48 s, still inside the hold; 30 are 0.6 s, a tenth of a second past it, enough
  // to fall below half.
  FixedSteps(world, 6);
  EXPECT_LT(keeper.CurrentRate(), 0.5f);
  keeper.BeginGain();
  // Reset has to win over a gain that was renewed just before it, with no step in between.
  keeper.Reset();
  EXPECT_EQ(keeper.CurrentRate(), 0.0f);
}

class EconomyViewsTest : public ::testing::Test, public EconomyFixture {
 protected:
  void SetUp() override {
    Build();
    world.Frames(1);
    balance = Object("UI/Balance").GetComponent<MoneyBalanceView>();
    // ASSERT and not EXPECT, because the next line indexes the pool: a failure here ends SetUp and
    // the test body is not run.
    ASSERT_EQ(balance->Pool()->PoolObjects().size(), 1u);
    note = balance->Pool()->PoolObjects()[0];
  }
  MoneyBalanceView* balance = nullptr;
  BankNoteIcon* note = nullptr;
};

TEST_F(EconomyViewsTest, BuyButtonLevelText) {
  auto* view = Object("UI/AddCharacter").GetComponent<PurchasableItemView>();
  EXPECT_FALSE(view->CurrentLevelText()->IsEnabled()) << "hidden until a level is shown";
  struct Case {
    int Level, Max;
    const char* Text;
    bool Shown;
  } cases[] = {{3, 10, "3 / 10", true}, {10, 10, "Max", true}, {4, -1, "", false}};
  // A level below its cap reads as a pair, the cap itself reads Max, and a cap of -1 hides the
  // text. What a hidden text holds is left unchecked.
  for (const Case& c : cases) {
    view->UpdateCurrentLevelView(c.Level, c.Max);
    EXPECT_EQ(view->CurrentLevelText()->IsEnabled(), c.Shown) << c.Level << "/" << c.Max;
    if (c.Shown) {
      EXPECT_EQ(view->CurrentLevelText()->Text(), c.Text);
    }
  }
}

TEST_F(EconomyViewsTest, RisingBalanceFliesTheNoteFallingBalanceDoesNot) {
  engine::UIRect* rect = note->RectTransform();
  EXPECT_FALSE(note->Image()->IsEnabled()) << "hidden until its first flight";
  EXPECT_EQ(note->GetTransform().Parent()->Parent(), &Object("UI/Balance").GetTransform());

  balance->SetMoneyBalance(1500);
  EXPECT_EQ(balance->Text()->Text(), "$1.5K");
  EXPECT_TRUE(note->Image()->IsEnabled());
  EXPECT_EQ(rect->AnchoredPosition(), glm::vec2(5, 6)) << "starts at the initial position";
  EXPECT_GE(note->RandomPositionX(), -20.0f);
  EXPECT_LE(note->RandomPositionX(), 20.0f);
  FixedSteps(world, 25);  // half a second of the one-second flight
  const glm::vec2 midFlight = rect->AnchoredPosition();
  EXPECT_NEAR(midFlight.y, 50.0f, 2.0f);
  // The start's x of 5 does not enter here. With a random x of 12 the note is at 6 halfway, where
  // a blend from the start position would give 8.5.
  EXPECT_NEAR(midFlight.x, 0.5f * note->RandomPositionX(), 0.5f);
  EXPECT_NEAR(note->Image()->Color().a, 0.5f, 0.05f);

  balance->SetMoneyBalance(1000);  // falling: no note, the flight goes on
  EXPECT_EQ(balance->Text()->Text(), "$1K");
  // These steps bring the flight to 0.6 s of its one second, so the next rise catches the note in
  // the air and the jump back to (5, 6) is a true restart.
  FixedSteps(world, 5);
  EXPECT_GT(rect->AnchoredPosition().y, midFlight.y);

  balance->SetMoneyBalance(1200);  // rising again: the one note starts over
  EXPECT_EQ(rect->AnchoredPosition(), glm::vec2(5, 6));
  FixedSteps(world, 2);
  EXPECT_LT(rect->AnchoredPosition().y, 10.0f);
}

TEST_F(EconomyViewsTest, IncomeBubbleShowsPlainDigitsDriftsAndEnds) {
  // The move is a straight line, since both tangents match its slope of 1, and takes 0.5 s, while
  // the fade takes 1 s. The drift therefore ends halfway through the bubble's life, which lets the
  // test tell the two ends apart.
  dir.Write("Prefabs/Bubble.json", R"({
    "name": "Bubble", "active": false,
    "components": [{"type": "IncomeBubbleTooltip", "fields": {
      "_textMeshPro": {"ref": "Text"},
      "_fadeAnimationCurve": [{"Time": 0, "Value": 1}, {"Time": 1, "Value": 1}],
      "_fadeAnimationDuration": 1,
      "_moveAnimationCurve": [{"Time": 0, "Value": 0, "OutTangent": 1}, {"Time": 1, "Value": 1, "InTangent": 1}],
      "_moveAnimationDuration": 0.5,
      "_moveFromPosition": [0, 1, 0], "_moveToPosition": [0, 3, 0]}}],
    "children": [{"name": "Text", "components": [{"type": "WorldTextLabel"}]}]})");
  auto* bubble = world.GetScene().Instantiate("Prefabs/Bubble").GetComponent<IncomeBubbleTooltip>();
  EXPECT_FALSE(bubble->Object().IsActiveSelf()) << "inactive until started";

  bubble->StartAnimation(1500, {2, 0, 0});
  EXPECT_TRUE(bubble->Object().IsActiveSelf());
  EXPECT_EQ(bubble->TextLabel()->Text(), "$1500") << "plain digits, where the balance reads $1.5K";
  EXPECT_EQ(bubble->GetTransform().Position(), glm::vec3(2, 1, 0)) << "placed at the start offset at once";
  // 0.26 s is 0.52 of the move, so the height is 1 + 2 * 0.52 = 2.04.
  FixedSteps(world, 13);  // just past a quarter second: half the drift
  EXPECT_NEAR(bubble->GetTransform().Position().y, 2.0f, 0.1f);
  // 33 steps are past the 25 of the move. An update at step 24 gives 1 + 2 * 0.96 = 2.92, which
  // the tolerance of 0.1 accepts.
  FixedSteps(world, 20);
  // The last update before the timer completes is one step short of the end offset.
  EXPECT_NEAR(bubble->GetTransform().Position().y, 3.0f, 0.1f) << "the drift ends at the end offset";
  EXPECT_TRUE(bubble->IsAnimating());
  // 53 steps in total are 1.06 s, just past the fade.
  FixedSteps(world, 20);
  EXPECT_FALSE(bubble->IsAnimating()) << "the fade's end ends the bubble";
  EXPECT_FALSE(bubble->Object().IsActiveSelf());

  // A restart while running begins again from the new point.
  bubble->StartAnimation(7, {0, 0, 0});
  FixedSteps(world, 10);
  bubble->StartAnimation(8, {5, 0, 0});
  EXPECT_EQ(bubble->TextLabel()->Text(), "$8");
  EXPECT_EQ(bubble->GetTransform().Position(), glm::vec3(5, 1, 0));
}

}  // namespace
