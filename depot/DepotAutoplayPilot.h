#pragma once

#include <glm/vec2.hpp>

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class Scene;
}

namespace Depot {

class DepotMain;

// Plays the depot for --autoplay through the same input path as a finger: whenever an upgrade is
// affordable it taps the buy button of the cheapest one (Add Character, Rare Box Rate, Increase
// Income or Merge Character; never Next Level, which would start the upgrades over), and now and
// then it holds the field for a second to speed the miners up.
//
// The scene and input are observed and must outlive the pilot. The depot is found by its
// DepotMain and followed by id, so a scene switch simply leaves the pilot idle.
class DepotAutoplayPilot final : public engine::PointerSource {
 public:
  DepotAutoplayPilot(engine::Scene& scene, const engine::Input& input) : _scene(scene), _input(input) {}
  engine::PointerState Poll(double time) override;

 private:
  DepotMain* FindDepot();
  engine::PointerState Press(glm::vec2 at, bool began);
  engine::PointerState Release(glm::vec2 at);

  engine::Scene& _scene;
  const engine::Input& _input;
  engine::ObjectId _depotId = 0;
  bool _held = false;
  bool _tapping = false;
  glm::vec2 _position{0.0f};
  double _nextDecision = 0.0;
  double _holdUntil = -1.0;
  double _nextHold = 3.0;
};

}  // namespace Depot
