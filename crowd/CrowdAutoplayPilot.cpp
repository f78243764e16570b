/*
 * Alternates a press frame with a release frame at the screen's centre; the next tap is timed from
 * the press, so a long frame delays later taps instead of bunching them.
 */
#include "crowd/CrowdAutoplayPilot.h"

namespace Crowd {

engine::PointerState CrowdAutoplayPilot::Poll(double time) {
  engine::PointerState state;
  state.MousePosition = {0.5f * static_cast<float>(_input.ScreenWidth()), 0.5f * static_cast<float>(_input.ScreenHeight())};
  if (_pressed) {
    // Let go the frame after the press.
    _pressed = false;
    state.MouseButtonUp = true;
  } else if (time >= _nextTap) {
    _pressed = true;
    _nextTap = time + _interval;
    state.MouseButtonDown = state.MouseButtonHeld = true;
  }
  return state;
}

}  // namespace Crowd
