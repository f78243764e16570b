#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/RenderTexture.h"
#include "engine/render/gl/NullRenderer.h"
#include "engine/render/gl/UploadTracker.h"
#include "tests/engine/render_gl/GlTestScene.h"

namespace {

using namespace render_gl_test;
using engine::Color;
using engine::RenderTexture;
using engine::TextureFormat;

// A second camera, looking at the origin from -Z like the fixture's, that draws into `target`.
engine::Camera& AddTargetCamera(SceneFixture& s, RenderTexture& target, glm::vec4 background) {
  engine::SceneObject& o = s.world.GetScene().CreateObject("TargetCamera");
  o.GetTransform().SetPosition({0.0f, 0.0f, -10.0f});
  engine::Camera& camera = o.AddComponent<engine::Camera>();
  camera.SetTargetTexture(&target);
  camera.SetBackgroundColor(background);
  return camera;
}

std::vector<glm::vec4> ReadAll(const RenderTexture& target, TextureFormat format) {
  engine::Texture2D copy(target.Width(), target.Height(), format);
  copy.ReadPixels(target, {0, 0, target.Width(), target.Height()});
  std::vector<glm::vec4> out;
  for (int y = 0; y < copy.Height(); ++y) {
    for (int x = 0; x < copy.Width(); ++x) out.push_back(copy.GetTexel(x, y));
  }
  return out;
}

// A camera draws a known scene (one cube in a colour outside 0..1 where the format allows it, on
// a half-transparent background) into a render texture of each format, and reading it back gives
// those values exactly: the cube in the middle, the background (alpha included) at the corners.
// Both dialects: float colour buffers are an extension on OpenGL ES 3.0, which Mesa offers.
class RenderTextureDialectTest : public ::testing::TestWithParam<engine::GlApi> {};

TEST_P(RenderTextureDialectTest, ACameraDrawsIntoEachFormatAndReadsBackExactly) {
  GlFixture gl(GetParam());
  struct Case {
    TextureFormat Format;
    glm::vec4 Cube;
  };
  for (const Case c : {Case{TextureFormat::RGBA8, {1.0f, 0.0f, 0.2f, 1.0f}},
                       Case{TextureFormat::RGBA16F, {-2.5f, 1000.0f, 0.125f, 1.0f}},
                       Case{TextureFormat::RGBA32F, {-2.5f, 123456.7890625f, 1e-3f, 1.0f}}}) {
    SCOPED_TRACE(engine::TextureFormatName(c.Format));
    SceneFixture s;
    s.camera->GetTransform().SetPosition({0.0f, 0.0f, 50.0f});  // the screen sees nothing
    RenderTexture target(32, 16, c.Format);
    const glm::vec4 background(0.0f, 0.25f, 0.5f, 0.5f);
    AddTargetCamera(s, target, background);
    engine::Material& value = s.NewMaterial("Test/Value");
    value.SetVector("_Value", c.Cube);
    s.AddMesh(&s.cube, value, {0, 0, 0}, glm::vec3(2.0f));
    gl.Draw(s.world.GetScene());
    const std::vector<glm::vec4> texels = ReadAll(target, c.Format);
    const auto at = [&](int x, int y) { return texels[static_cast<size_t>(y * target.Width() + x)]; };
    // Bytes hold k / 255.
    const auto stored = [&](glm::vec4 v) {
      return c.Format == TextureFormat::RGBA8 ? glm::round(v * 255.0f) / 255.0f : v;
    };
    const glm::vec4 expectedCube = stored(c.Cube);
    EXPECT_EQ(at(16, 8), expectedCube);
    EXPECT_EQ(at(0, 0), stored(background));
    EXPECT_EQ(at(31, 15), stored(background));
    // The camera's aspect is the texture's: the 2-unit cube seen from 10 units spans
    // 2 / (2 · 10 · tan 30°) of the height, about 2.8 of 16 rows, and as many columns.
    int cubeColumns = 0;
    for (int x = 0; x < target.Width(); ++x) cubeColumns += at(x, 8) == expectedCube ? 1 : 0;
    EXPECT_NEAR(cubeColumns, 3, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Dialects, RenderTextureDialectTest,
                         ::testing::Values(engine::GlApi::Core33, engine::GlApi::Es30));

// The screen's view samples what a camera drew into a render texture in the same frame; the
// main camera with a target draws into it rather than onto the screen.
TEST(RenderTextureTest, TheScreenShowsWhatACameraDrewThisFrame) {
  GlFixture gl;
  SceneFixture s;
  RenderTexture target(16, 16, TextureFormat::RGBA8);
  target.SetFilter(engine::FilterMode::Point);
  // The target camera sees a green cube far off to the side, where the screen camera does not look.
  engine::Camera& side = AddTargetCamera(s, target, {0.0f, 0.0f, 1.0f, 1.0f});
  side.GetTransform().SetPosition({100.0f, 0.0f, -10.0f});
  engine::MeshRenderer& cube =
      s.AddMesh(&s.cube, s.NewMaterial("Unlit/Color", Color(0, 1, 0, 1)), {100, 0, 0}, glm::vec3(4.0f));
  cube.SetCastShadows(false);
  // A quad in front of the screen camera shows the texture.
  engine::Material& screen = s.NewMaterial("Unlit/Texture");
  screen.SetTexture("_BaseMap", &target);
  s.AddMesh(&s.quad, screen, {0, 0, 0}, glm::vec3(4.0f)).SetCastShadows(false);

  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(kWidth / 2, kHeight / 2), (std::array<int, 3>{0, 255, 0})) << "the cube, in the middle";
  const int edge = static_cast<int>(
      std::lround(kWidth / 2 - 1.8f / (10.0f * std::tan(glm::radians(30.0f))) * kHeight / 2));
  EXPECT_EQ(gl.Pixel(edge, kHeight / 2), (std::array<int, 3>{0, 0, 255})) << "the target's background";

  // Moved this frame, the cube shows moved this frame.
  cube.GetTransform().SetPosition({100, 50, 0});
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(kWidth / 2, kHeight / 2), (std::array<int, 3>{0, 0, 255}));

  // Given a target, the main camera leaves the screen black.
  s.camera->SetTargetTexture(&target);
  gl.Draw(s.world.GetScene());
  EXPECT_EQ(gl.Pixel(kWidth / 2, kHeight / 2), (std::array<int, 3>{0, 0, 0}));
}

// Texels written on the CPU reach the GPU copy before it is read: over what a camera drew, and
// on a render texture no camera draws into; values a colour texture cannot hold come back whole.
TEST(RenderTextureTest, CpuWritesReachTheGpuCopyAndReadBack) {
  GlFixture gl;
  SceneFixture s;
  RenderTexture drawn(8, 8, TextureFormat::RGBA16F, false);
  AddTargetCamera(s, drawn, {1.0f, 2.0f, 3.0f, 4.0f});
  // Drawn into by no camera, but sampled on the screen, so the renderer holds a copy of it.
  RenderTexture written(4, 4, TextureFormat::RGBA32F, false);
  engine::Material& show = s.NewMaterial("Unlit/Texture");
  show.SetTexture("_BaseMap", &written);
  s.AddMesh(&s.quad, show, {0, 0, 0});
  gl.Draw(s.world.GetScene());
  ASSERT_EQ(written.Device(), static_cast<engine::RenderTextureDevice*>(gl.renderer.get()));

  drawn.SetTexel(3, 5, {-100.0f, 0.5f, 65504.0f, 0.0f});
  drawn.Apply();
  std::vector<glm::vec4> texels = ReadAll(drawn, TextureFormat::RGBA32F);
  EXPECT_EQ(texels[5 * 8 + 3], glm::vec4(-100.0f, 0.5f, 65504.0f, 0.0f));
  EXPECT_EQ(texels[5 * 8 + 4], glm::vec4(1.0f, 2.0f, 3.0f, 4.0f)) << "the rest keeps what was drawn";
  EXPECT_EQ(drawn.GetTexel(5, 5), glm::vec4(0.0f)) << "the CPU copy is not what the camera drew";

  const glm::vec4 bone(0.9999f, -0.0141f, 3.5e7f, -1e-7f);
  written.SetTexel(1, 2, bone);
  written.Apply();
  engine::Texture2D copy(4, 4, TextureFormat::RGBA32F);
  copy.ReadPixels(written, {0, 0, 4, 4});
  EXPECT_EQ(copy.GetTexel(1, 2), bone);
  EXPECT_EQ(copy.GetTexel(0, 0), glm::vec4(0.0f)) << "a new render texture is transparent black";
}

// What the GPU drew exists nowhere else, so a render texture's copy is kept however long it goes
// unused (plain textures' copies go after UploadTracker::kEvictAfterFrames frames).
TEST(RenderTextureTest, AnUnusedRenderTextureKeepsWhatWasDrawnIntoIt) {
  GlFixture gl;
  SceneFixture s;
  RenderTexture target(4, 4, TextureFormat::RGBA16F, false);
  engine::Camera& camera = AddTargetCamera(s, target, {5.0f, 6.0f, 7.0f, 8.0f});
  gl.Draw(s.world.GetScene());
  camera.SetTargetTexture(nullptr);
  for (std::int64_t i = 0; i <= engine::UploadTracker::kEvictAfterFrames; ++i) gl.Draw(s.world.GetScene());
  EXPECT_EQ(ReadAll(target, TextureFormat::RGBA16F)[5], glm::vec4(5.0f, 6.0f, 7.0f, 8.0f));
}

// The null renderer plans the same target views, so its counts match; with nothing drawn, its
// read-back gives the CPU texels. Either renderer forgets a render texture that dies before it.
TEST(RenderTextureTest, TheNullRendererCountsTargetViewsAndEitherSurvivesTheTexture) {
  GlFixture gl;
  engine::NullRenderer null;
  null.Resize(kWidth, kHeight);
  null.SetPreset(gl.renderer->Preset());
  SceneFixture s;
  auto target = std::make_unique<RenderTexture>(8, 8, TextureFormat::RGBA8);
  engine::Camera& camera = AddTargetCamera(s, *target, {0, 0, 0, 1});
  s.AddMesh(&s.cube, s.NewMaterial("Unlit/Color", Color(1, 0, 0, 1)), {0, 0, 0});

  const engine::FrameStats drawn = gl.Draw(s.world.GetScene());
  null.BeginFrame();
  null.RenderScene(s.world.GetScene());
  null.EndFrame();
  // Each view draws the cube, each with its own shadow pass.
  EXPECT_EQ(drawn.DrawCalls, 4);
  EXPECT_EQ(null.Stats().DrawCalls, drawn.DrawCalls);
  EXPECT_EQ(null.Stats().ShadowDrawCalls, drawn.ShadowDrawCalls);
  EXPECT_EQ(null.Stats().Instances, drawn.Instances);
  ASSERT_EQ(null.LastPlan().TargetViews.size(), 1u);

  // The GL renderer was the last to attach; this one is the null renderer's texture.
  RenderTexture own(2, 2, TextureFormat::RGBA16F);
  own.SetTexel(1, 1, {7.0f, -7.0f, 0.0f, 1.0f});
  camera.SetTargetTexture(&own);
  null.BeginFrame();
  null.RenderScene(s.world.GetScene());
  null.EndFrame();
  engine::Texture2D copy(2, 2, TextureFormat::RGBA16F);
  copy.ReadPixels(own, {0, 0, 2, 2});
  EXPECT_EQ(copy.GetTexel(1, 1), glm::vec4(7.0f, -7.0f, 0.0f, 1.0f));

  // Both renderers hold the first texture; it dies, and both go on drawing.
  camera.SetTargetTexture(nullptr);
  target.reset();
  gl.Draw(s.world.GetScene());
  null.BeginFrame();
  null.RenderScene(s.world.GetScene());
  null.EndFrame();
  EXPECT_EQ(null.Stats().DrawCalls, 2);
}

}  // namespace
