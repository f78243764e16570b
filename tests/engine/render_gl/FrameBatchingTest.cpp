// What shares a draw, pinned: copies of one geometry, casters whatever their materials, state the
// shader does not read, world labels, interface quads the layering lets join. The plan is
// checked with the null renderer; the pictures that merging must not change, with the GPU one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Texture2D.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/render/InstancedMeshRenderer.h"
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

constexpr const char* kPanel = "Textures/UI/Panel.png";  // 256 x 56, opaque but for rounded corners

// Where world (x, y) on the plane z = `depth` lands on the fixture's screen (camera at z = -10).
int ScreenX(float x, float depth = 0.0f) {
  const float halfWidth = (10.0f + depth) * std::tan(glm::radians(30.0f)) * kWidth / kHeight;
  return static_cast<int>(std::lround(kWidth / 2 + x / halfWidth * (kWidth / 2)));
}
int ScreenY(float y, float depth = 0.0f) {
  const float halfHeight = (10.0f + depth) * std::tan(glm::radians(30.0f));
  return static_cast<int>(std::lround(kHeight / 2 + y / halfHeight * (kHeight / 2)));
}

const engine::FrameStats& DrawNull(engine::NullRenderer& null, const engine::Scene& scene) {
  null.BeginFrame();
  null.RenderScene(scene);
  null.EndFrame();
  return null.Stats();
}

// A cube whose first three faces are sub-mesh 0 and the other three sub-mesh 1.
engine::Mesh TwoPartCube() {
  engine::Mesh m = engine::Mesh::Cube();
  const auto all = m.Triangles(-1);
  const std::vector<std::uint32_t> indices(all.begin(), all.end());
  m.SetTriangles(std::span(indices).first(18), 0);
  m.SetTriangles(std::span(indices).subspan(18), 1);
  return m;
}

TEST(FrameBatchingTest, CopiesOfOneGeometryAreOneInstancedDrawInBothPasses) {
  SceneFixture s;
  engine::Material& body = s.NewMaterial("Lit", Color(1, 0.5f, 0, 1));
  // Every digger builds its own copy of the same body; one copy differs by a vertex.
  std::array<engine::Mesh, 5> copies;
  copies.fill(engine::Mesh::Cube());
  engine::Mesh other = engine::Mesh::Cube();
  std::vector<glm::vec3> moved = other.Vertices();
  moved[0].x += 0.01f;
  other.SetVertices(moved);
  for (size_t i = 0; i < copies.size(); ++i) {
    s.AddMesh(&copies[i], body, {-3.0f + 1.5f * static_cast<float>(i), 0, 0}, glm::vec3(0.5f));
  }
  s.AddMesh(&other, body, {0, 2, 0}, glm::vec3(0.5f));

  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  const engine::FrameStats& stats = DrawNull(null, s.world.GetScene());
  const engine::FramePlan& plan = null.LastPlan();
  ASSERT_EQ(plan.Meshes.size(), 2u);
  EXPECT_EQ(plan.Meshes[0].Main.size(), 5u);
  EXPECT_NE(std::find_if(copies.begin(), copies.end(),
                         [&](const engine::Mesh& m) { return &m == plan.Meshes[0].Geometry; }),
            copies.end());
  EXPECT_EQ(plan.Meshes[1].Geometry, &other);
  ASSERT_EQ(plan.Shadows.size(), 2u);
  EXPECT_EQ(plan.Shadows[0].Instances.size(), 5u);
  EXPECT_EQ(stats.ShadowDrawCalls, 2);
  EXPECT_EQ(stats.DrawCalls, 4);
  EXPECT_EQ(stats.Instances, 6);
}

TEST(FrameBatchingTest, ShadowPassDrawsEachGeometryOnceWhateverItsMaterials) {
  SceneFixture s;
  engine::Mesh parts = TwoPartCube();
  engine::Texture2D stripes(4, 4, Color32(0, 255, 0, 255));
  stripes.Apply();
  engine::Material& red = s.NewMaterial("Lit", Color(1, 0, 0, 1));
  engine::Material& green = s.NewMaterial("Unlit/Texture");
  green.SetTexture("_BaseMap", &stripes);
  engine::Material& glass = s.NewMaterial("Lit", Color(1, 1, 1, 0.5f));
  glass.SetRenderQueue(3000);

  // Two diggers in different materials, a third whose second part is glass (which casts nothing).
  s.AddMesh(&parts, red, {-2, 0, 0}).SetSharedMaterials({&red, &green});
  engine::MeshRenderer& tinted = s.AddMesh(&parts, red, {0, 0, 0});
  tinted.SetSharedMaterials({&green, &red});
  engine::MaterialPropertyBlock block;
  block.SetColor("_BaseColor", Color(0, 0, 1, 1));
  tinted.SetPropertyBlock(block);
  s.AddMesh(&parts, red, {2, 0, 0}).SetSharedMaterials({&glass, &red});

  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  const engine::FrameStats& stats = DrawNull(null, s.world.GetScene());
  const auto& shadows = null.LastPlan().Shadows;
  ASSERT_EQ(shadows.size(), 2u);
  // The whole index list for the first two, one draw.
  EXPECT_EQ(shadows[0].IndexStart, 0u);
  EXPECT_EQ(shadows[0].IndexCount, 36u);
  EXPECT_EQ(shadows[0].Instances.size(), 2u);
  // Only the opaque second part of the third.
  EXPECT_EQ(shadows[1].IndexStart, 18u);
  EXPECT_EQ(shadows[1].IndexCount, 18u);
  EXPECT_EQ(stats.ShadowDrawCalls, 2);
  EXPECT_EQ(stats.Triangles - 12 * 3, 12 * 2 + 6);  // shadow triangles beyond the main pass's
  // The main pass still draws each part in its own state: red, green and glass first parts, green
  // and red second ones.
  EXPECT_EQ(stats.DrawCalls - stats.ShadowDrawCalls, 5);
}

// The default light travels right, down and away from the camera: a caster above the view
// throws its shadow into it, one as far below does not, though both are in the shadow map's box.
TEST(FrameBatchingTest, CastersOutOfViewCastOnlyWhenTheirShadowCanReachIt) {
  SceneFixture s;
  engine::Material& rock = s.NewMaterial("Lit");
  s.AddMesh(&s.quad, rock, {0, 0, 5}, {20, 20, 1}).SetCastShadows(false);
  s.AddMesh(&s.cube, rock, {0, 7.0f, 0});
  s.AddMesh(&s.cube, rock, {0, -7.0f, 0});
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  DrawNull(null, s.world.GetScene());
  const engine::FramePlan& plan = null.LastPlan();
  ASSERT_EQ(plan.Meshes.size(), 1u);  // only the wall is in view
  EXPECT_EQ(plan.Meshes[0].Geometry, &s.quad);
  bool belowInBox = false;  // a corner of the one below inside the map's box
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 offset(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f);
    const glm::vec4 clip = plan.View.LightViewProjection * glm::vec4(glm::vec3(0, -7.0f, 0) + offset, 1.0f);
    belowInBox |= std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w && std::abs(clip.z) <= clip.w;
  }
  ASSERT_TRUE(belowInBox) << "the one below must be in the map's box for the test to mean anything";
  ASSERT_EQ(plan.Shadows.size(), 1u);
  ASSERT_EQ(plan.Shadows[0].Instances.size(), 1u);
  EXPECT_FLOAT_EQ(plan.Shadows[0].Instances[0].Model[3].y, 7.0f);
}

// A caster in view counts only when its shadow can fall on a receiver where it is seen: the one
// whose shadow travels away from the only receiving surface is left out, and with no receiver in
// view nothing casts.
TEST(FrameBatchingTest, CastersInViewCastOnlyWhenTheirShadowCanFallOnAReceiver) {
  SceneFixture s;
  engine::Material& rock = s.NewMaterial("Lit");
  // Receives on x in -4..0 at z = 5; the light shifts a shadow 2.5 right and 4.3 down on the way.
  engine::MeshRenderer& wall = s.AddMesh(&s.quad, rock, {-2, 0, 5}, {4, 20, 1});
  wall.SetCastShadows(false);
  // The cubes receive nothing themselves, so the wall is the only receiver.
  s.AddMesh(&s.cube, rock, {-3, 2, 0}).SetReceiveShadows(false);
  s.AddMesh(&s.cube, rock, {2, 0, 0}).SetReceiveShadows(false);
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  DrawNull(null, s.world.GetScene());
  const engine::FramePlan& plan = null.LastPlan();
  ASSERT_EQ(plan.Meshes.size(), 2u) << "the wall and both cubes (one batch) are in view";
  ASSERT_EQ(plan.Meshes[0].Main.size() + plan.Meshes[1].Main.size(), 3u);
  ASSERT_EQ(plan.Shadows.size(), 1u);
  ASSERT_EQ(plan.Shadows[0].Instances.size(), 1u);
  EXPECT_FLOAT_EQ(plan.Shadows[0].Instances[0].Model[3].x, -3.0f);

  wall.SetReceiveShadows(false);
  DrawNull(null, s.world.GetScene());
  EXPECT_TRUE(null.LastPlan().Shadows.empty());
}

// Batches split on the values of the properties the program reads, and on nothing else: values
// of properties it does not list, and of its instanced ones, ride along.
TEST(FrameBatchingTest, ProgramPropertiesSplitBatchesAndInstancedOnesTravelPerInstance) {
  SceneFixture s;
  engine::Texture2D a(2, 2), b(2, 2);
  struct Case {
    const char* shader;
    float gain;
    const engine::Texture2D* mask;  // not a property of either program
    glm::vec4 tint;
  };
  const Case cases[] = {
      {"Test/Tinted", 2.0f, &a, {1, 0, 0, 1}},  // first batch
      {"Test/Tinted", 2.0f, &b, {0, 1, 0, 1}},  // same values: joins it with its own tint
      {"Test/Tinted", 3.0f, &a, {0, 0, 1, 1}},  // another gain: a batch of its own
      {"Lit", 3.0f, &b, {1, 1, 1, 1}},          // another program
  };
  float x = -3.0f;
  for (const Case& c : cases) {
    engine::Material& m = s.NewMaterial(c.shader);
    m.SetFloat("_Gain", c.gain);
    m.SetTexture("_MaskMap", c.mask);
    engine::MeshRenderer& r = s.AddMesh(&s.cube, m, {x, 0, 0});
    engine::MaterialPropertyBlock block;
    block.SetVector("_Tint", c.tint);
    r.SetPropertyBlock(block);
    x += 2.0f;
  }
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  DrawNull(null, s.world.GetScene());
  const auto& meshes = null.LastPlan().Meshes;
  ASSERT_EQ(meshes.size(), 3u);
  std::vector<const engine::MeshBatch*> tinted;
  for (const engine::MeshBatch& m : meshes) {
    if (m.Program->Name == "Test/Tinted") tinted.push_back(&m);
  }
  ASSERT_EQ(tinted.size(), 2u);
  const engine::MeshBatch& pair = tinted[0]->Main.size() == 2 ? *tinted[0] : *tinted[1];
  const engine::MeshBatch& single = tinted[0]->Main.size() == 2 ? *tinted[1] : *tinted[0];
  ASSERT_EQ(pair.Main.size(), 2u);
  EXPECT_FLOAT_EQ(pair.Property("_Gain")->Value[0].x, 2.0f);
  EXPECT_FLOAT_EQ(single.Property("_Gain")->Value[0].x, 3.0f);
  EXPECT_EQ(pair.Property("_MaskMap"), nullptr);
  // Each instance keeps its own tint, beside its own model matrix, and the unset matrix is identity.
  for (size_t i = 0; i < 2; ++i) {
    const glm::vec4 expected = pair.Main[i].Model[3].x < -2.0f ? cases[0].tint : cases[1].tint;
    EXPECT_EQ(pair.InstanceValue(i, "_Tint"), expected) << "instance " << i;
    EXPECT_EQ(pair.InstanceValue(i, "_BaseColor"), glm::vec4(1.0f));
  }
  EXPECT_EQ(pair.Property("_Mix")->Value, glm::mat4(1.0f));
  // Lit reads no mask: neither texture is in the frame's list.
  EXPECT_TRUE(null.LastPlan().Textures.empty());
}

// The frame visits the scene's render components from their own lists: those that leave the
// scene, are switched off or sit under an inactive object are not drawn, and new ones are.
TEST(FrameBatchingTest, RenderComponentsJoinAndLeaveTheFrame) {
  SceneFixture s;
  engine::Material& m = s.NewMaterial("Lit");
  s.AddMesh(&s.cube, m, {-2, 0, 0});
  engine::MeshRenderer& gone = s.AddMesh(&s.cube, m, {0, 0, 0});
  engine::MeshRenderer& off = s.AddMesh(&s.cube, m, {2, 0, 0});
  engine::SceneObject& parent = s.world.GetScene().CreateObject("Parent");
  engine::MeshRenderer& hidden = s.AddMesh(&s.cube, m, {0, 2, 0});
  hidden.GetTransform().SetParent(&parent.GetTransform());
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  const auto instances = [&] {
    DrawNull(null, s.world.GetScene());
    return null.Stats().Instances;
  };
  EXPECT_EQ(instances(), 4);
  s.world.GetScene().DestroyImmediate(gone.Object());
  off.SetEnabled(false);
  parent.SetActive(false);
  EXPECT_EQ(instances(), 1);
  s.AddMesh(&s.cube, m, {0, -2, 0});
  parent.SetActive(true);
  EXPECT_EQ(instances(), 3);
}

TEST(FrameBatchingTest, ManyWorldLabelsAreOneDraw) {
  SceneFixture s;
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  int glyphs = 0;
  const engine::FontAtlas font(engine::kDefaultFontPath);
  for (int i = 0; i < 40; ++i) {
    // Every digger's name and level, in its own colour, scattered over the view.
    engine::SceneObject& o = s.world.GetScene().CreateObject("Label");
    o.GetTransform().SetPosition(
        {-2.0f + 0.1f * static_cast<float>(i), -4.0f + 0.2f * static_cast<float>(i), (i % 3) * 1.0f});
    auto& label = o.AddComponent<engine::WorldTextLabel>();
    const std::string text = i % 2 ? "Lv." + std::to_string(i) : "Digger " + std::to_string(i);
    label.SetText(text);
    label.SetColor(Color(0.02f * static_cast<float>(i), 1, 0.5f, 1));
    glyphs += font.CountGlyphs(text);
  }
  const engine::FrameStats& stats = DrawNull(null, s.world.GetScene());
  EXPECT_EQ(stats.DrawCalls, 1);
  EXPECT_EQ(stats.Glyphs, glyphs);
  ASSERT_EQ(null.LastPlan().WorldText.size(), 1u);
  EXPECT_EQ(null.LastPlan().WorldText[0].QuadCount, glyphs);
}

// A canvas laid out in pixels from the lower-left corner.
struct Hud {
  explicit Hud(SceneFixture& s) : scene(s.world.GetScene()) {
    root = &scene.CreateObject("Canvas");
    root->AddComponent<engine::Canvas>().SetScaleMode(engine::CanvasScaleMode::ConstantPixelSize);
  }
  engine::SceneObject& Box(glm::vec2 at, glm::vec2 size, engine::SceneObject* parent = nullptr) {
    engine::SceneObject& o = scene.CreateObject("Box", &(parent ? parent : root)->GetTransform());
    auto& rect = o.AddComponent<engine::UIRect>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0, 0});
    rect.SetAnchoredPosition(at);
    rect.SetSizeDelta(size);
    return o;
  }
  // A picture (or, without one, a plain rectangle of the font atlas's white block).
  engine::SceneObject& Image(glm::vec2 at, glm::vec2 size, Color color, const char* sprite = nullptr) {
    engine::SceneObject& o = Box(at, size);
    auto& image = o.AddComponent<engine::UIImage>();
    image.SetColor(color);
    if (sprite) image.SetSprite(sprite);
    return o;
  }
  engine::Scene& scene;
  engine::SceneObject* root = nullptr;
};

TEST(FrameBatchingTest, InterfaceQuadsJoinTheirTexturesRunUnlessALayerInBetweenOverlapsThem) {
  SceneFixture s;
  Hud hud(s);
  // A leaderboard: five rows, each a panel with its line of text on it.
  std::vector<engine::SceneObject*> rows;
  for (int i = 0; i < 5; ++i) {
    engine::SceneObject& row =
        hud.Image({5, 10 + 28.0f * static_cast<float>(i)}, {80, 24}, Color(1, 1, 1, 1), kPanel);
    engine::SceneObject& line = hud.Box({4, 2}, {72, 20}, &row);
    auto& text = line.AddComponent<engine::UIText>();
    text.SetText("Rock " + std::to_string(i));
    text.SetFontSize(14);
    rows.push_back(&row);
  }
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  const engine::FrameStats& stats = DrawNull(null, s.world.GetScene());
  const auto& runs = null.LastPlan().Interface;
  ASSERT_EQ(runs.size(), 2u);  // drawn panel, text, panel, text... it would be ten
  EXPECT_EQ(runs[0].QuadCount, 5);
  EXPECT_EQ(runs[1].QuadCount, stats.Glyphs);
  EXPECT_EQ(stats.DrawCalls, 2);

  // The second row's panel now covers the first row's text: it must still be drawn over it, so
  // it cannot join the first panel's run; the rows after it join the second pair of runs.
  rows[1]->GetComponent<engine::UIRect>()->SetAnchoredPosition({5, 20});
  DrawNull(null, s.world.GetScene());
  const auto& layered = null.LastPlan().Interface;
  ASSERT_EQ(layered.size(), 4u);
  EXPECT_EQ(layered[0].QuadCount, 1);  // the first panel
  EXPECT_EQ(layered[2].QuadCount, 4);  // the other panels
  EXPECT_EQ(layered[0].Texture, layered[2].Texture);
}

// The GPU picture of layers merged into fewer runs: every overlap is drawn in its original order.
TEST(FrameBatchingTest, MergedInterfaceRunsKeepTheLayering) {
  GlFixture gl;
  SceneFixture s;
  Hud hud(s);
  const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
  hud.Image({10, 10}, {40, 40}, red);            // A, plain
  hud.Image({30, 30}, {50, 40}, blue, kPanel);   // B over A
  hud.Image({60, 60}, {25, 30}, green);          // C over B
  hud.Image({10, 100}, {40, 40}, blue, kPanel);  // D, alone: joins B's run
  hud.Image({60, 120}, {25, 30}, green);         // E, alone: joins C's run
  const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
  EXPECT_EQ(stats.DrawCalls, 3);  // A; B and D; C and E
  EXPECT_EQ(gl.Pixel(20, 20), (std::array<int, 3>{255, 0, 0}));
  const auto overRed = gl.Pixel(40, 40);  // B over A: the panel, not the red under it
  EXPECT_LT(overRed[0], 10);
  EXPECT_GT(overRed[2], 200);
  EXPECT_EQ(gl.Pixel(70, 65), (std::array<int, 3>{0, 255, 0}));  // C over B
  EXPECT_GT(gl.Pixel(30, 120)[2], 200);
  EXPECT_EQ(gl.Pixel(70, 135), (std::array<int, 3>{0, 255, 0}));

  // The null renderer counts the same.
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  EXPECT_EQ(DrawNull(null, s.world.GetScene()).DrawCalls, 3);
}

// Copies of a two-part body in two materials: one shadow draw, and each copy's shadow where it
// falls (the light from the left and behind, as in the mine).
TEST(FrameBatchingTest, CopiesOfAMultiPartBodyCastTheirShadowsInOneDraw) {
  GlFixture gl;
  engine::LightingSettings light;
  light.Direction = {0.5f, 0.0f, 1.0f};
  light.Ambient = glm::vec3(0.2f);
  light.Intensity = 0.6f;
  light.ShadowStrength = 1.0f;
  gl.renderer->SetLighting(light);
  SceneFixture s;
  engine::Material& white = s.NewMaterial("Lit", Color(1, 1, 1, 1));
  engine::Material& grey = s.NewMaterial("Lit", Color(0.5f, 0.5f, 0.5f, 1));
  s.AddMesh(&s.quad, white, {0, 0, 5}, {30, 30, 1}).SetCastShadows(false);
  std::array<engine::Mesh, 2> bodies{TwoPartCube(), TwoPartCube()};
  s.AddMesh(&bodies[0], white, {0, 2.5f, 0}, glm::vec3(2.0f)).SetSharedMaterials({&white, &grey});
  s.AddMesh(&bodies[1], white, {0, -2.5f, 0}, glm::vec3(2.0f)).SetSharedMaterials({&grey, &white});

  const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
  EXPECT_EQ(stats.ShadowDrawCalls, 1);
  // Each cube's shadow falls 2.5 units to its right on the wall behind, at its own height.
  for (float y : {2.5f, -2.5f}) {
    SCOPED_TRACE("cube at y " + std::to_string(y));
    const int row = ScreenY(y, 5.0f);
    EXPECT_GT(gl.Pixel(ScreenX(-2.5f, 5.0f), row)[0] - gl.Pixel(ScreenX(2.5f, 5.0f), row)[0], 50);
  }
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kWidth, kHeight);
  null.SetPreset(gl.renderer->Preset());
  null.SetLighting(light);
  const engine::FrameStats& counted = DrawNull(null, s.world.GetScene());
  EXPECT_EQ(counted.DrawCalls, stats.DrawCalls);
  EXPECT_EQ(counted.Triangles, stats.Triangles);
}

}  // namespace

// An instanced renderer is one draw of all its matrices, each instance with the value it was
// given of an instanced property and the material's value where it was given none.
TEST(FrameBatchingTest, AnInstancedRendererIsOneDrawWithItsOwnValuesPerInstance) {
  SceneFixture s;
  engine::Material& body = s.NewMaterial("Lit", Color(0.5f, 0.5f, 0.5f, 1));
  engine::SceneObject& o = s.world.GetScene().CreateObject("Swarm");
  auto& swarm = o.AddComponent<engine::InstancedMeshRenderer>();
  swarm.SetMesh(&s.cube);
  swarm.SetMaterial(&body);
  for (int i = 0; i < 5; ++i) {
    swarm.Matrices().push_back(glm::translate(glm::mat4(1.0f), glm::vec3(static_cast<float>(i), 0.0f, 0.0f)));
  }
  std::vector<glm::vec4>& colours = swarm.InstanceValues("_BaseColor");
  swarm.InstanceValues("_Unread1");
  swarm.InstanceValues("_Unread2");  // lists added later leave the first one where it was
  colours = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  const engine::FrameStats& stats = DrawNull(null, s.world.GetScene());
  EXPECT_EQ(stats.DrawCalls - stats.ShadowDrawCalls, 1);
  EXPECT_EQ(stats.Instances, 5);
  ASSERT_EQ(null.LastPlan().Meshes.size(), 1u);
  const engine::MeshBatch& batch = null.LastPlan().Meshes[0];
  EXPECT_EQ(batch.InstanceValue(1, "_BaseColor"), glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(batch.InstanceValue(2, "_BaseColor"), glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(batch.InstanceValue(4, "_BaseColor"), glm::vec4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(glm::vec3(batch.Main[3].Model[3]), glm::vec3(3, 0, 0));

  swarm.Matrices().clear();
  EXPECT_EQ(DrawNull(null, s.world.GetScene()).Instances, 0);
}
