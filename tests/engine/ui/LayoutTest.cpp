/*
 * Checks where elements land on the screen. A canvas turns a screen size into a scale factor; an
 * element's anchors, pivot, position and size are in canvas units and come out of ScreenRectFor as
 * pixels, with the origin at the bottom left and y pointing up. Parents pass their rectangle and
 * scale down to their children. The fixture builds one canvas in a fresh world for each test, and
 * most checks hand in the screen size directly, so no frame has to run. The last test covers the
 * choice between overlay and camera rendering.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"
#include "tests/support/TestWorld.h"

namespace {

// The tolerance of a thousandth of a pixel absorbs float rounding from the scale factors.
void ExpectRect(const engine::ScreenRect& rect, glm::vec2 min, glm::vec2 max) {
  EXPECT_NEAR(rect.Min.x, min.x, 1e-3f);
  EXPECT_NEAR(rect.Min.y, min.y, 1e-3f);
  EXPECT_NEAR(rect.Max.x, max.x, 1e-3f);
  EXPECT_NEAR(rect.Max.y, max.y, 1e-3f);
}

class LayoutTest : public ::testing::Test {
 protected:
  LayoutTest() {
    canvasObject = &Scene().CreateObject("Canvas");
    canvas = &canvasObject->AddComponent<engine::Canvas>();
  }
  engine::Scene& Scene() { return world.GetScene(); }
  // Creates a new child of `parent` on each call and leaves earlier ones in place, so a test may
  // place many elements on the same canvas. The scene owns the object; the reference is good only
  // while that object lives.
  engine::UIRect& Element(engine::SceneObject& parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                          glm::vec2 pivot, glm::vec2 position, glm::vec2 sizeDelta) {
    auto& rect = Scene().CreateObject("Element", &parent.GetTransform()).AddComponent<engine::UIRect>();
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetPivot(pivot);
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(sizeDelta);
    return rect;
  }

  testing_support::TestWorld world;
  engine::SceneObject* canvasObject = nullptr;
  engine::Canvas* canvas = nullptr;
};

TEST_F(LayoutTest, ScaleFactorFitsTheReferenceResolutionToTheScreen) {
  struct Case {
    engine::CanvasScaleMode mode;
    float match;
    glm::vec2 screen;
    float factor;
  };
  // The canvas is left at its default reference of 1080x1920. On a 540x1170 screen, match 0 fits
  // the width, 540 / 1080 = 0.5, and match 1 fits the height, 1170 / 1920 = 0.609. Match 0.5 gives
  // sqrt(0.5 * 0.609) = 0.552. A screen of no size gives 1, so that dividing by the factor stays
  // possible.
  const Case cases[] = {
      {engine::CanvasScaleMode::ScaleWithScreenSize, 0.0f, {1080, 1920}, 1.0f},
      {engine::CanvasScaleMode::ScaleWithScreenSize, 0.0f, {540, 1170}, 0.5f},
      {engine::CanvasScaleMode::ScaleWithScreenSize, 1.0f, {540, 1170}, 1170.0f / 1920.0f},
      // Half way on a log scale: the geometric mean of the two fits.
      {engine::CanvasScaleMode::ScaleWithScreenSize, 0.5f, {540, 1170}, std::sqrt(0.5f * 1170.0f / 1920.0f)},
      {engine::CanvasScaleMode::ScaleWithScreenSize, 0.0f, {0, 0}, 1.0f},
      {engine::CanvasScaleMode::ConstantPixelSize, 0.0f, {540, 1170}, 2.0f},
  };
  // Set once for the whole table, and it must not affect the rows that scale with the screen.
  canvas->SetConstantScaleFactor(2.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen.x + c.match);
    canvas->SetScaleMode(c.mode);
    canvas->SetMatchWidthOrHeight(c.match);
    EXPECT_NEAR(canvas->ScaleFactorFor(c.screen), c.factor, 1e-5f);
  }
  // The last row left the canvas in constant mode, so the mode has to be put back before the sizes
  // are checked.
  canvas->SetScaleMode(engine::CanvasScaleMode::ScaleWithScreenSize);
  canvas->SetMatchWidthOrHeight(0.0f);
  const glm::vec2 size = canvas->SizeFor({540, 1170});
  EXPECT_FLOAT_EQ(size.x, 1080.0f);  // the authored width, whatever the screen's shape
  // 1170 pixels / 0.5 = 2340 units.
  EXPECT_FLOAT_EQ(size.y, 2340.0f);
  world.input.SetScreenSize(540, 960);
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);  // follows the engine's screen
}

TEST_F(LayoutTest, AnchorsPivotAndSizePlaceAnElementInPixels) {
  // A canvas of 1080x1920 units on a 540x960 screen: half a pixel per unit.
  const glm::vec2 screen{540, 960};
  struct Case {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
    glm::vec2 min, max;
  };
  // Worked in units, then halved. The stretched element is 1080 - 100 by 1920 - 100 units, which
  // leaves a margin of 50 units or 25 pixels on each side. The corner element has its pivot at
  // (1060, 1900), so it spans 960..1060 by 1850..1900 units. A negative size counts as zero: the
  // last element keeps its height of 10 units but has no width.
  const Case cases[] = {
      {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {220, 455}, {320, 505}},
      {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100}, {25, 25}, {515, 935}},
      {"top right corner", {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {100, 50}, {480, 925}, {530, 950}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {0, 200}, {0, 20}, {540, 120}},
      {"size below zero",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {-50, 10},
       {270, 477.5f},
       {270, 482.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::UIRect& rect =
        Element(*canvasObject, c.anchorMin, c.anchorMax, c.pivot, c.position, c.sizeDelta);
    ExpectRect(rect.ScreenRectFor(screen), c.min, c.max);
  }
}

TEST_F(LayoutTest, ParentsScaleAboutTheirPivotAndCarryTheirChildren) {
  const glm::vec2 screen{1080, 1920};
  engine::UIRect& parent =
      Element(*canvasObject, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
  // A plain object in between passes its parent's rectangle through.
  engine::SceneObject& plain = Scene().CreateObject("Plain", &parent.GetTransform());
  // Anchor and pivot are both the top left corner. The parent spans 340..740 by 760..1160, so the
  // child hangs from (340, 1160) and reaches down to 1060.
  engine::UIRect& child = Element(plain, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 100});
  ExpectRect(child.ScreenRectFor(screen), {340, 1060}, {440, 1160});

  // Doubling the parent about its centre (540, 960) moves its top left corner to (140, 1360). The
  // child stays attached to that corner and becomes 200 pixels wide and high.
  parent.GetTransform().SetLocalScale({2, 2, 1});
  ExpectRect(parent.ScreenRectFor(screen), {140, 560}, {940, 1360});
  ExpectRect(child.ScreenRectFor(screen), {140, 1160}, {340, 1360});

  // A mirrored element turns over its pivot and still reports min below max; a collapsed one has no
  // area to hit.
  child.GetTransform().SetLocalScale({-1, 1, 1});
  ExpectRect(child.ScreenRectFor(screen), {-60, 1160}, {140, 1360});
  parent.GetTransform().SetLocalScale({0, 0, 1});
  // The point asked for is the parent's pivot, the very spot everything collapses onto, so a plain
  // bounds test with inclusive edges would report a hit.
  EXPECT_FALSE(child.ScreenRectFor(screen).Contains({540, 960}));
}

TEST_F(LayoutTest, ElementOnTheCanvasObjectCoversItAndOneOutsideAnyCanvasUsesTheScreen) {
  // The rectangle keeps its default anchors and size; on the canvas object itself it takes the
  // whole screen.
  engine::UIRect& own = canvasObject->AddComponent<engine::UIRect>();
  ExpectRect(own.ScreenRectFor({540, 960}), {0, 0}, {540, 960});

  engine::SceneObject& loose = Scene().CreateObject("Loose");
  engine::UIRect& rect = Element(loose, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10});
  EXPECT_EQ(rect.GetCanvas(), nullptr);
  // Without a canvas one unit is one pixel: 10 units are 10 pixels here, where the fixture's
  // canvas would make them 5 on this screen.
  ExpectRect(rect.ScreenRectFor({540, 960}), {530, 950}, {540, 960});
  EXPECT_EQ(Element(*canvasObject, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}).GetCanvas(), canvas);
}

TEST_F(LayoutTest, CameraIsKeptByIdAndTheCanvasFallsBackToOverlayWhenItGoes) {
  engine::SceneObject& camera = Scene().CreateObject("Camera");
  // Asking for camera rendering has no effect until a camera is set.
  canvas->SetRenderMode(engine::CanvasRenderMode::ScreenSpaceCamera);
  EXPECT_EQ(canvas->EffectiveRenderMode(), engine::CanvasRenderMode::ScreenSpaceOverlay);
  canvas->SetWorldCamera(&camera);
  canvas->SetPlaneDistance(0.4f);
  EXPECT_EQ(canvas->WorldCamera(), &camera);
  EXPECT_EQ(canvas->EffectiveRenderMode(), engine::CanvasRenderMode::ScreenSpaceCamera);

  Scene().Destroy(camera);
  EXPECT_EQ(canvas->WorldCamera(), nullptr);  // gone as soon as destruction is asked for
  world.Frames(1);
  EXPECT_EQ(canvas->EffectiveRenderMode(), engine::CanvasRenderMode::ScreenSpaceOverlay);
  // The fallback changes only the effective mode; the mode and plane distance that were set are
  // still there.
  EXPECT_EQ(canvas->RenderMode(), engine::CanvasRenderMode::ScreenSpaceCamera);
  EXPECT_FLOAT_EQ(canvas->PlaneDistance(), 0.4f);
}

}  // namespace
