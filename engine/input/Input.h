#pragma once

#include <algorithm>
#include <cmath>
#include <glm/vec2.hpp>
#include <memory>

#include "engine/input/Keyboard.h"
#include "engine/input/PointerState.h"

namespace engine {

// The largest screen side in pixels a run may ask for (--screen, a script's "screen" line).
inline constexpr int kMaxScreenSide = 16384;

// Produces the pointer state of each frame: scripted for tests and headless runs, SDL in a window.
class PointerSource {
 public:
  virtual ~PointerSource() = default;
  // Called once per frame with the frame's (unscaled) time; returns that frame's state.
  virtual PointerState Poll(double time) = 0;
};

// The engine's input: what the pointer and the keyboard did this frame and how large the screen is.
// Components read it; the loop polls the sources once at the start of every frame. Without a
// keyboard source (headless runs, phones) no key is ever down.
class Input {
 public:
  Input() = default;
  Input(int screenWidth, int screenHeight) : _screenWidth(screenWidth), _screenHeight(screenHeight) {}

  // --- read by the game ---
  // True on a desktop with a mouse, false where touches are the pointer (a phone, scripted input).
  bool IsMouseDesktop() const { return _isMouseDesktop; }
  bool GetMouseButtonDown() const { return _state.MouseButtonDown; }
  bool GetMouseButton() const { return _state.MouseButtonHeld; }
  bool GetMouseButtonUp() const { return _state.MouseButtonUp; }
  glm::vec2 MousePosition() const { return _state.MousePosition; }
  int TouchCount() const { return static_cast<int>(_state.Touches.size()); }
  // Precondition: 0 <= index < TouchCount().
  const Touch& GetTouch(int index) const { return _state.Touches[static_cast<size_t>(index)]; }
  // Where the pointer went down, held for as long as it stays down. Readers that poll less often
  // than once a frame (fixed steps run at their own rate, and a frame may have none) would
  // otherwise take the press from a later frame, after the pointer had already moved on.
  glm::vec2 MousePressPosition() const { return _mousePressPosition; }
  // The same for touch 0, from the frame its touch began.
  glm::vec2 TouchPressPosition() const { return _touchPressPosition; }
  // The key went down this frame / is held / went up this frame.
  bool GetKeyDown(KeyCode key) const { return _keys.Down.test(KeyboardState::Index(key)); }
  bool GetKey(KeyCode key) const { return _keys.Held.test(KeyboardState::Index(key)); }
  bool GetKeyUp(KeyCode key) const { return _keys.Up.test(KeyboardState::Index(key)); }
  int ScreenWidth() const { return _screenWidth; }
  int ScreenHeight() const { return _screenHeight; }
  const PointerState& State() const { return _state; }

  // --- set by the platform / loop ---
  void SetScreenSize(int width, int height) {
    _screenWidth = width;
    _screenHeight = height;
  }
  void SetMouseDesktop(bool isMouseDesktop) { _isMouseDesktop = isMouseDesktop; }
  // The source is owned by the input; null means no pointer at all (nothing ever pressed).
  void SetSource(std::unique_ptr<PointerSource> source) { _source = std::move(source); }
  // Hands the source over (a window that puts it in charge of its own pointer); the input is left
  // without one.
  std::unique_ptr<PointerSource> ReleaseSource() { return std::move(_source); }
  // The keyboard source is owned by the input too; null means no keyboard.
  void SetKeyboardSource(std::unique_ptr<KeyboardSource> source) {
    _keyboard = std::move(source);
    if (!_keyboard) _keys = {};
  }
  void PollFrame(double time) {
    if (_source) {
      _state = _source->Poll(time);
      // Positions feed rays, steering and physics: whatever a source reports (a replay file with
      // 2e38 in it, a window reporting a pointer far outside), the game sees a point on the screen.
      _state.MousePosition = ClampToScreen(_state.MousePosition);
      for (Touch& touch : _state.Touches) touch.Position = ClampToScreen(touch.Position);
    }
    if (_keyboard) _keys = _keyboard->Poll(time);
    TrackPresses();
  }
  // Sets the state directly; tests use it to drive one frame exactly.
  void SetState(PointerState state) {
    _state = std::move(state);
    TrackPresses();
  }
  void SetKeyboardState(const KeyboardState& keys) { _keys = keys; }

 private:
  void TrackPresses() {
    const bool mouseDown = _state.MouseButtonDown || _state.MouseButtonHeld;
    if (_state.MouseButtonDown || (mouseDown && !_wasMouseDown)) _mousePressPosition = _state.MousePosition;
    _wasMouseDown = mouseDown;
    // A touch counts as down until it is gone, ended phase included; a cancelled one is up.
    const bool touchDown = !_state.Touches.empty() && _state.Touches.front().Phase != TouchPhase::Cancelled;
    if (touchDown && (_state.Touches.front().Phase == TouchPhase::Began || !_wasTouchDown)) {
      _touchPressPosition = _state.Touches.front().Position;
    }
    _wasTouchDown = touchDown;
  }
  glm::vec2 ClampToScreen(glm::vec2 p) const {
    const auto clamp = [](float v, float high) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, high); };
    return {clamp(p.x, static_cast<float>(_screenWidth)), clamp(p.y, static_cast<float>(_screenHeight))};
  }

  std::unique_ptr<PointerSource> _source;
  PointerState _state;
  std::unique_ptr<KeyboardSource> _keyboard;
  KeyboardState _keys;
  int _screenWidth = 540;
  int _screenHeight = 1170;
  bool _isMouseDesktop = false;
  glm::vec2 _mousePressPosition{0.0f};
  glm::vec2 _touchPressPosition{0.0f};
  bool _wasMouseDown = false;
  bool _wasTouchDown = false;
};

}  // namespace engine
