/*
 * Turns a text script into per-frame pointer states. The reader checks one line at a time and
 * throws InputScriptError at the first bad one, so a caller gets a whole script or none. Poll then
 * walks the events with a cursor that only moves forward, folding those due by the frame's time
 * into one state; the held flag and the position carry over between frames. This relies on event
 * times that never decrease, which the reader enforces, and on polls made in time order.
 */
#include "engine/input/ScriptedPointerSource.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

// "540x1170" with both sides positive; anything else is not a screen.
std::optional<glm::ivec2> ParseScreen(const std::string& text) {
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const char* begin = text.data();
  const char* end = begin + text.size();
  int w = 0, h = 0;
  const auto [p1, e1] = std::from_chars(begin, begin + x, w);
  // The number must end exactly at the 'x', so "54 x10" fails here. A negative side parses and is
  // refused by the range check below.
  if (e1 != std::errc() || p1 != begin + x) return std::nullopt;
  const auto [p2, e2] = std::from_chars(begin + x + 1, end, h);
  if (e2 != std::errc() || p2 != end) return std::nullopt;
  if (w <= 0 || h <= 0 || w > kMaxScreenSide || h > kMaxScreenSide) return std::nullopt;
  return glm::ivec2(w, h);
}

// What an error quotes of a bad line: enough to recognise it, never a whole runaway line.
std::string Quote(const std::string& line, size_t limit = 200) {
  return line.size() <= limit ? line : line.substr(0, limit) + "...";
}

// End also covers a failed read, which the caller tells apart by in.bad(). TooLong stops in the
// middle of a line, so reading on would take the rest as a new line.
enum class LineRead { Line, End, TooLong };

// std::getline would grow one line without end on a source with no newline (a device, a runaway
// pipe) until memory runs out; a script line is short, so a long one is refused.
LineRead ReadLine(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  for (;;) {
    int c;
    try {
      // Reading the buffer directly bypasses the stream's own state handling, which is why this
      // function sets badbit and eofbit itself.
      c = buffer->sbumpc();
    } catch (...) {
      // libstdc++'s file buffer throws when read(2) fails; that is not the end of the file.
      in.setstate(std::ios::badbit);
      return LineRead::End;
    }
    if (c == std::char_traits<char>::eof()) {
      // A last line without a newline is still returned as a line; the next call then finds
      // nothing and reports the end.
      if (line.empty()) {
        in.setstate(std::ios::eofbit);
        return LineRead::End;
      }
      return LineRead::Line;
    }
    if (c == '\n') return LineRead::Line;
    // Exactly kMaxPointerScriptLine characters are accepted. One more is refused, with the text so
    // far kept for the error message.
    if (line.size() >= kMaxPointerScriptLine) return LineRead::TooLong;
    line.push_back(static_cast<char>(c));
  }
}

}  // namespace

PointerScript ReadPointerScript(std::istream& in, const std::string& source) {
  PointerScript script;
  std::string line;
  int number = 0;
  double lastTime = 0.0;
  bool pointerGiven = false;
  for (;;) {
    const int errorBefore = errno;
    // Cleared so that a nonzero errno after a failed read comes from that read; the earlier value
    // is put back once the read succeeds.
    errno = 0;
    const LineRead read = ReadLine(in, line);
    if (in.bad()) {
      const int error = errno;
      // The failing line has not been counted yet, hence the + 1.
      throw InputScriptError(source + ":" + std::to_string(number + 1) + ": cannot read the input" +
                             (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    }
    errno = errorBefore;
    if (read == LineRead::End) break;
    ++number;
    if (read == LineRead::TooLong) {
      throw InputScriptError(source + ":" + std::to_string(number) + ": line longer than " +
                             std::to_string(kMaxPointerScriptLine) + " characters (found '" + Quote(line) + "')");
    }
    // '\r' counts as blank, so empty lines in a file with CRLF endings are skipped too.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    std::string extra;
    const auto where = [&] { return source + ":" + std::to_string(number) + ": "; };

    std::string word;
    fields >> word;
    if (word == "seed" || word == "screen" || word == "pointer") {
      const char* expected = word == "seed" ? "seed N" : word == "screen" ? "screen WxH" : "pointer finger|mouse";
      const auto fail = [&](const std::string& why) {
        throw InputScriptError(where() + why + " (expected '" + expected + "', found '" + Quote(line) + "')");
      };
      std::string value;
      fields >> value;
      if (word == "seed") {
        if (script.Seed) fail("a second seed");
        std::uint64_t seed = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
        // Parsing must consume the whole word: "12x" stops early, "-1" does not parse as unsigned,
        // and a number above 64 bits is out of range.
        if (value.empty() || error != std::errc() || end != value.data() + value.size())
          fail("bad seed '" + Quote(value, 40) + "'");
        script.Seed = seed;
      } else if (word == "screen") {
        if (script.Screen) fail("a second screen");
        script.Screen = ParseScreen(value);
        if (!script.Screen) fail("bad screen size '" + Quote(value, 40) + "'");
      } else {
        // Pointer has a default value, so the field alone cannot show whether the directive was
        // already given.
        if (pointerGiven) fail("a second pointer");
        pointerGiven = true;
        if (value == "finger") {
          script.Pointer = ScriptPointer::Finger;
        } else if (value == "mouse") {
          script.Pointer = ScriptPointer::Mouse;
        } else {
          fail("bad pointer '" + Quote(value, 40) + "'");
        }
      }
      if (fields >> extra) fail("extra text '" + Quote(extra, 40) + "'");
      continue;
    }

    // Taking the first word may have hit the end of the line and set eofbit. The flags are reset
    // and the line is read again from its start, now with a number as the first field.
    fields.clear();
    fields.str(line);
    PointerEvent event;
    std::string action;
    const auto fail = [&](const std::string& why) {
      throw InputScriptError(where() + why + " (expected 'TIME down|move|up X Y', found '" + Quote(line) + "')");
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
      fail("unknown action '" + Quote(action, 40) + "'");
    }
    if (!(fields >> event.Position.x >> event.Position.y)) fail("no x and y");
    if (fields >> extra) fail("extra text '" + Quote(extra, 40) + "'");
    if (!std::isfinite(event.Position.x) || !std::isfinite(event.Position.y)) fail("x and y must be finite");
    // Written as a negated >= so that NaN, which fails every comparison, is refused as well.
    if (!(event.Time >= 0.0)) fail("negative time");
    if (!std::isfinite(event.Time)) fail("time must be finite");
    // Equal times pass, and such events keep their order in the file.
    if (event.Time < lastTime) fail("time goes backwards");
    lastTime = event.Time;
    script.Events.push_back(event);
  }
  return script;
}

PointerScript ReadPointerScriptFile(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw InputScriptError(file + ": cannot open the input file");
  return ReadPointerScript(in, file);
}

// Directives are still checked before being dropped, so a bad one throws here too.
std::vector<PointerEvent> ParsePointerScript(std::istream& in, const std::string& source) {
  return ReadPointerScript(in, source).Events;
}

std::vector<PointerEvent> LoadPointerScript(const std::string& file) { return ReadPointerScriptFile(file).Events; }

PointerState ScriptedPointerSource::Poll(double time) {
  // Lets a frame time that rounding left a hair below an event's time still take that event.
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
        // Compared with the previous event, not the previous frame, so a move away and back within
        // one frame still counts as moved.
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
  // A mouse returns before the touch part, so its Touches stay empty.
  if (_pointer == ScriptPointer::Mouse) return state;
  if (_held) {
    // Began needs a pointer that was up before this frame. If it was held, then released and
    // pressed again within one poll, the touch carries on as Moved or Stationary while the mouse
    // flags report both changes.
    const TouchPhase phase = wentDown && !wasHeld ? TouchPhase::Began : moved ? TouchPhase::Moved : TouchPhase::Stationary;
    state.Touches.push_back({0, phase, _position});
  } else if (wentUp) {
    // A press and release inside one poll, say down at 0.101 and up at 0.105 with frames at 0.100
    // and 0.117, ends up here: a single Ended touch with no Began, and both the down and up flags
    // set.
    state.Touches.push_back({0, TouchPhase::Ended, _position});
  }
  return state;
}

}  // namespace engine
