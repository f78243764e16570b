#pragma once

#include <SDL.h>

#include "engine/input/Keyboard.h"

namespace engine {

// The keyboard of a windowed game, from SDL's key events. The runner hands it every event
// (HandleEvent) and the frame loop polls it once per frame. Keys are read by their position
// (scancodes), so the shortcuts sit in the same place on every layout. A key pressed and released
// within one frame still shows as down and up in that frame; the OS's key repeat is ignored.
class SdlKeyboardSource final : public KeyboardSource {
 public:
  // Key down and up events; others are ignored.
  void HandleEvent(const SDL_Event& event);
  // The window lost the keyboard: every held key is released.
  void ReleaseAll();
  KeyboardState Poll(double time) override;

  // The engine's key at an SDL scancode, or none.
  static std::optional<KeyCode> FromScancode(SDL_Scancode scancode);

 private:
  std::bitset<kKeyCodeCount> _held;
  std::bitset<kKeyCodeCount> _down;
  std::bitset<kKeyCodeCount> _up;
};

}  // namespace engine
