#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/LineRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "tests/engine/render_gl/GlTestScene.h"

namespace {

using namespace render_gl_test;
using engine::Color;

// The fixture's camera sees the plane z = 0 at this many pixels per world unit.
const float kPixelsPerUnit = (kHeight / 2.0f) / (10.0f * std::tan(glm::radians(30.0f)));

int ScreenX(float x) {
  return static_cast<int>(std::lround(kWidth / 2.0f + x * kPixelsPerUnit));
}
int ScreenY(float y) {
  return static_cast<int>(std::lround(kHeight / 2.0f + y * kPixelsPerUnit));
}

bool Lit(const std::array<int, 3>& p) {
  return p[0] + p[1] + p[2] > 30;
}

// The rows of column x that are not background.
int CoveredRows(const GlFixture& gl, int x) {
  int rows = 0;
  for (int y = 0; y < kHeight; ++y) rows += Lit(gl.Pixel(x, y)) ? 1 : 0;
  return rows;
}

// A part moved from x = -3 to 3 along y = 0 leaves a ribbon behind it: as wide as the start width
// where it is young, narrowing to the end width where it is old, red fading to blue; nothing is
// drawn ahead of the object. Drawn with the material's own program.
TEST(TrailRendererTest, APartMovingAcrossTheViewLeavesANarrowingFadingRibbon) {
  GlFixture gl;
  SceneFixture s;
  engine::SceneObject& part = s.world.GetScene().CreateObject("Part");
  auto& trail = part.AddComponent<engine::TrailRenderer>();
  trail.SetSharedMaterial(&s.NewMaterial("Unlit/Color"));
  trail.SetTime(1.0f);
  trail.SetMinVertexDistance(0.05f);
  trail.SetStartWidth(1.2f);
  trail.SetEndWidth(0.2f);
  trail.SetStartColor({1, 0, 0, 1});
  trail.SetEndColor({0, 0, 1, 1});
  for (int k = 0; k <= 50; ++k) {
    part.GetTransform().SetPosition({-3.0f + 0.1f * static_cast<float>(k), 0.0f, 0.0f});
    trail.Advance(1.0f / 60.0f);
  }
  const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
  EXPECT_EQ(stats.DrawCalls, 1);
  EXPECT_EQ(stats.ShadowDrawCalls, 0) << "trails cast no shadow";

  // Ages run from 0 at the head (x = 2) to 50 frames at the tail (x = -3).
  const auto widthAt = [&](float x) { return trail.WidthAt((2.0f - x) / 0.1f / 60.0f) * kPixelsPerUnit; };
  const int young = ScreenX(1.5f);
  const int old = ScreenX(-2.5f);
  EXPECT_NEAR(CoveredRows(gl, young), widthAt(1.5f), 1.5f);
  EXPECT_NEAR(CoveredRows(gl, old), widthAt(-2.5f), 1.5f);
  EXPECT_GT(CoveredRows(gl, young), 2 * CoveredRows(gl, old));
  const std::array<int, 3> head = gl.Pixel(young, ScreenY(0.0f));
  const std::array<int, 3> tail = gl.Pixel(old, ScreenY(0.0f));
  EXPECT_GT(head[0], 200);
  EXPECT_LT(head[2], 60);
  EXPECT_GT(tail[2], 150);
  EXPECT_LT(tail[0], 110);
  EXPECT_EQ(CoveredRows(gl, ScreenX(2.6f)), 0) << "ahead of the part";

  // Disabled, it draws nothing, and enabled again it starts afresh.
  trail.SetEnabled(false);
  trail.SetEnabled(true);
  EXPECT_EQ(gl.Draw(s.world.GetScene()).DrawCalls, 0);
}

// An L-shaped polyline in its object's space, of a given width and colours, is drawn along both
// legs; lines of one material share a draw, another material is another draw.
TEST(LineRendererTest, APolylineIsDrawnAlongEveryLegAtItsWidth) {
  GlFixture gl;
  SceneFixture s;
  engine::Material& green = s.NewMaterial("Unlit/Color");
  engine::SceneObject& o = s.world.GetScene().CreateObject("Line");
  o.GetTransform().SetPosition({0.0f, 1.0f, 0.0f});
  auto& line = o.AddComponent<engine::LineRenderer>();
  line.SetSharedMaterial(&green);
  line.SetUseWorldSpace(false);
  const glm::vec3 corner[] = {{-2, 0, 0}, {0, 0, 0}, {0, -3, 0}};
  line.SetPositions(corner);
  line.SetStartWidth(0.5f);
  line.SetEndWidth(0.5f);
  line.SetStartColor({0, 1, 0, 1});
  line.SetEndColor({0, 1, 0, 1});

  EXPECT_EQ(gl.Draw(s.world.GetScene()).DrawCalls, 1);
  EXPECT_EQ(gl.Pixel(ScreenX(-1.0f), ScreenY(1.0f)), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(gl.Pixel(ScreenX(0.0f), ScreenY(-1.0f)), (std::array<int, 3>{0, 255, 0}));
  EXPECT_FALSE(Lit(gl.Pixel(ScreenX(-1.0f), ScreenY(2.0f))));
  EXPECT_FALSE(Lit(gl.Pixel(ScreenX(1.0f), ScreenY(-1.0f))));
  EXPECT_NEAR(CoveredRows(gl, ScreenX(-1.0f)), 0.5f * kPixelsPerUnit, 1.5f);

  // A second line of the same material joins the draw; one of another material does not.
  auto& same = s.world.GetScene().CreateObject("Same").AddComponent<engine::LineRenderer>();
  same.SetSharedMaterial(&green);
  const glm::vec3 low[] = {{-2, -4, 0}, {2, -4, 0}};
  same.SetPositions(low);
  same.SetStartWidth(0.5f);
  same.SetEndWidth(0.5f);
  EXPECT_EQ(gl.Draw(s.world.GetScene()).DrawCalls, 1);
  EXPECT_TRUE(Lit(gl.Pixel(ScreenX(1.0f), ScreenY(-4.0f))));
  auto& other = s.world.GetScene().CreateObject("Other").AddComponent<engine::LineRenderer>();
  other.SetSharedMaterial(&s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1)));
  const glm::vec3 high[] = {{-2, 4, 0}, {2, 4, 0}};
  other.SetPositions(high);
  other.SetStartWidth(0.5f);
  other.SetEndWidth(0.5f);
  EXPECT_EQ(gl.Draw(s.world.GetScene()).DrawCalls, 2);
  EXPECT_EQ(gl.Pixel(ScreenX(1.0f), ScreenY(4.0f)), (std::array<int, 3>{255, 0, 0}));
}

}  // namespace
