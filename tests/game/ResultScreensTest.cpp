/*
 * Drives the game's result UI through a small scene and checks the canvas set-up, the retry flag
 * and the pop of the result picture. The fixture writes the scene as JSON, instantiates it, runs
 * one frame and initializes the manager, so each test starts with a bound camera and hidden
 * pictures. Time moves only when a test steps frames: retry clicks are judged per fixed step, the
 * pop by frames counted at 60 to the second.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRegistration.h"
#include "game/GameComponents.h"
#include "game/LevelResultUIAnimation.h"
#include "game/UIManager.h"
#include "tests/support/TestWorld.h"

namespace {

class ResultScreensTest : public ::testing::Test {
 protected:
  // The component types are registered before Instantiate because UI.json names them by string.
  // Its references are paths from the scene's root, so the component on Completed still writes
  // Completed/Picture.
  ResultScreensTest() : world(dir.Path()) {
    engine::RegisterRenderComponents(world.registry);
    engine::RegisterUIComponents(world.registry);
    Game::RegisterGameComponents(world.registry);
    dir.Write("UI.json", R"({"name": "UI", "components": [
        {"type": "Canvas"},
        {"type": "UIManager", "fields": {"_canvas": {"ref": ""}, "_completedLevelAnimation": {"ref": "Completed"},
          "_failedLevelAnimation": {"ref": "Failed"}, "_retryButton": {"ref": "Retry"}}}],
      "children": [
        {"name": "Completed", "components": [{"type": "LevelResultUIAnimation", "fields": {"levelCompleteImg": {"ref": "Completed/Picture"}}}],
         "children": [{"name": "Picture", "components": [{"type": "UIImage"}]}]},
        {"name": "Failed", "components": [{"type": "LevelResultUIAnimation", "fields": {"levelCompleteImg": {"ref": "Failed/Picture"}}}],
         "children": [{"name": "Picture", "components": [{"type": "UIImage"}]}]},
        {"name": "Retry", "components": [{"type": "UIImage"}, {"type": "UIButton"}]},
        {"name": "Camera", "components": [{"type": "Camera"}]}]})");
    engine::SceneObject& root = world.GetScene().Instantiate("UI");
    ui = root.GetComponent<Game::UIManager>();
    camera = root.GetComponentInChildren<engine::Camera>();
    world.Frames(1);
    ui->Initialize(camera, false);
  }
  // Steps until the next fixed step has run and returns whether it raised the retry flag.
  bool NextFixedStepRaises() {
    // A frame need not contain a fixed step, so this counts steps instead of assuming one per
    // frame.
    const auto steps = world.clock.FixedStepCount();
    while (world.clock.FixedStepCount() == steps) world.Frames(1);
    return ui->IsClickedRetryButton();
  }

  // Declared before world, which is built from its path and must be destroyed first.
  testing_support::TempDir dir;
  testing_support::TestWorld world;
  Game::UIManager* ui = nullptr;
  engine::Camera* camera = nullptr;
};

TEST_F(ResultScreensTest, InitializeBindsTheCanvasToTheCameraAndHidesBothPictures) {
  const engine::Canvas* canvas = ui->Object().GetComponent<engine::Canvas>();
  EXPECT_EQ(canvas->WorldCamera(), &camera->Object());
  // The small offset keeps the canvas just beyond the near plane, where it is not clipped.
  EXPECT_FLOAT_EQ(canvas->PlaneDistance(), camera->NearClipPlane() + 0.1f);
  EXPECT_FALSE(ui->CompletedAnimation()->Picture()->IsEnabled());
  EXPECT_FALSE(ui->FailedAnimation()->Picture()->IsEnabled());
}

TEST_F(ResultScreensTest, EachClickRaisesTheRetryFlagForExactlyOneFixedStep) {
  ui->RetryButton()->Click();
  ui->RetryButton()->Click();  // two clicks before one step: one flag
  EXPECT_TRUE(NextFixedStepRaises());
  EXPECT_FALSE(NextFixedStepRaises());
  ui->RetryButton()->Click();
  EXPECT_TRUE(NextFixedStepRaises());
  // A click in the very step after a raised one merges with it, and the latch still falls: later
  // clicks keep working.
  ui->RetryButton()->Click();
  EXPECT_FALSE(NextFixedStepRaises());
  // The second false shows that the merged click was absorbed, not merely delayed by a step.
  EXPECT_FALSE(NextFixedStepRaises());
  ui->RetryButton()->Click();
  EXPECT_TRUE(NextFixedStepRaises());
}

TEST_F(ResultScreensTest, ThePopRisesHoldsFallsAndRestsVisibleUntilTheNextLevel) {
  Game::LevelResultUIAnimation* pop = ui->CompletedAnimation();
  // Times outside the pop give scale 1. Halfway up the 0.2 s rise the scale is 1.75, not the 1.5
  // of a straight line, so the curve is eased.
  const std::pair<float, float> scales[] = {
      {-1e30f, 1.0f}, {0.0f, 1.0f}, {0.1f, 1.75f}, {0.2f, 2.0f}, {0.25f, 2.0f}, {0.4f, 1.75f}, {0.5f, 1.0f}, {3.0f, 1.0f}};
  for (const auto& [t, scale] : scales) EXPECT_NEAR(pop->ScaleAt(t), scale, 1e-5f) << t;

  const int owner = 0;
  world.GetScene().Sequences().Start(ui->CompletedLevel(), &owner);
  // No frame has run yet: Start itself carries the sequence far enough to show the picture.
  EXPECT_TRUE(pop->Picture()->IsEnabled());
  world.Frames(12);  // 0.2 s: the top of the pop
  EXPECT_NEAR(pop->Picture()->GetTransform().LocalScale().x, 2.0f, 0.05f);
  world.Frames(120);  // 2.2 s in: at rest, still shown, sequence still waiting
  EXPECT_FLOAT_EQ(pop->Picture()->GetTransform().LocalScale().x, 1.0f);
  EXPECT_TRUE(pop->Picture()->IsEnabled());
  EXPECT_EQ(world.GetScene().Sequences().RunningCount(), 1);
  // 12 + 120 + 20 frames make 152, about 2.53 s.
  world.Frames(20);  // past 2.5 s: the sequence is over, the picture stays until the next set-up
  EXPECT_EQ(world.GetScene().Sequences().RunningCount(), 0);
  EXPECT_TRUE(pop->Picture()->IsEnabled());
  ui->Initialize(camera, false);
  EXPECT_FALSE(pop->Picture()->IsEnabled());
}

}  // namespace
