#include "engine/input/ScriptedPointerSource.h"

#include <fstream>
#include <sstream>

namespace engine {

std::vector<PointerEvent> ParsePointerScript(std::istream& in, const std::string& source) {
  std::vector<PointerEvent> events;
  std::string line;
  int number = 0;
  double lastTime = 0.0;
  while (std::getline(in, line)) {
    ++number;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    PointerEvent event;
    std::string action;
    std::string extra;
    const auto fail = [&](const std::string& why) {
      throw InputScriptError(source + ":" + std::to_string(number) + ": " + why + " (expected 'TIME down|move|up X Y', found '" +
                             line + "')");
    };
    if (!(fields >> event.Time)) fail("no time");
    if (!(fields >> action)) fail("no action");
    if (action == "down") {
      event.Action = PointerAction::Down;
    } else if (action == "move") {
      event.Action = PointerAction::Move;
    } else if (action == "up") {
      event.Action = PointerAction::Up;
    } else {
      fail("unknown action '" + action + "'");
    }
    if (!(fields >> event.Position.x >> event.Position.y)) fail("no x and y");
    if (fields >> extra) fail("extra text '" + extra + "'");
    if (!(event.Time >= 0.0)) fail("negative time");
    if (event.Time < lastTime) fail("time goes backwards");
    lastTime = event.Time;
    events.push_back(event);
  }
  return events;
}

std::vector<PointerEvent> LoadPointerScript(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw InputScriptError(file + ": cannot open the input file");
  return ParsePointerScript(in, file);
}

PointerState ScriptedPointerSource::Poll(double time) {
  constexpr double kEpsilon = 1e-9;
  const bool wasHeld = _held;
  bool wentDown = false;
  bool wentUp = false;
  bool moved = false;
  while (_next < _events.size() && _events[_next].Time <= time + kEpsilon) {
    const PointerEvent& e = _events[_next++];
    switch (e.Action) {
      case PointerAction::Down:
        if (!_held) wentDown = true;
        _held = true;
        break;
      case PointerAction::Move:
        moved = moved || e.Position != _position;
        break;
      case PointerAction::Up:
        if (_held) wentUp = true;
        _held = false;
        break;
    }
    _position = e.Position;
  }

  PointerState state;
  state.MousePosition = _position;
  state.MouseButtonDown = wentDown;
  state.MouseButtonHeld = _held;
  state.MouseButtonUp = wentUp;
  if (_held) {
    const TouchPhase phase = wentDown && !wasHeld ? TouchPhase::Began : moved ? TouchPhase::Moved : TouchPhase::Stationary;
    state.Touches.push_back({0, phase, _position});
  } else if (wentUp) {
    state.Touches.push_back({0, TouchPhase::Ended, _position});
  }
  return state;
}

}  // namespace engine
