#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <glm/vec2.hpp>
#include <memory>
#include <stdexcept>

#include "engine/input/Input.h"

namespace engine {

class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Passes another source's states through unchanged and writes them to a file as an `--input`
// script (see ScriptedPointerSource) that gives back the same states, so a session played in a
// window replays headless frame for frame.
//
// It records the mouse as a desktop shows it to the game: the button's down, held and up flags and
// the position, each frame's changes as "down", "move" and "up" lines stamped with the time the
// frame polled at. The file starts with the directives "seed N", "screen WxH" (the input's screen
// at the first frame) and "pointer mouse", so the replay reads it through the same path and
// needs no other flags. The times are those of the clock the game runs on: a replay matches only
// when both runs step the same frame lengths (the window's fixed 1/60 s, as headless runs do).
//
// What the file cannot say is logged as a warning, once each: touches (the replay sees the mouse
// they move, not the touches), and a screen that changed size after the first frame (the replay
// keeps the first size).
//
// Owns the inner source; observes `input`, which must outlive it. Lines are flushed at the end of
// each frame that wrote one, so a session that ends badly keeps what it played.
class RecordingPointerSource final : public PointerSource {
 public:
  // Creates (or truncates) `file`; throws RecordError when it cannot.
  RecordingPointerSource(std::unique_ptr<PointerSource> inner, const Input& input, std::uint64_t seed,
                         const std::filesystem::path& file);

  PointerState Poll(double time) override;

  PointerSource& Inner() { return *_inner; }

 private:
  void WriteHeader();
  void WriteEvent(double time, const char* action, glm::vec2 position);

  std::unique_ptr<PointerSource> _inner;
  const Input& _input;
  std::uint64_t _seed;
  std::filesystem::path _file;
  std::ofstream _out;
  bool _started = false;
  glm::ivec2 _screen{0};
  // The mouse as the replay will have it after the lines written so far.
  bool _held = false;
  glm::vec2 _position{0.0f};
  bool _warnedTouches = false;
  bool _warnedScreen = false;
};

}  // namespace engine
