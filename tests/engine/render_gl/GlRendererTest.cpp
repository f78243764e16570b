#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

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

// The centre pixel, (45, 80) on the 90 by 160 screen, is where the camera's axis and so the world
// origin lands.
constexpr int kCx = kWidth / 2;
constexpr int kCy = kHeight / 2;

// The x pixel where world x lands on the plane z = 0 for the fixture's camera.
int ScreenX(float worldX) {
  // The camera is 10 units from the plane and 30 degrees is half its vertical field of view, so
  // half the height is 5.77 units and half the width 5.77 * 90 / 160 = 3.25. World x = 2 then
  // lands on 45 + 2 / 3.25 * 45, about pixel 73. Points off the plane z = 0 must first be scaled
  // by 10 / distance.
  const float halfWidth = 10.0f * std::tan(glm::radians(30.0f)) * kWidth / kHeight;
  return static_cast<int>(std::lround(kCx + worldX / halfWidth * kCx));
}
int ScreenY(float worldY) {
  // Rows count upwards from the bottom, as Pixel does, so a positive y gives a higher row: y = 2
  // lands on row 108.
  const float halfHeight = 10.0f * std::tan(glm::radians(30.0f));
  return static_cast<int>(std::lround(kCy + worldY / halfHeight * kCy));
}

// The parameter is the API that the window's context is created with.
class GlDialectTest : public ::testing::TestWithParam<engine::GlApi> {};

// The phone's dialect is exercised for real: Mesa offers ES 3.0 contexts, so every program is
// built from the same sources in both and draws the same picture. Every definition of the shader
// folder is built, modules' included.
TEST_P(GlDialectTest, EveryProgramBuildsAndDrawsTheSameCube) {
  GlFixture gl(GetParam());
  EXPECT_EQ(gl.renderer->Dialect(), GetParam() == engine::GlApi::Es30 ? engine::ShaderDialect::Es300
                                                                      : engine::ShaderDialect::Core330);
  int programs = 0;
  // Walks subfolders too, so a definition added anywhere below the folder is tested without being
  // listed here.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TestShaderDir())) {
    if (entry.path().extension() != ".json") continue;
    // Turns a path into the name materials use: Unlit/Color.json below the folder becomes
    // "Unlit/Color", with forward slashes on any platform.
    const std::string name =
        std::filesystem::relative(entry.path(), TestShaderDir()).replace_extension().generic_string();
    EXPECT_NO_THROW(gl.renderer->Prepare(name)) << name;
    ++programs;
  }
  // Guards against a wrong or empty folder, where the loop would check nothing and still pass.
  EXPECT_GE(programs, 4);
  SceneFixture s;
  s.AddMesh(&s.cube, s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1)), {0, 0, 0});
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(gl.Pixel(2, 2), (std::array<int, 3>{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Dialects, GlDialectTest,
                         ::testing::Values(engine::GlApi::Core33, engine::GlApi::Es30));

// Three renderers take their colour from three sources: the shared material, a property block and
// an own material instance. None of these may split the batch, and each cube must still show its
// own colour.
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
  // A cube has 12 triangles and the three cubes are drawn twice, once into the shadow map and once
  // into the picture: 72 in all.
  EXPECT_EQ(stats.Triangles, 2 * 3 * 12);
  EXPECT_EQ(gl.Pixel(ScreenX(-2), kCy), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(gl.Pixel(ScreenX(2), kCy), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(gl.Pixel(kCx, ScreenY(2)), (std::array<int, 3>{0, 0, 255}));

  // A different texture is a different draw.
  engine::Texture2D white(1, 1, Color32(255, 255, 255, 255));
  // GetMaterial gives this renderer its own instance, so the other cubes keep their texture. The
  // texture is white, so the cube must stay green from its block, and only the number of draws
  // changes.
  blocked.GetMaterial().SetTexture("_BaseMap", &white);
  EXPECT_EQ(gl.Draw(s.world.GetScene()).DrawCalls - gl.renderer->Stats().ShadowDrawCalls, 2);
  EXPECT_EQ(gl.Pixel(ScreenX(2), kCy), (std::array<int, 3>{0, 255, 0}));
}

TEST(GlRendererTest, EachSubMeshDrawsWithItsMaterialSlot) {
  GlFixture gl;
  SceneFixture s;
  // Two quads side by side, one per sub-mesh.
  engine::Mesh mesh;
  // The quads meet at x = 0 but repeat the two vertices there, so the first sub-mesh uses indices
  // 0 to 3 and the second 4 to 7.
  const glm::vec3 v[] = {{-2, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-2, 1, 0},
                         {0, -1, 0},  {2, -1, 0}, {2, 1, 0}, {0, 1, 0}};
  mesh.SetVertices(v);
  const std::uint32_t left[] = {0, 1, 2, 0, 2, 3};
  const std::uint32_t right[] = {4, 5, 6, 4, 6, 7};
  mesh.SetTriangles(left, 0);
  mesh.SetTriangles(right, 1);
  engine::MeshRenderer& r = s.AddMesh(&mesh, s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1)), {0, 0, 0});
  // AddMesh has filled slot 0 only; slot 1 colours the second sub-mesh.
  r.SetSharedMaterial(&s.NewMaterial("Unlit/Color", Color(0, 0, 1, 1)), 1);
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(ScreenX(-1), kCy), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(gl.Pixel(ScreenX(1), kCy), (std::array<int, 3>{0, 0, 255}));
}

// A quad from x0 to x1, y -1 to 1, on the plane z = 0.
void MakeQuad(engine::Mesh& mesh, float x0, float x1) {
  const glm::vec3 v[] = {{x0, -1, 0}, {x1, -1, 0}, {x1, 1, 0}, {x0, 1, 0}};
  mesh.SetVertices(v);
  const std::uint32_t t[] = {0, 1, 2, 0, 2, 3};
  mesh.SetTriangles(t);
}

// The renderer keeps GPU copies of meshes by address and version. A mesh made where a drawn one was
// freed, by the same calls (so with as many edits, and often the same vertex storage), is drawn with
// its own geometry; a copy of a drawn mesh draws its own content, and so does the original after
// the copy changes.
TEST(GlRendererTest, AMeshDrawsItsOwnGeometryEvenWhereAFreedOneStood) {
  GlFixture gl;
  SceneFixture s;
  // The optional's storage stays in place, so a mesh emplaced after a reset has the same address
  // as the freed one, which is the case under test.
  std::optional<engine::Mesh> slot(std::in_place);
  MakeQuad(*slot, -2.5f, -0.5f);
  engine::MeshRenderer& r = s.AddMesh(&*slot, s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1)), {0, 0, 0});
  engine::MeshFilter& filter = *r.Object().GetComponent<engine::MeshFilter>();
  const std::array<int, 3> red{255, 0, 0}, black{0, 0, 0};
  gl.Draw(s.world.GetScene());
  ASSERT_EQ(gl.Pixel(ScreenX(-1.5f), kCy), red);
  ASSERT_EQ(gl.Pixel(ScreenX(1.5f), kCy), black);

  // From here the filter points at a destroyed mesh, so no frame may be drawn until the slot is
  // filled and set again.
  slot.reset();
  slot.emplace();
  MakeQuad(*slot, 0.5f, 2.5f);
  filter.SetSharedMesh(&*slot);
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(ScreenX(1.5f), kCy), red) << "the new mesh's geometry";
  EXPECT_EQ(gl.Pixel(ScreenX(-1.5f), kCy), black) << "not the freed mesh's";

  // The filter's own copy, edited, draws its edit; the original, shown elsewhere, stays as it was.
  s.AddMesh(&*slot, s.NewMaterial("Unlit/Color", Color(0, 0, 1, 1)), {0, 0, 1});
  // The blue quad stands one unit farther back. Had this edit not reached the screen, the red quad
  // would still cover the right side and hide it.
  MakeQuad(filter.GetMesh(), -2.5f, -0.5f);
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(ScreenX(-1.5f), kCy), red);
  EXPECT_EQ(gl.Pixel(ScreenX(1.5f), kCy), (std::array<int, 3>{0, 0, 255}));
}

// A program's own properties reach the uniforms of the same name (a float and a matrix here), and
// its instanced ones the attributes of the same name, instance by instance, in one draw.
TEST(GlRendererTest, PropertiesReachUniformsAndInstancedPropertiesEachInstanceInOneDraw) {
  GlFixture gl;
  SceneFixture s;
  engine::Material& m = s.NewMaterial("Test/Tinted");
  // The gain shows in the expected pixels: 0.4 * 255 = 102. The red tint comes out green through
  // the matrix, while blue and white are unchanged by the swap.
  m.SetFloat("_Gain", 0.4f);
  // Swaps red and green.
  m.SetMatrix("_Mix", glm::mat4(glm::vec4(0, 1, 0, 0), glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0),
                                glm::vec4(0, 0, 0, 1)));
  const glm::vec4 tints[] = {{1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    engine::MeshRenderer& r = s.AddMesh(&s.cube, m, {-3.0f + 3.0f * static_cast<float>(i), 0, 0});
    // Without shadow casters the total of draw calls is the colour pass alone, so it can be
    // compared with 1 directly.
    r.SetCastShadows(false);
    engine::MaterialPropertyBlock block;
    block.SetVector("_Tint", tints[i]);
    r.SetPropertyBlock(block);
  }
  const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
  EXPECT_EQ(stats.DrawCalls, 1);
  EXPECT_EQ(stats.Instances, 3);
  EXPECT_EQ(gl.Pixel(ScreenX(-3), kCy), (std::array<int, 3>{0, 102, 0}));
  EXPECT_EQ(gl.Pixel(ScreenX(0), kCy), (std::array<int, 3>{0, 0, 102}));
  EXPECT_EQ(gl.Pixel(ScreenX(3), kCy), (std::array<int, 3>{102, 102, 102}));
}

TEST(GlRendererTest, GeometryNearerThanTheNearPlaneIsClipped) {
  GlFixture gl;
  SceneFixture s;
  s.camera->SetNearClipPlane(0.3f);
  // The cube is 0.1 wide and centred 0.15 from the camera, so it spans distances 0.10 to 0.20,
  // wholly before the near plane at 0.3. Moved to z = -9 it spans 0.95 to 1.05 and must appear.
  engine::MeshRenderer& r =
      s.AddMesh(&s.cube, s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1)), {0, 0, -9.85f}, glm::vec3(0.1f));
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{0, 0, 0}));
  r.GetTransform().SetPosition({0, 0, -9.0f});
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{255, 0, 0}));
}

// A program that culls back faces draws a quad only from the side it faces (its front winds
// counter-clockwise seen from outside, as every mesh's does); one that does not draws both sides.
// Culling is the program's own: the draw after it, of a program that does not cull, shows both.
TEST(GlRendererTest, AProgramThatCullsBackFacesDrawsOnlyTheSideFacingTheCamera) {
  GlFixture gl;
  SceneFixture s;
  // The quad faces -Z, toward the camera; turned half a turn about Y it faces away.
  engine::MeshRenderer& culled =
      s.AddMesh(&s.quad, s.NewMaterial("Test/Culled", Color(1, 0, 0, 1)), {-2, 0, 0}, glm::vec3(3.0f));
  engine::MeshRenderer& plain =
      s.AddMesh(&s.quad, s.NewMaterial("Unlit/Color", Color(0, 1, 0, 1)), {2, 0, 0}, glm::vec3(3.0f));
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(ScreenX(-2), kCy), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(gl.Pixel(ScreenX(2), kCy), (std::array<int, 3>{0, 255, 0}));
  for (engine::MeshRenderer* r : {&culled, &plain})
    r->GetTransform().SetLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(ScreenX(-2), kCy), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(gl.Pixel(ScreenX(2), kCy), (std::array<int, 3>{0, 255, 0}));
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
  engine::MeshRenderer& wall = s.AddMesh(&s.quad, white, {0, 0, 5}, {30, 30, 1});
  engine::MeshRenderer& cube = s.AddMesh(&s.cube, white, {0, 0, 0}, glm::vec3(2.0f));

  // The cube's shadow falls 2.5 units to the right of it on the wall behind.
  const int shaded = ScreenX(2.5f * 10.0f / 15.0f);
  const int lit = ScreenX(-2.5f * 10.0f / 15.0f);
  EXPECT_GT(gl.Draw(s.world.GetScene()).ShadowDrawCalls, 0);
  EXPECT_GT(gl.Pixel(lit, kCy)[0] - gl.Pixel(shaded, kCy)[0], 50);

  // Nothing that casts: no shadow pass, and the wall is lit alike everywhere.
  for (engine::MeshRenderer* r : {&wall, &cube}) r->SetCastShadows(false);
  EXPECT_EQ(gl.Draw(s.world.GetScene()).ShadowDrawCalls, 0);
  EXPECT_LE(std::abs(gl.Pixel(lit, kCy)[0] - gl.Pixel(shaded, kCy)[0]), 2);
  for (engine::MeshRenderer* r : {&wall, &cube}) r->SetCastShadows(true);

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
  // Keeps the effect from starting by itself, so the five particles emitted below are the only
  // ones counted.
  effect.SetPlayOnAwake(false);
  engine::EmitParams p;
  p.Position = glm::vec3(0.0f);
  p.Velocity = glm::vec3(0.0f);
  p.StartColor = Color(0, 1, 0, 1);
  // The particles stay at the origin and reach 1 unit to each side, so the probe at x = 1.5 must
  // be background.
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
  // The upper bounds are exclusive, so callers can pass kWidth and kHeight themselves.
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

  // A fully transparent label must be left out altogether, not drawn invisibly.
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
  // Anchors and pivot at the bottom-left corner make the position an offset in pixels, so the
  // panel covers x 10 to 40 and y 20 to 60. The probe (25, 40) is its centre.
  rect.SetAnchors({0, 0}, {0, 0});
  rect.SetPivot({0, 0});
  rect.SetAnchoredPosition({10, 20});
  rect.SetSizeDelta({30, 40});
  panel.AddComponent<engine::UIImage>().SetColor({1, 0, 0, 1});
  engine::SceneObject& caption = s.world.GetScene().CreateObject("Caption", &root.GetTransform());
  auto& captionRect = caption.AddComponent<engine::UIRect>();
  // Stretched along the top edge: a width delta of 0 means the full 90 pixels, and the height of
  // 50 covers rows 110 to 160.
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
  // The region between panel and caption, right of the panel, must stay empty, so text spilling
  // below its rectangle is noticed.
  EXPECT_FALSE(AnyBright(gl, 45, 70, kWidth, kHeight - 60));
}

// One pairing of render scale and samples per pixel; a sample count of 1 means no multisampling.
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
  // The tilt gives the cube slanted edges; upright ones could fall exactly between pixels and show
  // no partial cover.
  r.GetTransform().SetLocalEulerAngles({0, 0, 30});
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(gl.Pixel(1, 1), (std::array<int, 3>{0, 0, 0}));
  int partial = 0;
  for (int x = 0; x < kWidth; ++x) {
    // This row, 12 above the centre, crosses the outline on both sides. Red strictly between 0 and
    // 255 marks a pixel blended from cube and background.
    const int red = gl.Pixel(x, kCy + 12)[0];
    partial += red > 0 && red < 255;
  }
  // Enlarging a half-size picture blends neighbours too, so a scale below 1 softens edges even
  // with one sample. Only the case of full scale and one sample must have no blended pixel at all.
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
  // The camera stays in the scene but loses the tag that marks it as the main one, so the cube
  // must not be drawn.
  s.camera->Object().SetTag("Untagged");
  const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
  EXPECT_EQ(stats.DrawCalls, 0);
  EXPECT_EQ(gl.Pixel(kCx, kCy), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
