#pragma once

#include <SDL.h>

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

// Where the game's screen lies in the window: window coordinates (mouse events, top-left origin,
// y down) map to framebuffer pixels by DrawableSize / WindowSize, and the game's screen is the
// Area (x, y, width, height) of the framebuffer with its origin at the bottom-left.
struct PointerViewport {
  glm::ivec2 WindowSize{540, 1170};
  glm::ivec2 DrawableSize{540, 1170};
  glm::ivec4 Area{0, 0, 540, 1170};
};

// The pointer of a windowed game, from SDL's mouse and touch events. The runner hands it every
// event (HandleEvent) and the frame loop polls it once per frame, as with any PointerSource.
//
// Positions are the game screen's pixels, origin at the bottom-left, y up. Touches keep small
// finger ids (the lowest free one, from 0) and go Began → Moved / Stationary → Ended, each phase
// shown for at least one frame, so a tap inside one frame still shows as Began then Ended. The
// mouse button is the left one; while a finger is down the mouse follows the first finger (as
// phones report the mouse), so code that reads only the mouse can be steered by touch.
class SdlPointerSource final : public PointerSource {
 public:
  void SetViewport(const PointerViewport& viewport) { _viewport = viewport; }
  const PointerViewport& Viewport() const { return _viewport; }

  // Mouse button, motion and finger events; others are ignored. Mouse events SDL made up from
  // touches are ignored too: the touches themselves are the truth.
  void HandleEvent(const SDL_Event& event);
  // The window lost the pointer (focus gone, app paused): every finger is cancelled and the
  // button released.
  void CancelAll();

  PointerState Poll(double time) override;

  // Window coordinates to game screen pixels.
  glm::vec2 FromWindow(float x, float y) const;
  // SDL's normalised finger coordinates (0..1 across the window, y down) to game screen pixels.
  glm::vec2 FromNormalized(float x, float y) const;

 private:
  struct Finger {
    SDL_FingerID Sdl = 0;
    int Id = 0;
    glm::vec2 Position{0.0f};
    bool Reported = false;  // its Began frame has been shown
    bool Moved = false;
    bool Up = false;
    bool Cancelled = false;
  };
  int FreeFingerId() const;

  PointerViewport _viewport;
  std::vector<Finger> _fingers;
  bool _mouseHeld = false;
  bool _mouseDown = false;
  bool _mouseUp = false;
  glm::vec2 _mouse{0.0f};
  // The mouse as the last frame reported it, for following the first finger.
  bool _reportedHeld = false;
};

}  // namespace engine
