/*
 * Tests pointer input replayed from a text script. Lines of time, action and position are parsed
 * into events, a source built from them is polled with rising times, and the resulting touches,
 * button flags and position are compared for each frame. Directives in the same text can set a
 * seed, a screen size and the kind of pointer. The error tests expect an InputScriptError that
 * begins with the script's name and line, so a mistake can be found in a long recording.
 */
#include "engine/input/ScriptedPointerSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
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
  // Polls must run in this order, since each one consumes the events that have come due. An event
  // at exactly the polled time counts: 0.10 already shows the press. With no event due at 0.15 the
  // finger is Stationary. Rows without touches carry a phase only to fill the field.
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
  // The last position stays after the release, although there is no touch any more.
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
      // rfind with position 0 requires the message to start with this text but lets it go on after
      // it.
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
}

// Unlike Parse, this keeps the whole script, including its directives, and uses another source
// name.
engine::PointerScript Read(const std::string& text) {
  std::istringstream in(text);
  return engine::ReadPointerScript(in, "session.txt");
}

TEST(ScriptedPointerSourceTest, DirectivesNameTheRunTheEventsBelongTo) {
  const engine::PointerScript script = Read(
      "# seed 9 in a comment is still a comment\n"
      "seed 18446744073709551615\n"
      "screen 540x1170\n"
      "pointer mouse\n"
      "0.5 down 1 2\n");
  // This is the largest 64-bit unsigned value; going through a signed integer or a double would
  // not preserve it.
  EXPECT_EQ(script.Seed, std::optional<std::uint64_t>(18446744073709551615ull));
  EXPECT_EQ(script.Screen, std::optional<glm::ivec2>(glm::ivec2(540, 1170)));
  EXPECT_EQ(script.Pointer, engine::ScriptPointer::Mouse);
  ASSERT_EQ(script.Events.size(), 1u);

  const engine::PointerScript plain = Read("0.5 down 1 2\n");
  EXPECT_FALSE(plain.Seed);
  EXPECT_FALSE(plain.Screen);
  // A script that does not name its pointer is replayed as a finger.
  EXPECT_EQ(plain.Pointer, engine::ScriptPointer::Finger);
}

TEST(ScriptedPointerSourceTest, MalformedDirectivesAreErrorsNamingTheLine) {
  // Covers values that a lenient number reader could let through: -3 can wrap round to a huge
  // unsigned value, the run of nines exceeds 64 bits, and "0x10" has the shape of a size but a
  // width of 0. A repeated directive is refused even when it says the same thing again.
  const std::pair<const char*, const char*> cases[] = {
      {"0.1 down 1 2\nseed x\n", "session.txt:2: bad seed 'x'"},
      {"seed\n", "session.txt:1: bad seed ''"},
      {"seed -3\n", "session.txt:1: bad seed '-3'"},
      {"seed 99999999999999999999\n", "session.txt:1: bad seed '99999999999999999999'"},
      {"seed 1 2\n", "session.txt:1: extra text '2'"},
      {"seed 1\nseed 1\n", "session.txt:2: a second seed"},
      {"screen 540\n", "session.txt:1: bad screen size '540'"},
      {"screen 0x10\n", "session.txt:1: bad screen size '0x10'"},
      {"screen 5x6\n\nscreen 5x6\n", "session.txt:3: a second screen"},
      {"pointer pen\n", "session.txt:1: bad pointer 'pen'"},
      {"pointer mouse\npointer finger\n", "session.txt:2: a second pointer"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      Read(text);
      ADD_FAILURE() << "no error";
    } catch (const engine::InputScriptError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
}

// A mouse is what a desktop window gives the game: flags and a position, never a touch.
TEST(ScriptedPointerSourceTest, MouseScriptShowsTheButtonAndNoTouch) {
  engine::ScriptedPointerSource source(Parse("0.1 down 10 20\n"
                                             "0.2 move 30 40\n"
                                             "0.3 up 30 40\n"
                                             "0.3 down 50 60\n"
                                             "0.4 up 50 60\n"
                                             "0.5 down 70 80\n"
                                             "0.5 up 70 80\n"
                                             "0.5 down 71 81\n"),
                                       engine::ScriptPointer::Mouse);
  struct Expect {
    double time;
    bool down, held, up;
    glm::vec2 position;
  };
  // Down and up record what happened since the last poll, while held is the state after the last
  // event. At 0.3 the release and the new press are both reported and the button ends held. At 0.5
  // the position is that of the final press, 71 by 81.
  const Expect frames[] = {
      {0.1, true, true, false, {10, 20}},   {0.2, false, true, false, {30, 40}},
      {0.3, true, true, true, {50, 60}},    // release and press again within one frame
      {0.4, false, false, true, {50, 60}},  {0.45, false, false, false, {50, 60}},
      {0.5, true, true, true, {71, 81}},  // press, release, press
  };
  for (const Expect& f : frames) {
    SCOPED_TRACE(f.time);
    const engine::PointerState s = source.Poll(f.time);
    EXPECT_TRUE(s.Touches.empty());
    EXPECT_EQ(s.MouseButtonDown, f.down);
    EXPECT_EQ(s.MouseButtonHeld, f.held);
    EXPECT_EQ(s.MouseButtonUp, f.up);
    EXPECT_EQ(s.MousePosition, f.position);
  }
}

TEST(ScriptedPointerSourceTest, RunawayLinesAndReadErrorsAreErrorsAndQuotesAreShort) {
  // A line with no end (a device such as /dev/zero) is refused, quoting only its start.
  std::istringstream runaway(std::string(1 << 20, 'x'));
  try {
    // The stream holds 1048576 characters without a line break, so the parser has to give up by
    // length and cannot wait for the line to end.
    engine::ParsePointerScript(runaway, "zero");
    ADD_FAILURE() << "parsed";
  } catch (const engine::InputScriptError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("zero:1: line longer than"), std::string::npos) << what.substr(0, 300);
    EXPECT_LT(what.size(), 300u);
  }
  // A bad line quotes at most 200 of its characters.
  std::istringstream bad("0.5 down 1 2 " + std::string(3000, '7') + "\n");
  try {
    engine::ParsePointerScript(bad, "bad.txt");
    ADD_FAILURE() << "parsed";
  } catch (const engine::InputScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("bad.txt:1:"), std::string::npos);
    // The extra text is 3000 digits long, so a message under 400 characters can only contain a
    // shortened quote.
    EXPECT_LT(std::string(e.what()).size(), 400u) << e.what();
  }
  // Reading a folder fails in read(2): that is an error, not an empty script.
  try {
    engine::ReadPointerScriptFile(std::filesystem::temp_directory_path().string());
    ADD_FAILURE() << "a folder read as an empty script";
  } catch (const engine::InputScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot read"), std::string::npos) << e.what();
  }
}

TEST(ScriptedPointerSourceTest, PositionsFarOffTheScreenReachTheGameClampedToIt) {
  // These values are huge but still fit a float, whose limit is about 3.4e38, so the script parses
  // and the limiting is left to Input.
  const auto events = Parse("0 down 2e38 -2e38\n0.5 move -1e30 3e38\n1 up 100 200\n");
  engine::Input input(540, 1170);
  input.SetSource(std::make_unique<engine::ScriptedPointerSource>(events));
  input.PollFrame(0.0);
  // x = 2e38 becomes 540 and y = -2e38 becomes 0. The upper limit is the screen size itself, not
  // the size minus one.
  EXPECT_EQ(input.MousePosition(), glm::vec2(540.0f, 0.0f));
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).Position, glm::vec2(540.0f, 0.0f));
  input.PollFrame(0.5);
  EXPECT_EQ(input.MousePosition(), glm::vec2(0.0f, 1170.0f));
  input.PollFrame(1.0);
  // A position inside the screen passes through unchanged.
  EXPECT_EQ(input.MousePosition(), glm::vec2(100.0f, 200.0f));
}

}  // namespace
