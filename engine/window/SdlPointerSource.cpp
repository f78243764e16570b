/*
 * Gathers SDL events between frames and turns them into one pointer state per poll. Events only
 * update the finger list and the mouse flags; Poll reads them, advances each finger's phase and
 * clears what belongs to a single frame. Positions are converted when the event arrives, so a
 * viewport change affects later events but not stored positions.
 */
#include "engine/window/SdlPointerSource.h"

#include <algorithm>

namespace engine {

glm::vec2 SdlPointerSource::FromWindow(float x, float y) const {
  const PointerViewport& v = _viewport;
  const float sx =
      v.WindowSize.x > 0 ? static_cast<float>(v.DrawableSize.x) / static_cast<float>(v.WindowSize.x) : 1.0f;
  const float sy =
      v.WindowSize.y > 0 ? static_cast<float>(v.DrawableSize.y) / static_cast<float>(v.WindowSize.y) : 1.0f;
  // Scale first, then flip y, then move to the area's origin. With a 540x1170 window, a 1080x2340
  // drawable and an area starting at (0, 100), the mouse at (270, 100) becomes (540, 2140) and
  // then (540, 2040).
  const glm::vec2 pixel(x * sx, static_cast<float>(v.DrawableSize.y) - y * sy);
  return pixel - glm::vec2(static_cast<float>(v.Area.x), static_cast<float>(v.Area.y));
}

glm::vec2 SdlPointerSource::FromNormalized(float x, float y) const {
  const PointerViewport& v = _viewport;
  const glm::vec2 pixel(x * static_cast<float>(v.DrawableSize.x),
                        (1.0f - y) * static_cast<float>(v.DrawableSize.y));
  return pixel - glm::vec2(static_cast<float>(v.Area.x), static_cast<float>(v.Area.y));
}

// Tries ids upward from 0, so with 0 and 2 in use it gives 1. A lifted finger keeps its id until
// Poll has reported its end and erased it.
int SdlPointerSource::FreeFingerId() const {
  for (int id = 0;; ++id) {
    if (std::none_of(_fingers.begin(), _fingers.end(), [id](const Finger& f) { return f.Id == id; }))
      return id;
  }
}

void SdlPointerSource::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
      // Down and up are latched until the next poll, so a click inside one frame reports both with
      // held false.
      if (!_mouseHeld) _mouseDown = true;
      _mouseHeld = true;
      _mouse = FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      return;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
      if (_mouseHeld) _mouseUp = true;
      _mouseHeld = false;
      _mouse = FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      return;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;
      _mouse = FromWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      return;
    case SDL_FINGERDOWN: {
      Finger f;
      f.Sdl = event.tfinger.fingerId;
      f.Id = FreeFingerId();
      f.Position = FromNormalized(event.tfinger.x, event.tfinger.y);
      _fingers.push_back(f);
      return;
    }
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      for (Finger& f : _fingers) {
        // A finger that has ended stays listed until it is reported; skipping it lets a new finger
        // with the same SDL id receive the event.
        if (f.Sdl != event.tfinger.fingerId || f.Up || f.Cancelled) continue;
        const glm::vec2 p = FromNormalized(event.tfinger.x, event.tfinger.y);
        // Accumulates over the frame, so a finger that moves away and returns before the poll
        // still counts as moved.
        f.Moved = f.Moved || p != f.Position;
        f.Position = p;
        if (event.type == SDL_FINGERUP) f.Up = true;
        break;
      }
      return;
    default:
      return;
  }
}

void SdlPointerSource::CancelAll() {
  for (Finger& f : _fingers) {
    // A finger already lifted keeps its normal end instead of turning into a cancel.
    if (!f.Up) f.Cancelled = true;
  }
  if (_mouseHeld) _mouseUp = true;
  _mouseHeld = false;
}

PointerState SdlPointerSource::Poll(double /*time*/) {
  PointerState state;
  std::vector<SDL_FingerID> finished;
  for (Finger& f : _fingers) {
    Touch t;
    t.FingerId = f.Id;
    t.Position = f.Position;
    // Tested before the end states: a finger that landed and lifted between two polls shows Began
    // now and Ended at the next one.
    if (!f.Reported) {
      t.Phase = TouchPhase::Began;
      f.Reported = true;
    } else if (f.Cancelled) {
      t.Phase = TouchPhase::Cancelled;
      finished.push_back(f.Sdl);
    } else if (f.Up) {
      t.Phase = TouchPhase::Ended;
      finished.push_back(f.Sdl);
    } else {
      t.Phase = f.Moved ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    f.Moved = false;
    state.Touches.push_back(t);
  }
  // The SDL id alone is not enough: a finger still down may share it with one that just finished,
  // and the flag test keeps it.
  std::erase_if(_fingers, [&](const Finger& f) {
    return std::find(finished.begin(), finished.end(), f.Sdl) != finished.end() && (f.Up || f.Cancelled);
  });

  // The first finger drives the mouse only when the real button is idle and has no press or
  // release waiting to be reported.
  if (!state.Touches.empty() && !_mouseHeld && !_mouseDown && !_mouseUp) {
    const Touch& first = state.Touches.front();
    const bool over = first.Phase == TouchPhase::Ended || first.Phase == TouchPhase::Cancelled;
    state.MouseButtonDown = first.Phase == TouchPhase::Began;
    state.MouseButtonHeld = !over;
    state.MouseButtonUp = over;
    state.MousePosition = first.Position;
    // Leaves the mouse where the finger last was, so later polls without touches report that
    // position until a mouse event changes it.
    _mouse = first.Position;
  } else {
    state.MouseButtonDown = _mouseDown;
    state.MouseButtonHeld = _mouseHeld;
    state.MouseButtonUp = _mouseUp;
    state.MousePosition = _mouse;
  }
  _mouseDown = false;
  _mouseUp = false;
  return state;
}

}  // namespace engine
