/*
 * Checks HiddenCommand, which turns taps on a three by three grid of screen cells into digits and
 * reports a match when the latest digits spell its password. The fixture creates the component in
 * a test scene and counts its match events. Tests then feed pointer states to the world frame by
 * frame, from single mouse states up to whole strings of digits, and read back the word spelt so
 * far and the count. The command has to be created before the first check, since that is what
 * fills the pointer the checks read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "foundation/HiddenCommand.h"
#include "tests/support/TestWorld.h"

namespace {

using Utilities::HiddenCommand;

// The centre of a cell on the 1080 x 1920 test screen (column and row from the bottom left).
glm::vec2 Cell(int column, int row) {
  // A cell is 360 wide and 640 high, so adding the halves 180 and 320 gives its centre: column 2,
  // row 0 is (900, 320).
  return {column * 360.0f + 180.0f, row * 640.0f + 320.0f};
}

// A 1080 x 1920 screen with a command on it that counts its matches.
class HiddenCommandTest : public ::testing::Test {
 protected:
  // The listener writes to the fixture's counter, so a test may reset that counter between cases.
  // The component belongs to its scene object, and the stored pointer is good for as long as that
  // object lives.
  HiddenCommand& Command(const std::string& password) {
    command = &world.GetScene().CreateObject("Command").AddComponent<HiddenCommand>(password);
    command->onMatch.Add([this] { ++matches; });
    return *command;
  }

  void Mouse(bool down, bool held, bool up, glm::vec2 position) {
    engine::PointerState state;
    state.MousePosition = position;
    state.MouseButtonDown = down;
    state.MouseButtonHeld = held;
    state.MouseButtonUp = up;
    // The state has to be set before the frame runs, because the command reads it during that
    // frame.
    world.input.SetState(state);
    world.Frames(1);
  }
  // Down in one frame, up in the next, then a frame without the pointer.
  void Tap(glm::vec2 position) {
    Mouse(true, true, false, position);
    Mouse(false, false, true, position);
    Mouse(false, false, false, position);
  }
  void TapCells(const std::string& digits) {
    // Digits count along the rows from 1, so '8' gives 7, which is column 1 and row 2. The string
    // may hold '1' to '9'; a '0' would give column -1, a point left of the screen.
    for (char d : digits) Tap(Cell((d - '1') % 3, (d - '1') / 3));
  }

  testing_support::TestWorld world;  // 1080 x 1920
  HiddenCommand* command = nullptr;
  int matches = 0;
};

TEST_F(HiddenCommandTest, TapsGiveTheDigitOfTheirCellCountedFromTheBottomLeft) {
  Command("5");
  struct Case {
    glm::vec2 position;
    std::string word;  // the last tap that landed on the screen
  };
  // An edge belongs to the cell on its right or above it: x 359.9 is still digit 1 and x 360 is
  // digit 2. The screen ends just before 1080 and 1920, so the last four taps add nothing and the
  // word keeps the 9 from (720, 1280).
  const Case cases[] = {
      {{0, 0}, "1"},      {{1079, 10}, "3"},   {{10, 1919}, "7"}, {{1079, 1919}, "9"}, {{540, 960}, "5"},
      {{360, 10}, "2"},   {{359.9f, 10}, "1"}, {{10, 640}, "4"},  {{720, 1280}, "9"},  {{-0.5f, 100}, "9"},
      {{1080, 100}, "9"}, {{100, 1920}, "9"},  {{100, -1}, "9"},
  };
  for (const Case& c : cases) {
    Tap(c.position);
    EXPECT_EQ(command->Word(), c.word) << "tap at " << c.position.x << ", " << c.position.y;
  }
  EXPECT_EQ(matches, 1) << "only the tap on the centre cell spelt the code";
}

TEST_F(HiddenCommandTest, TheCodeMatchesEachTimeTheLastTapsSpellIt) {
  Command("159");
  // Before any tap the word is padded with spaces to the length of the password.
  EXPECT_EQ(command->Word(), "   ");
  struct Case {
    const char* taps;
    int matches;
    const char* why;
  };
  // Three taps replace the whole three-character word, so 888 pushes out what the case before
  // left. For 1459 the word then goes 881, 814, 145, 459 and misses the code, while 159159 passes
  // through 591 and 915 between its two matches.
  const Case cases[] = {
      {"159", 1, "the code"},
      {"15", 0, "half of it"},
      {"1459", 0, "a wrong tap in the middle"},
      {"7721159", 1, "the code at the end of other taps"},
      {"951", 0, "the right cells in the wrong order"},
      {"159159", 2, "the code twice"},
  };
  for (const Case& c : cases) {
    TapCells("888");  // forget earlier taps
    matches = 0;
    TapCells(c.taps);
    EXPECT_EQ(matches, c.matches) << c.taps << ": " << c.why;
  }
}

TEST_F(HiddenCommandTest, OnlyPressesCountNotDragsOrHeldFrames) {
  Command("987");
  // Down in cell 1, dragged over cells 2 and 3, released there.
  Mouse(true, true, false, Cell(0, 0));
  Mouse(false, true, false, Cell(1, 0));
  Mouse(false, true, false, Cell(2, 0));
  Mouse(false, false, true, Cell(2, 0));
  // The press gives the digit of the cell it started in; the release over cell 3 adds nothing.
  EXPECT_EQ(command->Word(), "  1");

  // Touches: a held finger is one press; a tap within one frame, repeated frame after frame, is
  // a press each time.
  auto touch = [&](engine::TouchPhase phase, glm::vec2 at) {
    engine::PointerState state;
    state.Touches.push_back({3, phase, at});
    world.input.SetState(state);
    world.Frames(1);
  };
  touch(engine::TouchPhase::Began, Cell(1, 0));
  touch(engine::TouchPhase::Stationary, Cell(1, 0));
  touch(engine::TouchPhase::Moved, Cell(2, 0));
  touch(engine::TouchPhase::Ended, Cell(2, 0));
  EXPECT_EQ(command->Word(), " 12");
  // Down and up in the same frame, twice with no idle frame between, adds a 3 both times and
  // pushes out the 1.
  Mouse(true, false, true, Cell(2, 0));
  Mouse(true, false, true, Cell(2, 0));
  EXPECT_EQ(command->Word(), "233");
  EXPECT_EQ(matches, 0);
}

TEST_F(HiddenCommandTest, AButtonUnderTheTapStillGetsItsClick) {
  engine::SceneObject& canvas = world.GetScene().CreateObject("Canvas");
  canvas.AddComponent<engine::Canvas>();
  engine::SceneObject& buttonObject = world.GetScene().CreateObject("Button", &canvas.GetTransform());
  auto& rect = buttonObject.AddComponent<engine::UIRect>();
  // Anchors, pivot and position at zero put the rectangle's corner at the bottom left of the
  // canvas, where cell 1 starts.
  rect.SetAnchors({0, 0}, {0, 0});
  rect.SetPivot({0, 0});
  rect.SetAnchoredPosition({0, 0});
  rect.SetSizeDelta({360, 640});  // exactly cell 1
  buttonObject.AddComponent<engine::UIImage>();
  int clicks = 0;
  buttonObject.AddComponent<engine::UIButton>().OnClick.Add([&] { ++clicks; });
  Command("11");

  // Both taps land at (180, 320), inside the button. The first leaves the word one digit short, so
  // two clicks go with one match.
  TapCells("11");
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(matches, 1);
}

TEST_F(HiddenCommandTest, AnEmptyPasswordNeverMatches) {
  engine::LogCapture log;
  // The capture has to exist before this call, because the message is logged while the component
  // is being added.
  Command("");
  EXPECT_TRUE(log.ContainsSubstring("[HiddenCommand.Awake]"));
  TapCells("159");
  EXPECT_EQ(matches, 0);
  EXPECT_EQ(command->Word(), "");
}

TEST_F(HiddenCommandTest, TemplatesSetThePasswordAndTheCamera) {
  testing_support::TempDir dir;
  testing_support::TestWorld templated(dir.Path());
  // Component types have to be registered before the template is instantiated, because its JSON
  // refers to them by name.
  Utilities::RegisterInputComponents(templated.registry);
  templated.registry.Register<engine::Camera>("Camera");
  dir.Write("Scenes/Secret.json", R"({"name": "Root", "children": [
      {"name": "Camera", "components": [{"type": "Camera"}]},
      {"name": "Secret", "components": [{"type": "HiddenCommand",
        "fields": {"password": "357", "camera": {"ref": "Camera"}}}]}]})");
  engine::SceneObject& root = templated.GetScene().Instantiate("Scenes/Secret");
  auto* secret = root.GetComponentInChildren<HiddenCommand>();
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(secret->Password(), "357");
  EXPECT_EQ(secret->Word(), "   ");
  ASSERT_NE(secret->EventCamera(), nullptr);
  // The reference by name must resolve to the camera beside the command, the first child of this
  // root, and not just to some camera.
  EXPECT_EQ(&secret->EventCamera()->Object(), &root.GetTransform().Children()[0]->Object());
}

}  // namespace
