#include <gtest/gtest.h>

#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/render/gl/NullRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "tests/engine/render_gl/GlTestScene.h"

namespace {

using namespace render_gl_test;
using engine::Color;
using engine::Color32;

// A small match: a mine face with its mask, diggers sharing a body material in two colours (one
// behind the camera), an effect, a name label and a HUD line.
struct MatchLike : SceneFixture {
  MatchLike() : atlas(8, 2, Color32(200, 150, 100, 255)), mask(4, 4, Color32(0, 0, 0, 255)) {
    atlas.Apply();
    mask.SetFilter(engine::FilterMode::Point);
    mask.Apply();
    engine::Material& face = NewMaterial("Test/TwoMaps");
    face.SetTexture("_BaseMap", &atlas);
    face.SetTexture("_MaskMap", &mask);
    face.SetVector("_TilingScale", {4, 4, 0, 0});
    face.SetInt("_AtlasNum", 4);
    AddMesh(&quad, face, {0, 0, 1}, {8, 8, 1}).SetCastShadows(false);
    engine::Material& body = NewMaterial("Lit", Color(1, 0.5f, 0, 1));
    for (int i = 0; i < 4; ++i) {
      engine::MeshRenderer& digger = AddMesh(&cube, body, {-3.0f + 2.0f * i, 0, 0});
      engine::MaterialPropertyBlock block;
      block.SetColor("_BaseColor", Color(0.2f * i, 0.3f, 1.0f, 1.0f));
      digger.SetPropertyBlock(block);
    }
    AddMesh(&cube, body, {0, 0, -30});  // behind the camera

    engine::SceneObject& fx = world.GetScene().CreateObject("Effect");
    auto& effect = fx.AddComponent<engine::ParticleSystem>();
    effect.SetPlayOnAwake(false);
    effect.Emit(7);
    engine::SceneObject& name = world.GetScene().CreateObject("Name");
    name.AddComponent<engine::WorldTextLabel>().SetText("Rock 1");

    engine::SceneObject& root = world.GetScene().CreateObject("Hud");
    root.AddComponent<engine::Canvas>();
    engine::SceneObject& timer = world.GetScene().CreateObject("Timer", &root.GetTransform());
    timer.AddComponent<engine::UIRect>();
    timer.AddComponent<engine::UIImage>().SetColor({0, 0, 0, 0.5f});
    timer.AddComponent<engine::UIText>().SetText("1:59");
  }

  void BreakCell(int x, int y) {
    Color32 c = mask.GetPixel(x, y);
    c.a = 0;
    mask.SetPixel(x, y, c);
    mask.Apply();
  }

  engine::Texture2D atlas;
  engine::Texture2D mask;
};

// Both renderers draw from the same plan: for the same scene and the same changes they must
// report the same work, frame after frame, uploads included.
TEST(NullRendererTest, CountsWhatTheGlRendererDraws) {
  GlFixture gl;
  MatchLike a;
  MatchLike b;
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  null.SetPreset(gl.renderer->Preset());
  for (int frame = 0; frame < 4; ++frame) {
    if (frame == 2) {
      a.BreakCell(1, 2);
      b.BreakCell(1, 2);
      a.BreakCell(3, 3);
      b.BreakCell(3, 3);
    }
    const engine::FrameStats g = gl.Draw(a.world.GetScene());
    null.BeginFrame();
    null.RenderScene(b.world.GetScene());
    null.EndFrame();
    const engine::FrameStats& n = null.Stats();
    SCOPED_TRACE("frame " + std::to_string(frame));
    EXPECT_EQ(n.DrawCalls, g.DrawCalls);
    EXPECT_EQ(n.ShadowDrawCalls, g.ShadowDrawCalls);
    EXPECT_EQ(n.TextureUploads, g.TextureUploads);
    EXPECT_EQ(n.UploadedTexels, g.UploadedTexels);
    EXPECT_EQ(n.Triangles, g.Triangles);
    EXPECT_EQ(n.Instances, g.Instances);
    EXPECT_EQ(n.Particles, g.Particles);
    EXPECT_EQ(n.Glyphs, g.Glyphs);
  }
}

TEST(NullRendererTest, BatchesCullsAndUploadsByTheSameRules) {
  MatchLike s;
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  const auto frame = [&] {
    null.BeginFrame();
    null.RenderScene(s.world.GetScene());
    null.EndFrame();
    return null.Stats();
  };
  const engine::FrameStats first = frame();
  // Face and four diggers in view (the fifth is behind the camera): 2 main draws; the diggers
  // cast (the face does not): 1 shadow draw; particles, world text and HUD: 1 each.
  EXPECT_EQ(first.Instances, 5);
  EXPECT_EQ(first.ShadowDrawCalls, 1);
  EXPECT_EQ(first.DrawCalls, 6);
  // Atlas, mask and the font atlas, each whole.
  EXPECT_EQ(first.TextureUploads, 3);
  EXPECT_EQ(frame().TextureUploads, 0);

  // Changes to a texture nobody sees wait; they travel, merged, once it is in view again.
  engine::MeshRenderer* face = s.world.GetScene().FindFirstComponent<engine::MeshRenderer>();
  face->Object().SetActive(false);
  s.BreakCell(0, 0);
  EXPECT_EQ(frame().TextureUploads, 0);
  s.BreakCell(3, 3);
  EXPECT_EQ(frame().TextureUploads, 0);
  face->Object().SetActive(true);
  const engine::FrameStats back = frame();
  EXPECT_EQ(back.TextureUploads, 1);
  EXPECT_EQ(back.UploadedTexels, 16);  // the union of (0, 0) and (3, 3)
}

TEST(NullRendererTest, TransparentQueuesDrawAfterOpaqueFarthestFirstAndCastNoShadow) {
  SceneFixture s;
  engine::Material& glass = s.NewMaterial("Lit", Color(1, 1, 1, 0.5f));
  glass.SetRenderQueue(3000);
  engine::Material& rock = s.NewMaterial("Lit");
  engine::Material& glass2 = s.NewMaterial("Unlit/Color", Color(1, 1, 1, 0.5f));
  glass2.SetRenderQueue(3000);
  s.AddMesh(&s.cube, glass, {0, 0, -2});
  s.AddMesh(&s.cube, glass2, {0, 0, 3});
  s.AddMesh(&s.cube, rock, {0, 0, 5});
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  null.BeginFrame();
  null.RenderScene(s.world.GetScene());
  null.EndFrame();
  const auto& meshes = null.LastPlan().Meshes;
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_FALSE(meshes[0].Transparent());
  EXPECT_FLOAT_EQ(meshes[1].Main[0].Model[3].z, 3.0f);
  EXPECT_FLOAT_EQ(meshes[2].Main[0].Model[3].z, -2.0f);
  // Only the opaque rock casts.
  ASSERT_EQ(null.LastPlan().Shadows.size(), 1u);
  EXPECT_FLOAT_EQ(null.LastPlan().Shadows[0].Instances[0].Model[3].z, 5.0f);
  EXPECT_EQ(null.Stats().ShadowDrawCalls, 1);
}

}  // namespace
