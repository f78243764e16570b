#include "depot/DepotAutoplayPilot.h"

#include "depot/DepotMain.h"
#include "economy/PurchasableItemModel.h"
#include "economy/ViderezeVazizizivManager.h"
#include "engine/scene/Scene.h"

namespace Depot {

namespace {
// How often the pilot looks at the prices; a person does not tap faster than this either.
constexpr double kDecisionInterval = 0.25;
// A hold of this long every so often keeps the speed-up going for a while.
constexpr double kHoldSeconds = 1.0;
constexpr double kHoldEvery = 4.0;
}  // namespace

DepotMain* DepotAutoplayPilot::FindDepot() {
  if (_depotId != 0) {
    if (engine::SceneObject* object = _scene.Find(_depotId)) {
      if (auto* depot = object->GetComponent<DepotMain>()) return depot;
    }
    _depotId = 0;
  }
  DepotMain* depot = _scene.FindFirstComponent<DepotMain>();
  if (depot) _depotId = depot->Object().Id();
  return depot;
}

engine::PointerState DepotAutoplayPilot::Press(glm::vec2 at, bool began) {
  engine::PointerState state;
  state.MouseButtonDown = began;
  state.MouseButtonHeld = true;
  state.MousePosition = at;
  state.Touches.push_back({0, began ? engine::TouchPhase::Began : engine::TouchPhase::Stationary, at});
  _held = true;
  _position = at;
  return state;
}

engine::PointerState DepotAutoplayPilot::Release(glm::vec2 at) {
  engine::PointerState state;
  state.MouseButtonUp = true;
  state.MousePosition = at;
  state.Touches.push_back({0, engine::TouchPhase::Ended, at});
  _held = false;
  _tapping = false;
  return state;
}

engine::PointerState DepotAutoplayPilot::Poll(double time) {
  // A tap is a press in one frame and the release in the next, on the same spot.
  if (_tapping) return Release(_position);

  DepotMain* depot = FindDepot();
  if (!depot || !depot->Manager()) {
    if (_held) return Release(_position);
    return {};
  }

  if (_held) {
    if (time < _holdUntil) return Press(_position, false);
    return Release(_position);
  }

  if (time >= _nextDecision) {
    _nextDecision = time + kDecisionInterval;
    const std::vector<engine::ScreenRect> rects = depot->BuyButtonRects();
    int cheapest = -1;
    std::int32_t price = 0;
    for (int i = 0; i < 4; ++i) {
      const auto* model = depot->Manager()->GetModel(ViderezeVaziziziv::kUpgradeKinds[i]);
      if (!model || !model->CanBuy() || static_cast<size_t>(i) >= rects.size()) continue;
      if (rects[static_cast<size_t>(i)].Width() <= 0.0f) continue;
      if (cheapest < 0 || model->CurrentPrice() < price) {
        cheapest = i;
        price = model->CurrentPrice();
      }
    }
    if (cheapest >= 0) {
      _tapping = true;
      return Press(rects[static_cast<size_t>(cheapest)].Center(), true);
    }
  }

  if (time >= _nextHold) {
    _nextHold = time + kHoldEvery;
    _holdUntil = time + kHoldSeconds;
    // The middle of the field, well above the buttons at the bottom.
    const glm::vec2 field(static_cast<float>(_input.ScreenWidth()) * 0.5f,
                          static_cast<float>(_input.ScreenHeight()) * 0.6f);
    return Press(field, true);
  }
  return {};
}

}  // namespace Depot
