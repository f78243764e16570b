#pragma once

#include <istream>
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

// Parses the pointer-event script of `--input`: one event per line, "TIME down|move|up X Y", times
// in seconds that never decrease; blank lines and lines starting with '#' are skipped. Errors
// name `source` and the line number.
std::vector<PointerEvent> ParsePointerScript(std::istream& in, const std::string& source);
std::vector<PointerEvent> LoadPointerScript(const std::string& file);

// Replays events as one finger (and the matching mouse button): each frame takes every event up to
// its time. A press shows as a touch in phase Began, then Moved or Stationary frames, and the
// release as one frame in phase Ended, after which there is no touch.
class ScriptedPointerSource final : public PointerSource {
 public:
  explicit ScriptedPointerSource(std::vector<PointerEvent> events) : _events(std::move(events)) {}
  PointerState Poll(double time) override;

 private:
  std::vector<PointerEvent> _events;
  size_t _next = 0;
  bool _held = false;
  glm::vec2 _position{0.0f};
};

}  // namespace engine
