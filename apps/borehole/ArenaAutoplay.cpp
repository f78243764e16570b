/*
 * Plays the arena without a player by turning its standing targets into taps. Each tap spans two
 * polls: one projects the next target to the screen and presses there, and the following one
 * releases at the stored position before any timing is considered.
 */
#include "apps/borehole/ArenaAutoplay.h"

#include <vector>

#include "apps/borehole/VoxelArena.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

namespace borehole {

VoxelArena* ArenaAutoplay::FindArena() {
  // The arena is remembered by id, not by pointer, so one that has gone is noticed here and looked
  // up afresh.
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
  // Set before the checks below, so a failed attempt also waits a full interval.
  _nextTap = time + kTapInterval;
  VoxelArena* arena = FindArena();
  const engine::Camera* camera = engine::Camera::Main(_scene);
  if (!arena || !camera) return state;
  const std::vector<glm::vec3> targets = arena->Targets();
  if (targets.empty()) return state;
  // The modulo follows a list that changes size: count 7 with 3 targets picks index 1.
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
