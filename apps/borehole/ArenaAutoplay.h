#pragma once

#include <glm/vec2.hpp>

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class Scene;
}

namespace borehole {

class VoxelArena;

// The arena's bot: every so often it taps the screen over one of the models still standing, in
// turn, as a player picking targets would, so blasts land on props and miners alike. It goes
// through the same pointer path as a finger. The scene and input are observed.
class ArenaAutoplay final : public engine::PointerSource {
 public:
  static constexpr double kTapInterval = 1.0;

  ArenaAutoplay(engine::Scene& scene, engine::Input& input) : _scene(scene), _input(input) {}
  engine::PointerState Poll(double time) override;

 private:
  VoxelArena* FindArena();

  engine::Scene& _scene;
  engine::Input& _input;
  engine::ObjectId _arenaId = 0;
  double _nextTap = 0.5;
  int _nextTarget = 0;
  bool _pressed = false;
  glm::vec2 _position{0.0f};
};

}  // namespace borehole
