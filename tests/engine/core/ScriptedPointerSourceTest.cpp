#include "engine/input/ScriptedPointerSource.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::vector<engine::PointerEvent> Parse(const std::string& text) {
  std::istringstream in(text);
  return engine::ParsePointerScript(in, "drag.txt");
}

TEST(ScriptedPointerSourceTest, ReplaysPhasesFrameByFrame) {
  engine::ScriptedPointerSource source(Parse(
      "# a drag\n"
      "0.10 down 100 200\n"
      "\n"
      "0.20 move 130 160\n"
      "0.40 up 130 160\n"));
  struct Expect {
    double time;
    int touches;
    engine::TouchPhase phase;
    bool down, held, up;
  };
  const Expect frames[] = {
      {0.05, 0, engine::TouchPhase::Began, false, false, false},
      {0.10, 1, engine::TouchPhase::Began, true, true, false},
      {0.15, 1, engine::TouchPhase::Stationary, false, true, false},
      {0.20, 1, engine::TouchPhase::Moved, false, true, false},
      {0.40, 1, engine::TouchPhase::Ended, false, false, true},
      {0.45, 0, engine::TouchPhase::Began, false, false, false},
  };
  for (const Expect& f : frames) {
    SCOPED_TRACE(f.time);
    const engine::PointerState s = source.Poll(f.time);
    ASSERT_EQ(static_cast<int>(s.Touches.size()), f.touches);
    if (f.touches) {
      EXPECT_EQ(s.Touches[0].Phase, f.phase);
    }
    EXPECT_EQ(s.MouseButtonDown, f.down);
    EXPECT_EQ(s.MouseButtonHeld, f.held);
    EXPECT_EQ(s.MouseButtonUp, f.up);
  }
  EXPECT_EQ(source.Poll(1.0).MousePosition, glm::vec2(130, 160));
}

TEST(ScriptedPointerSourceTest, MalformedLinesAreErrorsNamingTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"0.1 down 1 2\n0.2 tap 1 2\n", "drag.txt:2: unknown action 'tap'"},
      {"0.1 down 1\n", "drag.txt:1: no x and y"},
      {"\n\nabc down 1 2\n", "drag.txt:3: no time"},
      {"0.5 down 1 2\n0.4 up 1 2\n", "drag.txt:2: time goes backwards"},
      {"0.5 down 1 2 3\n", "drag.txt:1: extra text '3'"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      Parse(text);
      ADD_FAILURE() << "no error";
    } catch (const engine::InputScriptError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
