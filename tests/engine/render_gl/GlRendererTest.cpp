#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/render/gl/ShaderProgram.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "tests/engine/render_gl/GlTestScene.h"

namespace {

using namespace render_gl_test;
using engine::Color;
using engine::Color32;

constexpr int kCx = kWidth / 2;
constexpr int kCy = kHeight / 2;

// Ambient light alone, full strength: lit programs then show their albedo exactly.
engine::LightingSettings FlatLight() {
  engine::LightingSettings l;
  l.Ambient = glm::vec3(1.0f);
  l.Color = glm::vec3(0.0f);
  return l;
}

// The x pixel where world x lands on the plane z = 0 for the fixture's camera.
int ScreenX(float worldX) {
  const float halfWidth = 10.0f * std::tan(glm::radians(30.0f)) * kWidth / kHeight;
  return static_cast<int>(std::lround(kCx + worldX / halfWidth * kCx));
}
int ScreenY(float worldY) {
  const float halfHeight = 10.0f * std::tan(glm::radians(30.0f));
  return static_cast<int>(std::lround(kCy + worldY / halfHeight * kCy));
}

// A face quad spanning 0..1 like the mine's, with per-vertex texture coordinates equal to its
// position.
std::unique_ptr<engine::Mesh> UnitQuad(glm::vec2 uvMin = {0, 0}, glm::vec2 uvMax = {1, 1}) {
  auto mesh = std::make_unique<engine::Mesh>();
  const glm::vec3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const glm::vec2 uv[] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  const std::uint32_t tris[] = {0, 2, 1, 0, 3, 2};
  mesh->SetVertices(v);
  mesh->SetUVs(uv);
  mesh->SetTriangles(tris);
  return mesh;
}

class GlDialectTest : public ::testing::TestWithParam<engine::GlApi> {};

// The phone's dialect is exercised for real: Mesa offers ES 3.0 contexts, so every program is
// built from the same sources in both and draws the same picture.
TEST_P(GlDialectTest, EveryProgramBuildsAndDrawsTheSameCube) {
  GlFixture gl(GetParam());
  EXPECT_EQ(gl.renderer->Dialect(), GetParam() == engine::GlApi::Es30 ? engine::ShaderDialect::Es300
                                                                      : engine::ShaderDialect::Core330);
  SceneFixture s;
  s.AddMesh(&s.cube, s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1)), {0, 0, 0});
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(gl.Pixel(2, 2), (std::array<int, 3>{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Dialects, GlDialectTest,
                         ::testing::Values(engine::GlApi::Core33, engine::GlApi::Es30));

TEST(GlRendererTest, RenderersSharingStateBecomeOneInstancedDrawWithTheirOwnColours) {
  GlFixture gl;
  SceneFixture s;
  engine::Material& shared = s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1));
  s.AddMesh(&s.cube, shared, {-2, 0, 0});
  engine::MeshRenderer& blocked = s.AddMesh(&s.cube, shared, {2, 0, 0});
  engine::MaterialPropertyBlock block;
  block.SetColor("_BaseColor", Color(0, 1, 0, 1));
  blocked.SetPropertyBlock(block);
  // An own instance that differs only in _BaseColor still joins the batch.
  engine::MeshRenderer& own = s.AddMesh(&s.cube, shared, {0, 2, 0});
  own.GetMaterial().SetColor("_BaseColor", Color(0, 0, 1, 1));

  const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
  EXPECT_EQ(stats.DrawCalls - stats.ShadowDrawCalls, 1);
  EXPECT_EQ(stats.ShadowDrawCalls, 1);
  EXPECT_EQ(stats.Instances, 3);
  EXPECT_EQ(stats.Triangles, 2 * 3 * 12);
  EXPECT_EQ(gl.Pixel(ScreenX(-2), kCy), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(gl.Pixel(ScreenX(2), kCy), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(gl.Pixel(kCx, ScreenY(2)), (std::array<int, 3>{0, 0, 255}));

  // A different texture is a different draw.
  engine::Texture2D white(1, 1, Color32(255, 255, 255, 255));
  blocked.GetMaterial().SetTexture("_BaseMap", &white);
  EXPECT_EQ(gl.Draw(s.world.GetScene()).DrawCalls - gl.renderer->Stats().ShadowDrawCalls, 2);
  EXPECT_EQ(gl.Pixel(ScreenX(2), kCy), (std::array<int, 3>{0, 255, 0}));
}

TEST(GlRendererTest, EachSubMeshDrawsWithItsMaterialSlot) {
  GlFixture gl;
  SceneFixture s;
  // Two quads side by side, one per sub-mesh.
  engine::Mesh mesh;
  const glm::vec3 v[] = {{-2, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-2, 1, 0},
                         {0, -1, 0},  {2, -1, 0}, {2, 1, 0}, {0, 1, 0}};
  mesh.SetVertices(v);
  const std::uint32_t left[] = {0, 1, 2, 0, 2, 3};
  const std::uint32_t right[] = {4, 5, 6, 4, 6, 7};
  mesh.SetTriangles(left, 0);
  mesh.SetTriangles(right, 1);
  engine::MeshRenderer& r = s.AddMesh(&mesh, s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1)), {0, 0, 0});
  r.SetSharedMaterial(&s.NewMaterial("Unlit/Color", Color(0, 0, 1, 1)), 1);
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(ScreenX(-1), kCy), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(gl.Pixel(ScreenX(1), kCy), (std::array<int, 3>{0, 0, 255}));
}

// The face's contract: cells from _TilingScale, holes where the mask's A is 0, and the atlas
// band from G and _AtlasNum (G = round(255 / n x (level - 1)), halves to even).
TEST(GlRendererTest, MineFaceShowsEachCellsBandAndCutsHolesWithPartialUploads) {
  GlFixture gl;
  gl.renderer->SetLighting(FlatLight());
  SceneFixture s;
  const Color32 bands[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  engine::Texture2D atlas(8, 2);
  atlas.SetFilter(engine::FilterMode::Point);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 2; ++y) atlas.SetPixel(x, y, bands[x / 2]);
  }
  atlas.Apply();
  engine::Texture2D mask(4, 1);
  mask.SetFilter(engine::FilterMode::Point);
  const std::uint8_t g[4] = {0, 64, 128, 191};  // levels 1..4 of 4
  for (int x = 0; x < 4; ++x) mask.SetPixel(x, 0, Color32(0, g[x], 0, 255));
  mask.Apply();

  auto face = UnitQuad();
  engine::Material& m = s.NewMaterial("Mine/Face");
  m.SetTexture("_BaseMap", &atlas);
  m.SetTexture("_MaskMap", &mask);
  m.SetVector("_TilingScale", {4, 1, 0, 0});
  m.SetInt("_AtlasNum", 4);
  s.AddMesh(face.get(), m, {-4, -1, 0}, {8, 2, 1});

  const engine::FrameStats& first = gl.Draw(s.world.GetScene());
  EXPECT_EQ(first.TextureUploads, 2);
  for (int cell = 0; cell < 4; ++cell) {
    const Color32 b = bands[cell];
    EXPECT_EQ(gl.Pixel(ScreenX(-3.0f + 2.0f * cell), kCy), (std::array<int, 3>{b.r, b.g, b.b}))
        << "cell " << cell;
  }

  // A quiet frame sends nothing.
  EXPECT_EQ(gl.Draw(s.world.GetScene()).TextureUploads, 0);

  // One broken cell: one texel travels, and the hole shows the background.
  Color32 broken = mask.GetPixel(2, 0);
  broken.a = 0;
  mask.SetPixel(2, 0, broken);
  mask.Apply();
  const engine::FrameStats& after = gl.Draw(s.world.GetScene());
  EXPECT_EQ(after.TextureUploads, 1);
  EXPECT_EQ(after.UploadedTexels, 1);
  EXPECT_EQ(gl.Pixel(ScreenX(1.0f), kCy), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(gl.Pixel(ScreenX(3.0f), kCy), (std::array<int, 3>{255, 255, 0}));
}

TEST(GlRendererTest, MineWallTakesItsBandFromTheMeshTextureCoordinates) {
  GlFixture gl;
  gl.renderer->SetLighting(FlatLight());
  SceneFixture s;
  engine::Texture2D atlas(4, 1);
  atlas.SetFilter(engine::FilterMode::Point);
  atlas.SetPixel(0, 0, {255, 0, 0, 255});
  atlas.SetPixel(1, 0, {0, 255, 0, 255});
  atlas.SetPixel(2, 0, {0, 0, 255, 255});
  atlas.SetPixel(3, 0, {255, 255, 255, 255});
  atlas.Apply();
  auto wall = UnitQuad({0.5f, 0.0f}, {0.75f, 1.0f});  // level 3 of 4
  engine::Material& m = s.NewMaterial("Mine/Wall");
  m.SetTexture("_BaseMap", &atlas);
  s.AddMesh(wall.get(), m, {-1, -1, 0}, {2, 2, 1});
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{0, 0, 255}));
}

TEST(GlRendererTest, GeometryNearerThanTheNearPlaneIsClipped) {
  GlFixture gl;
  SceneFixture s;
  s.camera->SetNearClipPlane(0.3f);
  engine::MeshRenderer& r =
      s.AddMesh(&s.cube, s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1)), {0, 0, -9.85f}, glm::vec3(0.1f));
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{0, 0, 0}));
  r.GetTransform().SetPosition({0, 0, -9.0f});
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{255, 0, 0}));
}

TEST(GlRendererTest, MainLightCastsShadowsOnlyWithAShadowMap) {
  GlFixture gl;
  engine::LightingSettings light;
  light.Direction = {0.5f, 0.0f, 1.0f};
  light.Ambient = glm::vec3(0.2f);
  light.Intensity = 0.6f;
  light.ShadowStrength = 1.0f;
  gl.renderer->SetLighting(light);
  SceneFixture s;
  engine::Material& white = s.NewMaterial("Lit", Color(1, 1, 1, 1));
  s.AddMesh(&s.quad, white, {0, 0, 5}, {30, 30, 1});
  s.AddMesh(&s.cube, white, {0, 0, 0}, glm::vec3(2.0f));

  // The cube's shadow falls 2.5 units to the right of it on the wall behind.
  const int shaded = ScreenX(2.5f * 10.0f / 15.0f);
  const int lit = ScreenX(-2.5f * 10.0f / 15.0f);
  gl.Draw(s.world.GetScene());
  EXPECT_GT(gl.Pixel(lit, kCy)[0] - gl.Pixel(shaded, kCy)[0], 50);

  engine::RenderPreset noShadows = gl.renderer->Preset();
  noShadows.ShadowMapResolution = 0;
  gl.renderer->SetPreset(noShadows);
  const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
  EXPECT_EQ(stats.ShadowDrawCalls, 0);
  EXPECT_LE(std::abs(gl.Pixel(lit, kCy)[0] - gl.Pixel(shaded, kCy)[0]), 2);
}

TEST(GlRendererTest, ParticlesOfAnEffectAreOneInstancedDraw) {
  GlFixture gl;
  SceneFixture s;
  engine::SceneObject& o = s.world.GetScene().CreateObject("Effect");
  auto& effect = o.AddComponent<engine::ParticleSystem>();
  effect.SetPlayOnAwake(false);
  engine::EmitParams p;
  p.Position = glm::vec3(0.0f);
  p.Velocity = glm::vec3(0.0f);
  p.StartColor = Color(0, 1, 0, 1);
  p.StartSize = 2.0f;
  effect.Emit(p, 5);
  const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
  EXPECT_EQ(stats.Particles, 5);
  EXPECT_EQ(stats.DrawCalls, 1);
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(gl.Pixel(ScreenX(1.5f), kCy), (std::array<int, 3>{0, 0, 0}));
}

// Any pixel of the rectangle brighter than `threshold` in red.
bool AnyBright(const GlFixture& gl, int x0, int y0, int x1, int y1, int threshold = 200) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (gl.Pixel(x, y)[0] > threshold) return true;
    }
  }
  return false;
}

TEST(GlRendererTest, WorldTextIsDrawnCentredOnItsTransform) {
  GlFixture gl;
  SceneFixture s;
  engine::SceneObject& o = s.world.GetScene().CreateObject("Label");
  auto& label = o.AddComponent<engine::WorldTextLabel>();
  label.SetText("H");
  label.SetFontSize(3.0f);
  const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
  EXPECT_EQ(stats.Glyphs, 1);
  EXPECT_EQ(stats.DrawCalls, 1);
  EXPECT_TRUE(AnyBright(gl, kCx - 10, kCy - 10, kCx + 10, kCy + 10));
  EXPECT_FALSE(AnyBright(gl, 0, 0, kWidth, kCy - 30));

  label.SetAlpha(0.0f);
  EXPECT_EQ(gl.Draw(s.world.GetScene()).DrawCalls, 0);
}

TEST(GlRendererTest, CanvasImagesAndTextsAreDrawnInTheirRectanglesInOneBatch) {
  GlFixture gl;
  SceneFixture s;
  engine::SceneObject& root = s.world.GetScene().CreateObject("Canvas");
  auto& canvas = root.AddComponent<engine::Canvas>();
  canvas.SetScaleMode(engine::CanvasScaleMode::ConstantPixelSize);
  engine::SceneObject& panel = s.world.GetScene().CreateObject("Panel", &root.GetTransform());
  auto& rect = panel.AddComponent<engine::UIRect>();
  rect.SetAnchors({0, 0}, {0, 0});
  rect.SetPivot({0, 0});
  rect.SetAnchoredPosition({10, 20});
  rect.SetSizeDelta({30, 40});
  panel.AddComponent<engine::UIImage>().SetColor({1, 0, 0, 1});
  engine::SceneObject& caption = s.world.GetScene().CreateObject("Caption", &root.GetTransform());
  auto& captionRect = caption.AddComponent<engine::UIRect>();
  captionRect.SetAnchors({0, 1}, {1, 1});
  captionRect.SetPivot({0.5f, 1});
  captionRect.SetSizeDelta({0, 50});
  auto& text = caption.AddComponent<engine::UIText>();
  text.SetText("II");
  text.SetFontSize(40);

  const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
  EXPECT_EQ(stats.DrawCalls, 1);
  EXPECT_EQ(stats.Glyphs, 2);
  EXPECT_EQ(gl.Pixel(25, 40), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(gl.Pixel(5, 5), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(gl.Pixel(45, 40), (std::array<int, 3>{0, 0, 0}));
  EXPECT_TRUE(AnyBright(gl, 20, kHeight - 50, kWidth - 20, kHeight));
  EXPECT_FALSE(AnyBright(gl, 45, 70, kWidth, kHeight - 60));
}

struct PresetCase {
  float Scale;
  int Msaa;
};

class GlPresetTest : public ::testing::TestWithParam<PresetCase> {};

// Whatever the scale and samples, the picture comes back at the screen's size; multisampling
// shows as partly covered pixels along a slanted edge.
TEST_P(GlPresetTest, SceneIsDrawnOffscreenAndShownAtScreenSize) {
  GlFixture gl;
  engine::RenderPreset preset;
  preset.RenderScale = GetParam().Scale;
  preset.MsaaSamples = GetParam().Msaa;
  gl.renderer->SetPreset(preset);
  SceneFixture s;
  engine::MeshRenderer& r =
      s.AddMesh(&s.cube, s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1)), {0, 0, 0}, glm::vec3(3.0f));
  r.GetTransform().SetLocalEulerAngles({0, 0, 30});
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(gl.Pixel(1, 1), (std::array<int, 3>{0, 0, 0}));
  int partial = 0;
  for (int x = 0; x < kWidth; ++x) {
    const int red = gl.Pixel(x, kCy + 12)[0];
    partial += red > 0 && red < 255;
  }
  const bool smooth = GetParam().Msaa > 1 || GetParam().Scale < 1.0f;
  EXPECT_EQ(partial > 0, smooth);
}

INSTANTIATE_TEST_SUITE_P(Presets, GlPresetTest,
                         ::testing::Values(PresetCase{1.0f, 1}, PresetCase{0.5f, 1}, PresetCase{1.0f, 4},
                                           PresetCase{0.5f, 4}));

TEST(GlRendererTest, WithoutAMainCameraOnlyTheBackgroundIsCleared) {
  GlFixture gl;
  SceneFixture s;
  s.AddMesh(&s.cube, s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1)), {0, 0, 0});
  s.camera->Object().SetTag("Untagged");
  const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
  EXPECT_EQ(stats.DrawCalls, 0);
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
