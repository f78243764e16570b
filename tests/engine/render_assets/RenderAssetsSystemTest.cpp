#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/assets/RenderAssetsSystem.h"
#include "engine/scene/TemplateInstantiator.h"
#include "tests/support/TestWorld.h"

namespace {

// A wall whose two renderers name the same image (once without its extension), and a material
// naming no texture beside it.
constexpr const char* kWall = R"({"name": "Wall", "children": [
  {"name": "A", "components": [{"type": "MeshFilter", "fields": {"primitive": "Quad"}},
    {"type": "MeshRenderer", "fields": {"materials": [
      {"shader": "Lit", "textures": [{"name": "_BaseMap", "value": "Textures/Wall.png"}]},
      {"shader": "Lit"}]}}]},
  {"name": "B", "components": [{"type": "MeshFilter", "fields": {"primitive": "Quad"}},
    {"type": "MeshRenderer", "fields": {"materials": [
      {"shader": "Lit", "textures": [{"name": "_BaseMap", "value": "Textures/Wall"}]}]}}]}]})";

class RenderAssetsSystemTest : public ::testing::Test {
 protected:
  RenderAssetsSystemTest() {
    std::filesystem::create_directories(dir.Path() / "Textures");
    std::filesystem::copy_file(engine::DefaultAssetRoot() / "Textures/Mine/TunnelBackWall.png",
                               dir.Path() / "Textures/Wall.png");
    dir.Write("Prefabs/Wall.json", kWall);
    engine::RegisterRenderComponents(world.registry);
  }
  const engine::MeshRenderer& Renderer(const engine::SceneObject& root, const char* child) const {
    return *root.GetTransform().Find(child)->Object().GetComponent<engine::MeshRenderer>();
  }

  testing_support::TempDir dir;
  testing_support::TestWorld world{dir.Path()};
};

TEST_F(RenderAssetsSystemTest, TemplateTexturesResolveOncePerSceneThroughItsCache) {
  engine::Scene& scene = world.GetScene();
  const engine::SceneObject& wall = scene.Instantiate("Prefabs/Wall");
  engine::RenderAssetCache& cache = engine::RenderAssetsSystem::Of(scene);
  EXPECT_EQ(&engine::RenderAssetsSystem::Of(scene), &cache) << "one cache per scene";

  const engine::Texture2D& texture = cache.GetTexture("Textures/Wall.png");
  EXPECT_EQ(texture.Width(), 128);
  EXPECT_EQ(texture.Wrap(), engine::WrapMode::Repeat) << "tiled surfaces wrap";
  EXPECT_EQ(Renderer(wall, "A").ResolveTexture(0, "_BaseMap"), &texture);
  EXPECT_EQ(Renderer(wall, "B").ResolveTexture(0, "_BaseMap"), &texture);
  EXPECT_FALSE(Renderer(wall, "A").ResolveTexture(1, "_BaseMap").has_value());
  EXPECT_EQ(cache.TextureCount(), 1);

  // Another scene has its own cache and its own texture.
  testing_support::TestWorld other(dir.Path());
  engine::RegisterRenderComponents(other.registry);
  const engine::SceneObject& wall2 = other.GetScene().Instantiate("Prefabs/Wall");
  EXPECT_NE(Renderer(wall2, "A").ResolveTexture(0, "_BaseMap"), &texture);
}

TEST_F(RenderAssetsSystemTest, AMissingOrUnreadableTextureIsATemplateErrorNamingTheFileAndField) {
  std::string text = kWall;
  text.replace(text.find("Textures/Wall\""), 14, "Textures/Nope\"");
  dir.Write("Prefabs/Missing.json", text);
  dir.Write("Textures/Broken.png", "not a png");
  text = kWall;
  text.replace(text.find("Textures/Wall\""), 14, "Textures/Broken\"");
  dir.Write("Prefabs/Broken.json", text);
  for (const auto& [prefab, file] : {std::pair{"Prefabs/Missing", "Textures/Nope"},
                                     std::pair{"Prefabs/Broken", "Textures/Broken.png"}}) {
    try {
      world.GetScene().Instantiate(prefab);
      ADD_FAILURE() << prefab << " was accepted";
    } catch (const engine::TemplateError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(file), std::string::npos) << what;
      EXPECT_NE(what.find("'materials'"), std::string::npos) << what;
      EXPECT_NE(what.find("_BaseMap"), std::string::npos) << what;
    }
  }
}

}  // namespace
