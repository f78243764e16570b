/*
 * Checks how a scene swaps its content from JSON templates: directly through Load, or through
 * RequestLoad, which acts at the end of a frame. The fixture writes two good templates, a
 * truncated one and a plain text file into a temporary directory that the test world reads from.
 * Tests then look at root names, the loaded path and destruction counts to tell old content from
 * new. The two ways of loading differ on failure: a requested load logs the error and returns to
 * the earlier scene, while a direct one throws.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneCatalog.h"
#include "tests/support/TestWorld.h"

namespace {

// Counts its own destruction, so a test sees the old content's OnDestroy run on a load.
class DestroyCounter final : public engine::Component {
 public:
  explicit DestroyCounter(int& destroyed) : _destroyed(destroyed) {}
  void OnDestroy() override { ++_destroyed; }

 private:
  int& _destroyed;
};

class SceneLoadTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so the world already exists when the files
  // appear. Each test therefore builds its catalog or loads its scene only after the directory is
  // filled.
  SceneLoadTest() {
    dir.Write("Scenes/Alpha.json", R"({"name": "Alpha", "children": [{"name": "A1"}, {"name": "A2"}]})");
    dir.Write("Scenes/beta.json", R"({"name": "Beta"})");
    dir.Write("Scenes/Broken.json", R"({"name": "Broken", "children": [)");
    dir.Write("Scenes/notes.txt", "not a scene");
  }
  engine::Scene& Scene() { return world.GetScene(); }
  std::vector<std::string> RootNames() {
    std::vector<std::string> names;
    for (engine::SceneObject* root : Scene().RootObjects()) names.push_back(root->Name());
    return names;
  }

  // Declared before the world because the world is built from its path; members are destroyed in
  // reverse, so the directory also outlives the world.
  testing_support::TempDir dir;
  testing_support::TestWorld world{dir.Path()};
};

TEST_F(SceneLoadTest, CatalogNamesTemplatesInLowerCaseAndFindsThemWithoutRegardToCase) {
  const engine::SceneCatalog catalog(world.assets);
  // The truncated template is listed too, so a name in the catalog doesn't promise that its
  // content will parse. The names are folded to lower case, but PathOf gives back the file's own
  // spelling, as "ALPHA" leading to "Scenes/Alpha" shows.
  EXPECT_EQ(catalog.Names(), (std::vector<std::string>{"alpha", "beta", "broken"}));
  EXPECT_EQ(catalog.PathOf("ALPHA"), "Scenes/Alpha");
  EXPECT_EQ(catalog.PathOf("beta"), "Scenes/beta");
  EXPECT_FALSE(catalog.PathOf("notes").has_value());
  EXPECT_FALSE(catalog.PathOf("").has_value());
  EXPECT_EQ(catalog.NameOf("Scenes/Alpha"), "alpha");
  EXPECT_EQ(catalog.Listing(), "alpha, beta, broken");
}

TEST_F(SceneLoadTest, LoadReplacesEveryRootAndRaisesOnLoaded) {
  // The world belongs to the fixture and outlives this local, so the component holding a reference
  // to it must be destroyed before the test returns. The load below does that.
  int destroyed = 0;
  Scene().CreateObject("Old").AddComponent<DestroyCounter>(destroyed);
  std::vector<std::string> loaded;
  auto subscription = Scene().OnLoaded.Subscribe([&](engine::SceneObject& root) { loaded.push_back(root.Name()); });

  Scene().Load("Scenes/Alpha");
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(RootNames(), std::vector<std::string>{"Alpha"});
  EXPECT_EQ(Scene().LoadedPath(), "Scenes/Alpha");
  EXPECT_EQ(loaded, std::vector<std::string>{"Alpha"});
  EXPECT_EQ(Scene().ObjectCount(), 3u);  // the root and its two children, nothing of the old
}

TEST_F(SceneLoadTest, RequestedLoadWaitsForTheEndOfTheFrameAndTheLastRequestWins) {
  Scene().Load("Scenes/Alpha");
  world.Frames(1);
  // This request must be replaced, not queued: the frame below ends with Beta as the sole root.
  Scene().RequestLoad("Scenes/Broken");
  Scene().RequestLoad("Scenes/beta");
  EXPECT_TRUE(Scene().HasPendingLoad());
  EXPECT_EQ(RootNames(), std::vector<std::string>{"Alpha"});
  world.Frames(1);
  EXPECT_FALSE(Scene().HasPendingLoad());
  EXPECT_EQ(RootNames(), std::vector<std::string>{"Beta"});
}

TEST_F(SceneLoadTest, ATemplateThatCannotBeBuiltBringsThePreviousSceneBack) {
  engine::LogCapture log;
  Scene().Load("Scenes/Alpha");
  Scene().RequestLoad("Scenes/Broken");
  world.Frames(1);
  EXPECT_TRUE(log.ContainsSubstring("[Scene.Load] cannot load 'Scenes/Broken'"));
  EXPECT_EQ(RootNames(), std::vector<std::string>{"Alpha"});
  EXPECT_EQ(Scene().LoadedPath(), "Scenes/Alpha");

  // Loading it directly is the caller's to handle: it throws, and the scene is left empty.
  EXPECT_THROW(Scene().Load("Scenes/Broken"), engine::AssetError);
  EXPECT_TRUE(RootNames().empty());
}

}  // namespace

namespace {

TEST_F(SceneLoadTest, AnObjectKeptAliveAcrossLoadsSurvivesEveryLoadWithItsSubtree) {
  int destroyed = 0;
  engine::SceneObject& service = Scene().CreateObject("Service");
  service.AddComponent<DestroyCounter>(destroyed);
  engine::SceneObject& child = Scene().CreateObject("Child", &service.GetTransform());
  child.AddComponent<DestroyCounter>(destroyed);
  engine::SceneObject& other = Scene().CreateObject("Other");
  other.AddComponent<DestroyCounter>(destroyed);
  // Asked of a child, it keeps the whole tree the child is in.
  Scene().KeepAliveAcrossLoads(child);

  Scene().Load("Scenes/Alpha");
  Scene().Load("Scenes/beta");
  EXPECT_EQ(destroyed, 1);  // only "Other"
  // The kept root stays ahead of the newly loaded one, and Alpha, which was loaded in between, is
  // gone.
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"Service", "Beta"}));
  EXPECT_NE(Scene().FindFirstComponent<DestroyCounter>(), nullptr);
  EXPECT_TRUE(service.IsKeptAcrossLoads());
  // Kept alive is not immortal: it goes when asked (and here before the counter does).
  Scene().DestroyImmediate(service);
  // One from "Other" during the first load, plus one each from the service and its child, which go
  // together.
  EXPECT_EQ(destroyed, 3);
}

}  // namespace
