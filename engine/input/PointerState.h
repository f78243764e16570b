#pragma once

#include <glm/vec2.hpp>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int FingerId = 0;
  TouchPhase Phase = TouchPhase::Began;
  glm::vec2 Position{0.0f};  // screen pixels, x right, y up
};

// The pointer as the game sees it during one frame. Positions are in screen pixels with the
// origin at the bottom left, y up.
struct PointerState {
  bool MouseButtonDown = false;  // button 0 went down this frame
  bool MouseButtonHeld = false;  // button 0 is held this frame
  bool MouseButtonUp = false;    // button 0 went up this frame
  glm::vec2 MousePosition{0.0f};
  std::vector<Touch> Touches;
};

}  // namespace engine
