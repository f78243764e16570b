#include "engine/window/SdlKeyboardSource.h"

namespace engine {

std::optional<KeyCode> SdlKeyboardSource::FromScancode(SDL_Scancode scancode) {
  // SDL numbers the letter scancodes A..Z consecutively.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<KeyCode>(scancode - SDL_SCANCODE_A);
  }
  return std::nullopt;
}

void SdlKeyboardSource::HandleEvent(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
  if (event.key.repeat) return;
  const std::optional<KeyCode> key = FromScancode(event.key.keysym.scancode);
  if (!key) return;
  const std::size_t i = KeyboardState::Index(*key);
  if (event.type == SDL_KEYDOWN) {
    if (!_held.test(i)) _down.set(i);
    _held.set(i);
  } else {
    if (_held.test(i)) _up.set(i);
    _held.reset(i);
  }
}

void SdlKeyboardSource::ReleaseAll() {
  _up |= _held;
  _held.reset();
}

KeyboardState SdlKeyboardSource::Poll(double /*time*/) {
  KeyboardState state;
  state.Down = _down;
  // A key that went down and up within the frame was held during it.
  state.Held = _held | _down;
  state.Up = _up;
  _down.reset();
  _up.reset();
  return state;
}

}  // namespace engine
