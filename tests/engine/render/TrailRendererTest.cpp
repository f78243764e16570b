#include <gtest/gtest.h>

#include "engine/render/LineRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::TrailRenderer;

// A world whose first (zero-length) frame has run, so every later frame is 1/60 s, and a trail on
// an object at the origin: points live 0.5 s, 0.25 apart at least, narrowing from 1 to 0 and
// fading from opaque to clear.
class TrailRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Frames(1);
    object = &world.GetScene().CreateObject("Part");
    trail = &object->AddComponent<TrailRenderer>();
    trail->SetTime(0.5f);
    trail->SetMinVertexDistance(0.25f);
    trail->SetStartWidth(1.0f);
    trail->SetEndWidth(0.0f);
    trail->SetEndColor({1.0f, 1.0f, 1.0f, 0.0f});
  }
  // One frame with the object moved to x first, as a mover's Update would.
  void FrameAt(float x) {
    object->GetTransform().SetPosition({x, 0.0f, 0.0f});
    world.Frames(1);
  }

  testing_support::TestWorld world;
  engine::SceneObject* object = nullptr;
  TrailRenderer* trail = nullptr;
};

// Moving 0.1 a frame, the trail takes a point every third frame (0.3 ≥ 0.25 from the last),
// each ageing by the frame's time, and lets go of those half a second old.
TEST_F(TrailRendererTest, APathLeavesPointsByMinimumDistanceThatAgeAndExpire) {
  FrameAt(0.0f);
  ASSERT_EQ(trail->Points().size(), 1u) << "the first point is taken at once";
  for (int k = 1; k <= 40; ++k) FrameAt(0.1f * static_cast<float>(k));
  // Points of frames 12, 15, …, 39 are left: those of frames 0..9 are 31 or more frames old.
  const auto points = trail->Points();
  ASSERT_EQ(points.size(), 10u);
  for (size_t i = 0; i < points.size(); ++i) {
    const int frame = 12 + 3 * static_cast<int>(i);
    SCOPED_TRACE(frame);
    EXPECT_NEAR(points[i].Position.x, 0.1f * static_cast<float>(frame), 1e-4f);
    EXPECT_NEAR(points[i].Age, static_cast<float>(40 - frame) / 60.0f, 1e-4f);
  }
  // Oldest first, each narrower and fainter than the next.
  const float oldest = points.front().Age;
  EXPECT_NEAR(trail->WidthAt(oldest), 1.0f - oldest / 0.5f, 1e-5f);
  EXPECT_NEAR(trail->ColorAt(oldest).a, 1.0f - oldest / 0.5f, 1e-5f);
  EXPECT_EQ(trail->ColorAt(0.0f), engine::Color(1.0f));
  EXPECT_EQ(trail->WidthAt(5.0f), 0.0f) << "past its time a point is drawn at the end values";

  // Standing still, nothing is added until every point has aged away; then the object's place
  // is the one point left (a trail of one point draws nothing).
  for (int k = 0; k < 20; ++k) FrameAt(4.0f);
  // Those of frames 33, 36 and 39 are still younger than 30 frames; 4.0 is 0.1 from the newest.
  EXPECT_EQ(trail->Points().size(), 3u);
  for (int k = 0; k < 20; ++k) FrameAt(4.0f);
  ASSERT_EQ(trail->Points().size(), 1u);
  EXPECT_EQ(trail->Points()[0].Position.x, 4.0f);
}

TEST_F(TrailRendererTest, NotEmittingAddsNothingAndDisablingForgetsEveryPoint) {
  for (int k = 0; k <= 6; ++k) FrameAt(0.1f * static_cast<float>(k));
  ASSERT_EQ(trail->Points().size(), 3u);
  trail->SetEmitting(false);
  for (int k = 7; k <= 12; ++k) FrameAt(0.1f * static_cast<float>(k));
  EXPECT_EQ(trail->Points().size(), 3u) << "old points stay and age";
  EXPECT_NEAR(trail->Points().back().Age, 6.0f / 60.0f, 1e-4f);
  trail->SetEmitting(true);

  // Disabled and moved far away, then enabled: no streak from where it was.
  trail->SetEnabled(false);
  EXPECT_TRUE(trail->Points().empty());
  FrameAt(50.0f);
  EXPECT_TRUE(trail->Points().empty()) << "a disabled trail does not step";
  trail->SetEnabled(true);
  FrameAt(50.0f);
  ASSERT_EQ(trail->Points().size(), 1u);
  EXPECT_EQ(trail->Points()[0].Position.x, 50.0f);

  // The same when its object goes inactive.
  FrameAt(51.0f);
  ASSERT_EQ(trail->Points().size(), 2u);
  object->SetActive(false);
  EXPECT_TRUE(trail->Points().empty());
}

TEST(LineRendererTest, PointsInLocalSpaceFollowTheTransform) {
  testing_support::TestWorld world;
  engine::SceneObject& o = world.GetScene().CreateObject("Line");
  o.GetTransform().SetPosition({1.0f, 2.0f, 3.0f});
  auto& line = o.AddComponent<engine::LineRenderer>();
  EXPECT_EQ(line.WorldPosition(0), glm::vec3(1.0f, 2.0f, 3.0f)) << "an empty line is its object's point";
  const glm::vec3 points[] = {{0, 0, 0}, {1, 0, 0}};
  line.SetPositions(points);
  line.SetPosition(5, {9, 9, 9});
  EXPECT_EQ(line.PositionCount(), 2);
  EXPECT_EQ(line.WorldPosition(1), glm::vec3(1.0f, 0.0f, 0.0f));
  line.SetUseWorldSpace(false);
  EXPECT_EQ(line.WorldPosition(1), glm::vec3(2.0f, 2.0f, 3.0f));
}

}  // namespace
