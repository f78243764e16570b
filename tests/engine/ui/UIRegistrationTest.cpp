/*
 * Checks that UI components can be built from JSON templates once they are registered. One test
 * instantiates a small interface, reads its fields back through the components and then sends a
 * touch through the pointer input to its button. The other feeds in templates with a fault in
 * their fields and looks at the text of the error. The templates go into a temporary directory
 * that the world reads from, so a file has to be written before it is instantiated.
 */
#include <gtest/gtest.h>

#include "engine/scene/FieldReader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIRegistration.h"
#include "engine/ui/UIText.h"
#include "tests/support/TestWorld.h"

namespace {

class UIRegistrationTest : public ::testing::Test {
 protected:
  UIRegistrationTest() : world(dir.Path()) {
    engine::RegisterUIComponents(world.registry);
    // The sprite needs an asset of this name to exist, since a missing one is an error, but its
    // content does not matter to these tests.
    dir.Write("Textures/Retry.png", "not really a png");
  }
  // Each case gets a file of its own: the asset store keeps what it parsed.
  std::string ErrorOf(const std::string& components) {
    const std::string path = "Prefabs/Bad" + std::to_string(++_files);
    dir.Write(path + ".json", R"({"name": "Bad", "components": [)" + components + "]}");
    // An empty result means that the template was built without an error. Only TemplateError is
    // turned into text; another exception type would escape to the test runner.
    try {
      world.GetScene().Instantiate(path);
    } catch (const engine::TemplateError& e) {
      return e.what();
    }
    return "";
  }
  // Declared before world, because members are built in this order and the world takes the
  // directory's path.
  testing_support::TempDir dir;
  testing_support::TestWorld world;

 private:
  int _files = 0;
};

TEST_F(UIRegistrationTest, TemplateBuildsAWorkingInterface) {
  // The canvas refers to the Camera child by name, so the reference has to be resolved against the
  // hierarchy built from this same template.
  dir.Write("Prefabs/Hud.json", R"({
    "name": "Hud",
    "components": [{"type": "Canvas", "fields": {
      "_renderMode": 1, "_worldCamera": {"ref": "Camera"}, "_planeDistance": 0.4, "_sortingOrder": 3,
      "_uiScaleMode": 1, "_referenceResolution": [1080, 1920], "_matchWidthOrHeight": 1}}],
    "children": [
      {"name": "Camera"},
      {"name": "Retry", "components": [
        {"type": "UIRect", "fields": {"_anchorMin": [1, 1], "_anchorMax": [1, 1], "_pivot": [1, 1],
                                      "_anchoredPosition": [-40, -40], "_sizeDelta": [200, 200]}},
        {"type": "UIImage", "fields": {"_sprite": "Textures/Retry.png", "_color": [1, 0.5, 0, 0.25]}},
        {"type": "UIButton", "fields": {"_interactable": true}}],
       "children": [{"name": "Label", "components": [
         {"type": "UIRect", "fields": {"_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}},
         {"type": "UIText", "fields": {"_text": "Retry", "_fontSize": 48, "_color": [0, 0, 0, 1],
                                       "_alignment": 4, "_raycastTarget": true, "_enabled": false}}]}]}]})");
  engine::SceneObject& hud = world.GetScene().Instantiate("Prefabs/Hud");
  auto* canvas = hud.GetComponent<engine::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->EffectiveRenderMode(), engine::CanvasRenderMode::ScreenSpaceCamera);
  EXPECT_EQ(canvas->WorldCamera(), &hud.GetTransform().Find("Camera")->Object());
  EXPECT_FLOAT_EQ(canvas->PlaneDistance(), 0.4f);
  EXPECT_EQ(canvas->SortingOrder(), 3);
  EXPECT_FLOAT_EQ(canvas->MatchWidthOrHeight(), 1.0f);

  engine::SceneObject& retry = hud.GetTransform().Find("Retry")->Object();
  const auto* image = retry.GetComponent<engine::UIImage>();
  EXPECT_EQ(image->Sprite(), "Textures/Retry.png");
  EXPECT_EQ(image->Color(), glm::vec4(1, 0.5f, 0, 0.25f));
  const auto* text = retry.GetTransform().Find("Label")->Object().GetComponent<engine::UIText>();
  EXPECT_EQ(text->Text(), "Retry");
  EXPECT_FLOAT_EQ(text->FontSize(), 48.0f);
  // The template gives the alignment as an integer from 0 to 8; 4 is the middle one of the nine.
  EXPECT_EQ(text->Alignment(), engine::TextAlignment::MiddleCenter);
  EXPECT_TRUE(text->IsRaycastTarget());
  EXPECT_FALSE(text->IsEnabled());

  // On a 540x960 screen the canvas scales by one half: the 200-unit button sits 20 px from the
  // top-right corner and is 100 px wide.
  world.input.SetScreenSize(540, 960);
  // Matching by height alone gives a scale of 960 / 1920 = 0.5. Anchor and pivot are both the
  // top-right corner, so the max corner is (540 - 40 * 0.5, 960 - 40 * 0.5) = (520, 940) and the
  // min corner lies 200 * 0.5 = 100 px to the left of and below it.
  const engine::ScreenRect rect = retry.GetComponent<engine::UIRect>()->GetScreenRect();
  EXPECT_EQ(rect.Min, glm::vec2(420, 840));
  EXPECT_EQ(rect.Max, glm::vec2(520, 940));

  int clicks = 0;
  retry.GetComponent<engine::UIButton>()->OnClick.Add([&] { ++clicks; });
  engine::PointerState state;
  // The touch lands in the middle of the rect checked above: (420 + 520) / 2 = 470 and (840 + 940)
  // / 2 = 890. The press and the release go into separate frames and keep the same touch id, so
  // that together they make one click.
  state.Touches.push_back({0, engine::TouchPhase::Began, {470, 890}});
  world.input.SetState(state);
  world.Frames(1);
  state.Touches[0].Phase = engine::TouchPhase::Ended;
  world.input.SetState(state);
  world.Frames(1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UIRegistrationTest, BadFieldsNameTheFieldAndWhy) {
  struct Case {
    const char* components;
    const char* message;
  };
  // Messages are matched as substrings, so some cases pin only the field name and others the
  // reason as well. The anchor pair is wrong only in combination, 0.6 being greater than 0.4 on x,
  // and is reported against _anchorMax.
  const Case cases[] = {
      {R"({"type": "UIImage", "fields": {"_color": [1, 1, 1.5, 1]}})",
       "field '_color': colour channels must be in 0..1"},
      {R"({"type": "UIImage", "fields": {"_color": [1, 1, 1]}})", "field '_color'"},
      {R"({"type": "UIImage", "fields": {"_sprite": "Textures/Missing.png"}})",
       "field '_sprite': no asset 'Textures/Missing.png'"},
      {R"({"type": "UIText", "fields": {"_alignment": 9}})",
       "field '_alignment': expected an integer from 0 to 8"},
      {R"({"type": "UIText", "fields": {"_fontSize": 0}})",
       "field '_fontSize': expected a number greater than 0"},
      {R"({"type": "Canvas", "fields": {"_renderMode": 2}})",
       "field '_renderMode': expected an integer from 0 to 1"},
      {R"({"type": "Canvas", "fields": {"_matchWidthOrHeight": 1.5}})", "field '_matchWidthOrHeight'"},
      {R"({"type": "Canvas", "fields": {"_referenceResolution": [0, 1920]}})",
       "field '_referenceResolution'"},
      {R"({"type": "Canvas", "fields": {"_scaleFactor": -1}})", "field '_scaleFactor'"},
      {R"({"type": "UIRect", "fields": {"_anchorMin": [0.6, 0], "_anchorMax": [0.4, 1]}})",
       "field '_anchorMax'"},
      {R"({"type": "UIButton", "fields": {"_interactible": false}})", "field '_interactible': no such field"},
  };
  for (const Case& c : cases) {
    // Prints the template fragment with a failure, which otherwise would not tell the cases apart.
    SCOPED_TRACE(c.components);
    const std::string error = ErrorOf(c.components);
    // The error has to name the template as well as the field. If no error was thrown, the string
    // is empty and both searches fail.
    EXPECT_NE(error.find("Prefabs/Bad"), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // A failed template leaves no canvas behind in the pointer system.
  EXPECT_TRUE(engine::PointerEventSystem::Of(world.GetScene()).CanvasesInDrawOrder().empty());
}

}  // namespace
