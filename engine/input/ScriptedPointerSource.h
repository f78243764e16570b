#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

class InputScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PointerAction { Down, Move, Up };

struct PointerEvent {
  double Time = 0.0;  // seconds since the start of the run
  PointerAction Action = PointerAction::Down;
  glm::vec2 Position{0.0f};  // screen pixels, origin bottom left, y up
};

// What the events stand for. A finger (the default) shows as a touch and the mouse that follows
// it, read by the game as on a phone. A mouse shows as the button and position only, with no
// touch, read as on a desktop: that is what a window with a mouse gives the game, so a session
// recorded there replays through the same path.
enum class ScriptPointer { Finger, Mouse };

// A whole `--input` file: its events and the directives that say what run they belong to.
struct PointerScript {
  std::vector<PointerEvent> Events;
  std::optional<std::uint64_t> Seed;   // "seed N": the seed the events were recorded with
  std::optional<glm::ivec2> Screen;    // "screen WxH": the screen the positions are pixels of
  ScriptPointer Pointer = ScriptPointer::Finger;  // "pointer finger|mouse"
};

// The longest line a script may have; a longer one (a device with no newline) is an error.
inline constexpr size_t kMaxPointerScriptLine = 4096;

// Parses the pointer-event script of `--input`: one event per line, "TIME down|move|up X Y", times
// in seconds that never decrease; blank lines and lines starting with '#' are skipped. Three
// directive lines may appear once each, anywhere: "seed N" (an unsigned 64-bit number),
// "screen WxH" (positive pixels) and "pointer finger|mouse". Errors name `source` and the line
// number.
PointerScript ReadPointerScript(std::istream& in, const std::string& source);
PointerScript ReadPointerScriptFile(const std::string& file);
// The events alone, for callers that take no directives.
std::vector<PointerEvent> ParsePointerScript(std::istream& in, const std::string& source);
std::vector<PointerEvent> LoadPointerScript(const std::string& file);

// Replays events as one pointer: each frame takes every event up to its time. A finger shows as
// a touch in phase Began, then Moved or Stationary frames, and the release as one frame in phase
// Ended, after which there is no touch; the mouse button and position follow it. A mouse shows
// the button's down, held and up flags and the position of the last event, and never a touch.
class ScriptedPointerSource final : public PointerSource {
 public:
  explicit ScriptedPointerSource(std::vector<PointerEvent> events, ScriptPointer pointer = ScriptPointer::Finger)
      : _events(std::move(events)), _pointer(pointer) {}
  PointerState Poll(double time) override;

 private:
  std::vector<PointerEvent> _events;
  ScriptPointer _pointer;
  size_t _next = 0;
  bool _held = false;
  glm::vec2 _position{0.0f};
};

}  // namespace engine
