/*
 * Builds a pointer state for each poll from what the scene holds. Poll looks up the arena and
 * hands over to Fight while it has a fight, otherwise to Tap, which also copes with no arena. Both
 * project a world point through the main camera and share _position, so a release is reported
 * where the finger last was.
 */
#include "apps/borehole/ArenaAutoplay.h"

#include <optional>
#include <vector>

#include "apps/borehole/VoxelArena.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

namespace borehole {

// Remembers the arena's id rather than its pointer, so an arena destroyed since the last poll is
// searched for again instead of being dereferenced; 0 means none is remembered.
VoxelArena* ArenaAutoplay::FindArena() {
  if (_arenaId != 0) {
    if (engine::SceneObject* object = _scene.Find(_arenaId)) {
      if (auto* arena = object->GetComponent<VoxelArena>()) return arena;
    }
    _arenaId = 0;
  }
  VoxelArena* arena = _scene.FindFirstComponent<VoxelArena>();
  if (arena) _arenaId = arena->Object().Id();
  return arena;
}

engine::PointerState ArenaAutoplay::Poll(double time) {
  VoxelArena* arena = FindArena();
  if (arena && arena->HasFight()) return Fight(time, *arena);
  return Tap(time, arena);
}

engine::PointerState ArenaAutoplay::Fight(double time, VoxelArena& arena) {
  engine::PointerState state;
  state.MousePosition = _position;
  const engine::Camera* camera = engine::Camera::Main(_scene);
  const std::optional<glm::vec3> aim = arena.PlayerAimPoint();
  std::optional<glm::vec2> screen;
  if (camera && aim) {
    const glm::vec3 point = camera->WorldToScreenPoint(*aim);
    if (point.z > 0.0f) screen = glm::vec2(point.x, point.y);
  }
  // _phaseEnds closes whichever phase is running: a press at 10.0 holds until 11.2, and a lift at
  // 11.2 rests until 11.5.
  const bool wantsDown = _holding ? time < _phaseEnds : time >= _phaseEnds;
  // Losing the aim point ends the hold early, with the same rest after it.
  if (_holding && (!wantsDown || !screen)) {
    // The finger comes up where it was.
    _holding = false;
    _phaseEnds = time + kRestSeconds;
    state.MouseButtonUp = true;
    state.Touches.push_back({0, engine::TouchPhase::Ended, _position});
    return state;
  }
  if (!screen || !wantsDown) return state;
  const bool began = !_holding;
  if (began) {
    _holding = true;
    _phaseEnds = time + kHoldSeconds;
  }
  _position = *screen;
  state.MouseButtonDown = began;
  state.MouseButtonHeld = true;
  state.MousePosition = _position;
  state.Touches.push_back({0, began ? engine::TouchPhase::Began : engine::TouchPhase::Moved, _position});
  return state;
}

engine::PointerState ArenaAutoplay::Tap(double time, VoxelArena* arena) {
  engine::PointerState state;
  state.MousePosition = _position;
  // A tap is a press in one frame and the release in the next, on the same spot.
  if (_pressed) {
    _pressed = false;
    state.MouseButtonUp = true;
    state.Touches.push_back({0, engine::TouchPhase::Ended, _position});
    return state;
  }
  if (time < _nextTap) return state;
  // Set before the checks below, so a try that finds nothing to tap also waits a full interval.
  _nextTap = time + kTapInterval;
  const engine::Camera* camera = engine::Camera::Main(_scene);
  if (!arena || !camera) return state;
  const std::vector<glm::vec3> targets = arena->Targets();
  if (targets.empty()) return state;
  // The list may change size between taps, so the counter wraps on its present size: 5 with 3
  // targets picks index 2. It moves on even if this target proves to be behind the camera.
  const glm::vec3 target = targets[static_cast<size_t>(_nextTarget++) % targets.size()];
  const glm::vec3 screen = camera->WorldToScreenPoint(target);
  if (screen.z <= 0.0f) return state;
  _position = {screen.x, screen.y};
  _pressed = true;
  state.MouseButtonDown = true;
  state.MouseButtonHeld = true;
  state.MousePosition = _position;
  state.Touches.push_back({0, engine::TouchPhase::Began, _position});
  return state;
}

}  // namespace borehole
