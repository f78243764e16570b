/*
 * Templates that name textures and meshes by path are instantiated in a TestWorld, and what their
 * components hold is compared with what the scene's RenderAssetCache returns for the same paths.
 * Equal addresses show that the references were resolved through that cache and are shared. Bad
 * references must fail during Instantiate with a TemplateError whose text leads to the mistake.
 * The render components have to be registered with a world before its scene instantiates such
 * templates.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/MeshFilter.h"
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
    // copy_file does not create missing folders, so Textures must exist first.
    std::filesystem::create_directories(dir.Path() / "Textures");
    // A real generated image is used, and the test below relies on its width of 128.
    std::filesystem::copy_file(engine::DefaultAssetRoot() / "Textures/Mine/TunnelBackWall.png",
                               dir.Path() / "Textures/Wall.png");
    dir.Write("Prefabs/Wall.json", kWall);
    engine::RegisterRenderComponents(world.registry);
  }
  // The child must exist and carry a MeshRenderer, as both lookups are dereferenced directly.
  const engine::MeshRenderer& Renderer(const engine::SceneObject& root, const char* child) const {
    return *root.GetTransform().Find(child)->Object().GetComponent<engine::MeshRenderer>();
  }

  // Declared before the world, so the folder exists when the world is given its path and is
  // destroyed after it.
  testing_support::TempDir dir;
  testing_support::TestWorld world{dir.Path()};
};

TEST_F(RenderAssetsSystemTest, TemplateTexturesResolveOncePerSceneThroughItsCache) {
  engine::Scene& scene = world.GetScene();
  const engine::SceneObject& wall = scene.Instantiate("Prefabs/Wall");
  // Asked for after Instantiate, so the cache found here is the one the template's textures
  // already went through.
  engine::RenderAssetCache& cache = engine::RenderAssetsSystem::Of(scene);
  EXPECT_EQ(&engine::RenderAssetsSystem::Of(scene), &cache) << "one cache per scene";

  const engine::Texture2D& texture = cache.GetTexture("Textures/Wall.png");
  EXPECT_EQ(texture.Width(), 128);
  EXPECT_EQ(texture.Wrap(), engine::WrapMode::Repeat) << "tiled surfaces wrap";
  // The first argument picks the material in the renderer's list. A spells the file with its
  // extension and B without, yet both must give the one texture.
  EXPECT_EQ(Renderer(wall, "A").ResolveTexture(0, "_BaseMap"), &texture);
  EXPECT_EQ(Renderer(wall, "B").ResolveTexture(0, "_BaseMap"), &texture);
  // Material 1 names no texture, which is an empty result and not an error.
  EXPECT_FALSE(Renderer(wall, "A").ResolveTexture(1, "_BaseMap").has_value());
  // Still one after two renderers and the direct request above.
  EXPECT_EQ(cache.TextureCount(), 1);

  // Another scene has its own cache and its own texture.
  testing_support::TestWorld other(dir.Path());
  engine::RegisterRenderComponents(other.registry);
  const engine::SceneObject& wall2 = other.GetScene().Instantiate("Prefabs/Wall");
  EXPECT_NE(Renderer(wall2, "A").ResolveTexture(0, "_BaseMap"), &texture);
}

TEST_F(RenderAssetsSystemTest, AMissingOrUnreadableTextureIsATemplateErrorNamingTheFileAndField) {
  std::string text = kWall;
  // The closing quote is part of the search text, so this finds B's reference and passes over A's,
  // where .png follows. The 14 characters replaced are Textures/Wall and that quote.
  text.replace(text.find("Textures/Wall\""), 14, "Textures/Nope\"");
  dir.Write("Prefabs/Missing.json", text);
  dir.Write("Textures/Broken.png", "not a png");
  text = kWall;
  text.replace(text.find("Textures/Wall\""), 14, "Textures/Broken\"");
  dir.Write("Prefabs/Broken.json", text);
  // The template names the broken image without its extension, but the message must give the file
  // that was found, with .png.
  for (const auto& [prefab, file] : {std::pair{"Prefabs/Missing", "Textures/Nope"},
                                     std::pair{"Prefabs/Broken", "Textures/Broken.png"}}) {
    try {
      world.GetScene().Instantiate(prefab);
      ADD_FAILURE() << prefab << " was accepted";
    } catch (const engine::TemplateError& e) {
      const std::string what = e.what();
      // The three parts lead an author to the spot: the file, the component's field and the
      // texture slot inside it.
      EXPECT_NE(what.find(file), std::string::npos) << what;
      EXPECT_NE(what.find("'materials'"), std::string::npos) << what;
      EXPECT_NE(what.find("_BaseMap"), std::string::npos) << what;
    }
  }
}

// A file holding the pieces of several objects: each filter names the file and its own group.
TEST_F(RenderAssetsSystemTest, TemplateMeshesAreFilesOrTheirGroupsSharedThroughTheCache) {
  // Group a lies at the origin and group b at 5 5 5, so a vertex tells which group was loaded.
  dir.Write("Meshes/Pieces.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nv 6 5 5\nv 5 6 5\ng a\nf 1 2 3\ng b\nf 4 5 6\n");
  dir.Write("Prefabs/Pieces.json", R"({"name": "Pieces", "children": [
    {"name": "Whole", "components": [{"type": "MeshFilter", "fields": {"mesh": "Meshes/Pieces"}}]},
    {"name": "B", "components": [{"type": "MeshFilter", "fields": {"mesh": "Meshes/Pieces.obj", "group": 1}}]},
    {"name": "B2", "components": [{"type": "MeshFilter", "fields": {"mesh": "Meshes/Pieces", "group": 1}}]}]})");
  engine::Scene& scene = world.GetScene();
  const engine::SceneObject& pieces = scene.Instantiate("Prefabs/Pieces");
  auto filter = [&](const char* name) {
    return pieces.GetTransform().Find(name)->Object().GetComponent<engine::MeshFilter>();
  };
  engine::RenderAssetCache& cache = engine::RenderAssetsSystem::Of(scene);
  // Without a group number the filter gets the whole file, with both groups as sub-meshes.
  EXPECT_EQ(filter("Whole")->SharedMesh(), &cache.GetMesh("Meshes/Pieces"));
  EXPECT_EQ(filter("Whole")->SharedMesh()->SubMeshCount(), 2);
  ASSERT_NE(filter("B")->SharedMesh(), nullptr);
  EXPECT_EQ(filter("B")->SharedMesh(), filter("B2")->SharedMesh()) << "one mesh per group, shared";
  // Groups count from 0, so group 1 is b, whose first vertex is 5 5 5.
  EXPECT_EQ(filter("B")->SharedMesh()->Vertices().front(), glm::vec3(5, 5, 5));
  // The mesh belongs to the cache. A filter that owned a copy could not share it with B2.
  EXPECT_FALSE(filter("B")->OwnsMesh());

  struct Case {
    const char* Fields;
    const char* Expect;
  };
  // The file has groups 0 and 1, so 2 is the first number out of range. A filter also takes either
  // a mesh file or a primitive, and naming both is refused.
  const Case cases[] = {
      {R"({"mesh": "Meshes/Pieces", "group": 2})", "no group 2"},
      {R"({"mesh": "Meshes/Nope"})", "Meshes/Nope"},
      {R"({"mesh": "Meshes/Pieces", "primitive": "Cube"})", "not both"},
  };
  int index = 0;
  for (const Case& c : cases) {
    // Each case a file of its own: the asset store reads a template once.
    const std::string prefab = "Prefabs/Bad" + std::to_string(index++);
    // The fields of the case are set into a one-object template, so nothing else in it can cause
    // the error.
    dir.Write(prefab + ".json", std::string(R"({"name": "Bad", "components": [{"type": "MeshFilter", "fields": )") +
                                    c.Fields + "}]}");
    try {
      scene.Instantiate(prefab);
      ADD_FAILURE() << c.Fields << " was accepted";
    } catch (const engine::TemplateError& e) {
      // Matching part of the text ties the error to its own case, so a failure for some other
      // reason does not pass.
      EXPECT_NE(std::string(e.what()).find(c.Expect), std::string::npos) << e.what();
    }
  }
}

}  // namespace
