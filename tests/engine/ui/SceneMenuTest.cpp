#include "engine/ui/SceneMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/input/Input.h"
#include "engine/ui/PointerEventSystem.h"
#include "tests/support/TestWorld.h"

namespace {

// A 1080x1920 screen: the menu's canvas units are pixels. The toggle sits at the bottom left and
// the list opens upwards from it, one row a scene.
class SceneMenuTest : public ::testing::Test {
 protected:
  SceneMenuTest() {
    dir.Write("Scenes/First.json", R"({"name": "First"})");
    dir.Write("Scenes/Second.json", R"({"name": "Second"})");
    world.GetScene().Load("Scenes/First");
    AddMenu();
    world.Frames(1);
  }
  void AddMenu() {
    auto menu = std::make_unique<engine::SceneMenu>();
    menu->SetScenes({{"first", "Scenes/First"}, {"second", "Scenes/Second"}}, world.GetScene().LoadedPath());
    this->menu = &static_cast<engine::SceneMenu&>(world.GetScene().CreateObject("Menu").Attach(std::move(menu), true));
  }
  void ClickAt(glm::vec2 p) {
    engine::PointerState state;
    state.MousePosition = p;
    state.MouseButtonDown = true;
    state.MouseButtonHeld = true;
    world.input.SetState(state);
    world.Frames(1);
    state.MouseButtonDown = false;
    state.MouseButtonHeld = false;
    state.MouseButtonUp = true;
    world.input.SetState(state);
    world.Frames(1);
    world.input.SetState(engine::PointerState{});
    world.Frames(1);
  }
  std::string RootName() {
    for (engine::SceneObject* root : world.GetScene().RootObjects()) {
      if (root->Name() != "Menu") return root->Name();
    }
    return "";
  }

  testing_support::TempDir dir;
  testing_support::TestWorld world{dir.Path()};
  engine::SceneMenu* menu = nullptr;
  const glm::vec2 toggle{60.0f, 60.0f};
  const glm::vec2 secondRow{100.0f, 20.0f + 2 * 84.0f + 2 * 8.0f + 40.0f};
};

TEST_F(SceneMenuTest, TheCornerButtonOpensAndClosesTheList) {
  EXPECT_FALSE(menu->IsOpen());
  ClickAt(toggle);
  EXPECT_TRUE(menu->IsOpen());
  ClickAt(toggle);
  EXPECT_FALSE(menu->IsOpen());
  // A closed list is not there to be hit.
  ClickAt(secondRow);
  EXPECT_EQ(RootName(), "First");
}

TEST_F(SceneMenuTest, PickingASceneLoadsItAtTheEndOfTheFrame) {
  ClickAt(toggle);
  ClickAt(secondRow);
  EXPECT_EQ(RootName(), "Second");
  EXPECT_EQ(world.GetScene().LoadedPath(), "Scenes/Second");
  // The menu went with the old content; the program adds it again on OnLoaded.
  EXPECT_EQ(world.GetScene().FindRootObject("Menu"), nullptr);
}

}  // namespace
