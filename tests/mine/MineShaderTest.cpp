// The mine's face and wall programs (assets/Shaders/Mine), drawn for real under Mesa's software
// OpenGL: what the face and wall contracts promise of the pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/window/Screenshot.h"
#include "engine/window/SdlWindow.h"
#include "tests/mine/MineTestWorld.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Color32;

constexpr int kWidth = 90;
constexpr int kHeight = 160;
constexpr int kCx = kWidth / 2;
constexpr int kCy = kHeight / 2;

// A camera at (0, 0, -10) looking along +Z, ambient light only (lit programs show their albedo),
// no shadows, and a renderer on a hidden window.
struct Fixture {
  Fixture() {
    engine::WindowSettings settings;
    settings.Width = kWidth;
    settings.Height = kHeight;
    settings.Hidden = true;
    settings.VSync = false;
    window = std::make_unique<engine::SdlWindow>(settings);
    renderer = std::make_unique<engine::GlRenderer>(engine::DefaultAssetRoot() / "Shaders");
    renderer->Resize(kWidth, kHeight);
    engine::RenderPreset full;
    full.RenderScale = 1.0f;
    full.MsaaSamples = 1;
    full.ShadowMapResolution = 0;
    renderer->SetPreset(full);
    engine::LightingSettings flat;
    flat.Ambient = glm::vec3(1.0f);
    flat.Color = glm::vec3(0.0f);
    renderer->SetLighting(flat);
    world.input.SetScreenSize(kWidth, kHeight);
    engine::SceneObject& cam = world.GetScene().CreateObject("Camera");
    cam.SetTag(engine::Camera::kMainCameraTag);
    cam.GetTransform().SetPosition({0.0f, 0.0f, -10.0f});
    cam.AddComponent<engine::Camera>().SetBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
  }
  ~Fixture() { renderer.reset(); }

  engine::MeshRenderer& Add(engine::Mesh& mesh, engine::Material& material, glm::vec3 position, glm::vec3 scale) {
    engine::SceneObject& o = world.GetScene().CreateObject("Mesh");
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetLocalScale(scale);
    o.AddComponent<engine::MeshFilter>().SetSharedMesh(&mesh);
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.SetSharedMaterial(&material);
    r.SetCastShadows(false);
    return r;
  }
  const engine::FrameStats& Draw() {
    renderer->BeginFrame();
    renderer->RenderScene(world.GetScene());
    pixels = renderer->ReadPixels();
    renderer->EndFrame();
    return renderer->Stats();
  }
  std::array<int, 3> Pixel(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }

  std::unique_ptr<engine::SdlWindow> window;
  std::unique_ptr<engine::GlRenderer> renderer;
  testing_support::TestWorld world;
  std::vector<std::uint8_t> pixels;
};

int ScreenX(float worldX) {
  const float halfWidth = 10.0f * std::tan(glm::radians(30.0f)) * kWidth / kHeight;
  return static_cast<int>(std::lround(kCx + worldX / halfWidth * kCx));
}
int ScreenY(float worldY) {
  const float halfHeight = 10.0f * std::tan(glm::radians(30.0f));
  return static_cast<int>(std::lround(kCy + worldY / halfHeight * kCy));
}

// A quad spanning 0..1 like the face's, its texture coordinates from uvMin to uvMax.
engine::Mesh UnitQuad(glm::vec2 uvMin = {0, 0}, glm::vec2 uvMax = {1, 1}) {
  engine::Mesh mesh;
  const glm::vec3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const glm::vec2 uv[] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  const std::uint32_t tris[] = {0, 2, 1, 0, 3, 2};
  mesh.SetVertices(v);
  mesh.SetUVs(uv);
  mesh.SetTriangles(tris);
  return mesh;
}

// The face's contract: cells from _TilingScale, holes where the mask's A is 0, the atlas band from
// G and _AtlasNum (G = round(255 / n x (level - 1)), halves to even). Two containers share one
// mask, each reading its own cells from its _MaskOffset, and are one draw.
TEST(MineShaderTest, FacesShowEachCellsBandFromTheirPartOfOneMaskInOneDraw) {
  Fixture f;
  const Color32 bands[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  engine::Texture2D atlas(8, 2);
  atlas.SetFilter(engine::FilterMode::Point);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 2; ++y) atlas.SetPixel(x, y, bands[x / 2]);
  }
  atlas.Apply();
  // Two containers of 4 x 1 cells, side by side in one 8 x 1 mask: levels 1..4, then 4..1.
  engine::Texture2D mask(8, 1);
  mask.SetFilter(engine::FilterMode::Point);
  const std::uint8_t g[4] = {0, 64, 128, 191};
  for (int x = 0; x < 4; ++x) {
    mask.SetPixel(x, 0, Color32(0, g[x], 0, 255));
    mask.SetPixel(4 + x, 0, Color32(0, g[3 - x], 0, 255));
  }
  mask.Apply();

  engine::Mesh quad = UnitQuad();
  std::array<engine::Material, 2> faces{engine::Material("Mine/Face"), engine::Material("Mine/Face")};
  for (int i = 0; i < 2; ++i) {
    engine::Material& m = faces[static_cast<size_t>(i)];
    m.SetTexture("_BaseMap", &atlas);
    m.SetTexture("_MaskMap", &mask);
    m.SetVector("_TilingScale", {4, 1, 0, 0});
    m.SetInt("_AtlasNum", 4);
    m.SetVector("_MaskOffset", {4.0f * static_cast<float>(i), 0, 0, 0});
    f.Add(quad, m, {-4, i == 0 ? -2.0f : 1.0f, 0}, {8, 1, 1});
  }

  const engine::FrameStats& first = f.Draw();
  EXPECT_EQ(first.DrawCalls, 1);
  EXPECT_EQ(first.TextureUploads, 2);
  for (int cell = 0; cell < 4; ++cell) {
    const Color32 low = bands[cell];
    const Color32 high = bands[3 - cell];
    const int x = ScreenX(-3.0f + 2.0f * static_cast<float>(cell));
    EXPECT_EQ(f.Pixel(x, ScreenY(-1.5f)), (std::array<int, 3>{low.r, low.g, low.b})) << "cell " << cell;
    EXPECT_EQ(f.Pixel(x, ScreenY(1.5f)), (std::array<int, 3>{high.r, high.g, high.b})) << "cell " << cell;
  }

  // One broken cell of the second container: one texel travels, and only its hole shows the
  // background.
  Color32 broken = mask.GetPixel(6, 0);
  broken.a = 0;
  mask.SetPixel(6, 0, broken);
  mask.Apply();
  const engine::FrameStats& after = f.Draw();
  EXPECT_EQ(after.TextureUploads, 1);
  EXPECT_EQ(after.UploadedTexels, 1);
  EXPECT_EQ(f.Pixel(ScreenX(1.0f), ScreenY(1.5f)), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(f.Pixel(ScreenX(1.0f), ScreenY(-1.5f)), (std::array<int, 3>{0, 0, 255}));
}

TEST(MineShaderTest, WallTakesItsBandFromTheMeshTextureCoordinates) {
  Fixture f;
  engine::Texture2D atlas(4, 1);
  atlas.SetFilter(engine::FilterMode::Point);
  atlas.SetPixel(0, 0, {255, 0, 0, 255});
  atlas.SetPixel(1, 0, {0, 255, 0, 255});
  atlas.SetPixel(2, 0, {0, 0, 255, 255});
  atlas.SetPixel(3, 0, {255, 255, 255, 255});
  atlas.Apply();
  engine::Mesh wall = UnitQuad({0.5f, 0.0f}, {0.75f, 1.0f});  // level 3 of 4
  engine::Material m("Mine/Wall");
  m.SetTexture("_BaseMap", &atlas);
  f.Add(wall, m, {-1, -1, 0}, {2, 2, 1});
  f.Draw();
  EXPECT_EQ(f.Pixel(kCx, kCy), (std::array<int, 3>{0, 0, 255}));
}

// The tunnels' back wall: the game's own container template, its face built by the container, a
// hole broken by the mine's update. Through the hole the back wall shows (not the background),
// repeated once per cell as "_TilingScale" counts them: a two-texel wall, red then blue, shows
// both within the one broken cell. It is one draw of its own for all the containers' walls.
TEST(MineShaderTest, HolesShowTheBackWallRepeatedOncePerCellInOneDraw) {
  engine::WindowSettings settings;
  settings.Width = kWidth;
  settings.Height = kHeight;
  settings.Hidden = true;
  settings.VSync = false;
  engine::SdlWindow window(settings);
  engine::GlRenderer renderer(engine::DefaultAssetRoot() / "Shaders");
  renderer.Resize(kWidth, kHeight);
  engine::RenderPreset full;
  full.RenderScale = 1.0f;
  full.MsaaSamples = 1;
  full.ShadowMapResolution = 0;
  renderer.SetPreset(full);
  engine::LightingSettings flat;
  flat.Ambient = glm::vec3(1.0f);
  flat.Color = glm::vec3(0.0f);
  renderer.SetLighting(flat);

  // Cell (2, 2) of container (1, 1): world x and y 10..11, the walls around it from z -0.5 to 0.5.
  struct Shot {
    std::vector<std::uint8_t> Pixels;
    int DrawCalls = 0;
    std::array<int, 3> At(int x, int y) const {
      const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
      return {Pixels[i], Pixels[i + 1], Pixels[i + 2]};
    }
  };
  const auto shoot = [&](bool withBackWall) {
    mine_testing::MineTestWorld::Options options;
    options.Config = mine_testing::TestConfig(4, 8, 2, 1);
    if (withBackWall) {
      const std::string plain = "\"_mineBlockTexture\": \"\"";
      options.Config.replace(options.Config.find(plain), plain.size(),
                             plain + ", \"_tunnelBackWallTexture\": \"Textures/Mine/TestBackWall.png\"");
      options.Prepare = [](const std::filesystem::path& root) {
        const std::uint8_t redThenBlue[] = {255, 0, 0, 255, 0, 0, 255, 255};
        engine::WritePng(root / "Textures/Mine/TestBackWall.png", 2, 1, redThenBlue);
      };
    }
    mine_testing::MineTestWorld mine(options);
    EXPECT_TRUE(mine_testing::MineTestWorld::Mark(mine.Container(1, 1), 2, 2));
    mine.manager->ManualUpdate();
    engine::SceneObject& cam = mine.world->GetScene().CreateObject("Camera");
    cam.SetTag(engine::Camera::kMainCameraTag);
    cam.GetTransform().SetPosition({10.5f, 10.5f, -5.0f});
    cam.AddComponent<engine::Camera>().SetBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
    Shot shot;
    renderer.BeginFrame();
    renderer.RenderScene(mine.world->GetScene());
    shot.Pixels = renderer.ReadPixels();
    renderer.EndFrame();
    shot.DrawCalls = renderer.Stats().DrawCalls;
    return shot;
  };
  const Shot without = shoot(false);
  const Shot with = shoot(true);

  EXPECT_EQ(without.At(kCx, kCy), (std::array<int, 3>{0, 0, 0})) << "no wall named: the background";
  // At the back wall (5.51 away) a quarter cell is about 6 px; the hole's side walls cover what lies
  // 12 px and more off its centre.
  const std::array<int, 3> left = with.At(kCx - 6, kCy);
  const std::array<int, 3> right = with.At(kCx + 6, kCy);
  EXPECT_GT(left[0], 150) << "the cell's left quarter shows the wall's red texel";
  EXPECT_LT(left[2], 100);
  EXPECT_GT(right[2], 150) << "the cell's right quarter shows the wall's blue texel";
  EXPECT_LT(right[0], 100);
  EXPECT_EQ(left[1], 0);
  EXPECT_EQ(with.At(kCx, kCy + 40), without.At(kCx, kCy + 40)) << "rock stays in front of the wall";
  EXPECT_EQ(with.DrawCalls, without.DrawCalls + 1) << "one draw for every container's back wall";
}

}  // namespace
