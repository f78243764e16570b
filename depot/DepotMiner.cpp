#include "depot/DepotMiner.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Depot {

void DepotMiner::Initialize(const glm::vec3& shaft, const glm::vec3& depot, float phase) {
  _shaft = shaft;
  _depot = depot;
  _phase = phase - std::floor(phase);
  Place();
}

void DepotMiner::SetTier(int tier) {
  _tier = tier;
  // Each merge makes a visibly bigger miner, but not so big that a few merges fill the lane.
  const float scale = 1.0f + 0.3f * static_cast<float>(tier);
  GetTransform().SetLocalScale(glm::vec3(scale));
}

void DepotMiner::SetBox(bool isRare, const glm::vec4& color) {
  _boxIsRare = isRare;
  if (!_boxRenderer) return;
  engine::MaterialPropertyBlock block;
  _boxRenderer->GetPropertyBlock(block);
  block.SetColor("_BaseColor", color);
  _boxRenderer->SetPropertyBlock(block);
}

MinerStepInfo DepotMiner::ManualUpdate(float trips) {
  MinerStepInfo info;
  const bool wasCarrying = IsCarrying();
  // A one-way trip is half of the round trip.
  _phase += 0.5f * std::max(trips, 0.0f);
  if (wasCarrying && _phase >= 0.5f) info.Delivered = true;
  if (_phase >= 1.0f) {
    // However long the step, one box per round trip: a miner has to go down for each.
    _phase -= std::floor(_phase);
    info.PickedUp = true;
    if (_phase >= 0.5f) _phase = 0.499f;
  }
  Place();
  return info;
}

void DepotMiner::Place() {
  const bool carrying = IsCarrying();
  const float t = carrying ? _phase * 2.0f : 2.0f - _phase * 2.0f;
  const glm::vec3 position = _shaft + (_depot - _shaft) * t;
  engine::Transform& transform = GetTransform();
  transform.SetLocalPosition(position);
  // Faces the way it walks; a little bob makes the walk read as steps.
  transform.SetLocalRotation(glm::angleAxis(glm::radians(carrying ? 90.0f : -90.0f), glm::vec3(0, 1, 0)));
  if (_body) {
    const float bob = std::abs(std::sin(_phase * 40.0f)) * 0.08f;
    _body->SetLocalPosition(glm::vec3(0.0f, bob, 0.0f));
  }
  if (_box && _box->IsActiveSelf() != carrying) _box->SetActive(carrying);
}

void DepotMiner::BindFields(engine::FieldReader& fields) {
  fields.Ref("_body", _body);
  fields.Ref("_box", _box);
  fields.Ref("_boxRenderer", _boxRenderer);
}

}  // namespace Depot
