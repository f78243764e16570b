#include "engine/window/RecordingPointerSource.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Shortest text that reads back as the same float, so replayed positions are bit for bit.
std::string FloatText(float value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

// The time rounded down to whole microseconds: a replay takes an event once its frame's time has
// reached the event's, so the written time must not exceed the frame's, and frames are far more
// than a microsecond apart, so it cannot fall back into the previous frame either.
std::string TimeText(double seconds) {
  const auto micros = static_cast<std::int64_t>(std::floor(seconds * 1e6));
  std::string fraction = std::to_string(micros % 1000000);
  return std::to_string(micros / 1000000) + "." + std::string(6 - fraction.size(), '0') + fraction;
}

}  // namespace

RecordingPointerSource::RecordingPointerSource(std::unique_ptr<PointerSource> inner, const Input& input,
                                               std::uint64_t seed, const std::filesystem::path& file)
    : _inner(std::move(inner)), _input(input), _seed(seed), _file(file), _out(file, std::ios::trunc) {
  if (!_out) throw RecordError(file.string() + ": cannot write the recording");
}

void RecordingPointerSource::WriteHeader() {
  _screen = {_input.ScreenWidth(), _input.ScreenHeight()};
  _out << "# borehole session: replay with borehole --headless --input " << _file.filename().string() << '\n'
       << "seed " << _seed << '\n'
       << "screen " << _screen.x << 'x' << _screen.y << '\n'
       << "pointer mouse\n";
  _out.flush();
}

void RecordingPointerSource::WriteEvent(double time, const char* action, glm::vec2 position) {
  _out << TimeText(time) << ' ' << action << ' ' << FloatText(position.x) << ' ' << FloatText(position.y)
       << '\n';
  _position = position;
}

PointerState RecordingPointerSource::Poll(double time) {
  PointerState state = _inner ? _inner->Poll(time) : PointerState{};
  if (!_started) {
    WriteHeader();
    _started = true;
  }
  if (!_warnedScreen && glm::ivec2(_input.ScreenWidth(), _input.ScreenHeight()) != _screen) {
    _warnedScreen = true;
    Log::Warning("[RecordingPointerSource] the screen changed size from " + std::to_string(_screen.x) + "x" +
                 std::to_string(_screen.y) +
                 "; the replay keeps the first size, so it may differ from here on");
  }
  if (!_warnedTouches && !state.Touches.empty()) {
    _warnedTouches = true;
    Log::Warning(
        "[RecordingPointerSource] touches are recorded as the mouse they move; the replay shows no touch");
  }

  // The lines that turn the replay's mouse into this frame's: a release of the button held
  // before, a press, the release of that press, and a last press or release that leaves the button
  // as the frame holds it (a frame can see down, up and down again). Each line carries the frame's
  // final position, the only one the frame shows.
  const glm::vec2 position = state.MousePosition;
  bool wrote = false;
  const auto write = [&](const char* action) {
    WriteEvent(time, action, position);
    wrote = true;
  };
  bool released = false;
  if (state.MouseButtonUp && _held) {
    write("up");
    _held = false;
    released = true;
  }
  if (state.MouseButtonDown && !_held) {
    write("down");
    _held = true;
  }
  if (state.MouseButtonUp && !released && _held) {
    write("up");
    _held = false;
  }
  if (state.MouseButtonHeld != _held) {
    write(state.MouseButtonHeld ? "down" : "up");
    _held = state.MouseButtonHeld;
  }
  if (position != _position) write("move");
  if (wrote) _out.flush();
  return state;
}

}  // namespace engine
