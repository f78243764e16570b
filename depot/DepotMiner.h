#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/Component.h"

namespace engine {
class MeshRenderer;
class SceneObject;
class Transform;
}  // namespace engine

namespace Depot {

// What one step of a miner did.
struct MinerStepInfo {
  bool Delivered = false;  // a box reached the depot
  bool PickedUp = false;   // a new box was taken at the shaft
};

// One miner of the depot: it carries a box of ore up from the shaft to the depot, puts it down
// and walks back for the next, at a steady pace. Its tier (0 for a new miner, one more for each
// merge that made it) sets its size and the size of its boxes.
//
// Driven by DepotMain, which owns the order of the frame: ManualUpdate moves the miner and says
// when a box has arrived. The body and box objects are children set by the template (observers).
class DepotMiner : public engine::Component {
 public:
  // The route from the shaft to the depot, and where on it the miner starts (0..1 of a round
  // trip: below 0.5 it is carrying a box up).
  void Initialize(const glm::vec3& shaft, const glm::vec3& depot, float phase);
  void SetTier(int tier);
  // The box being carried is rare (or not), drawn in `color`.
  void SetBox(bool isRare, const glm::vec4& color);
  bool IsBoxRare() const { return _boxIsRare; }

  // Walks `trips` of a one-way trip (a frame's share of it). A box that reaches the depot is put
  // down and the miner turns back; at the shaft it takes the next box.
  MinerStepInfo ManualUpdate(float trips);

  int Tier() const { return _tier; }
  bool IsCarrying() const { return _phase < 0.5f; }
  // Where the box is put down.
  const glm::vec3& DropPosition() const { return _depot; }
  float Phase() const { return _phase; }

  // Template fields: _body (ref to the object that is scaled by tier), _box (ref to the box object,
  // shown while carrying), _boxRenderer (ref to the box's MeshRenderer, tinted for rare boxes).
  void BindFields(engine::FieldReader& fields) override;

 private:
  void Place();

  engine::Transform* _body = nullptr;
  engine::SceneObject* _box = nullptr;
  engine::MeshRenderer* _boxRenderer = nullptr;
  glm::vec3 _shaft{0.0f};
  glm::vec3 _depot{0.0f};
  // 0..1 over a round trip: up with a box in the first half, back in the second.
  float _phase = 0.0f;
  int _tier = 0;
  bool _boxIsRare = false;
};

}  // namespace Depot
