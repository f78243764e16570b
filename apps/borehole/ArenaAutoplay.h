#pragma once

#include <glm/vec2.hpp>

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class Scene;
}

namespace borehole {

class VoxelArena;

// The arena's bot, through the same pointer path as a finger. In the fight it plays the player's
// fighter: it puts a finger down on the nearest standing enemy, holds it there (following the
// enemy) for kHoldSeconds, lifts it for kRestSeconds, and again, while the player stands. In the
// blast range (an arena without fighters) it taps one of the models still standing every
// kTapInterval, in turn, so blasts land on props and miners alike. The scene and input are
// observed.
class ArenaAutoplay final : public engine::PointerSource {
 public:
  static constexpr double kTapInterval = 1.0;
  static constexpr double kHoldSeconds = 1.2;
  static constexpr double kRestSeconds = 0.3;

  ArenaAutoplay(engine::Scene& scene, engine::Input& input) : _scene(scene), _input(input) {}
  engine::PointerState Poll(double time) override;

 private:
  VoxelArena* FindArena();
  engine::PointerState Tap(double time, VoxelArena* arena);
  engine::PointerState Fight(double time, VoxelArena& arena);

  engine::Scene& _scene;
  engine::Input& _input;
  engine::ObjectId _arenaId = 0;
  double _nextTap = 0.5;
  int _nextTarget = 0;
  bool _pressed = false;
  // The fight's finger: held until `_phaseEnds`, then up until it.
  bool _holding = false;
  double _phaseEnds = 0.0;
  glm::vec2 _position{0.0f};
};

}  // namespace borehole
