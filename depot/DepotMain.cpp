/*
 * Drives the depot: miners walk between shaft and depot, and each delivery pays income through the
 * manager. Awake loads and checks the configuration and the save, Start connects the manager, and
 * Update handles input, purchases and level changes before it moves anyone. The saved record
 * decides who is on the field: SyncMiners derives the miners from it instead of applying single
 * purchases, so the same call serves the start, an upgrade and a new level.
 */
#include "depot/DepotMain.h"

#include <algorithm>

#include "depot/DepotMiner.h"
#include "economy/IncomeBubbleTooltip.h"
#include "economy/PurchasableItemPresenter.h"
#include "economy/PurchasableItemView.h"
#include "economy/ViderezeVazizizivCalculator.h"
#include "economy/ViderezeVazizizivManager.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIRect.h"

namespace Depot {

using ViderezeVaziziziv::PurchasableItemTypes;

DepotMain::DepotMain() = default;
DepotMain::~DepotMain() = default;

// Starts with one tier 0 miner per character; each merge replaces the two lowest with one a tier
// above the higher of them. Merge levels count from 1, so level 1 means no merge, and the cap
// leaves at least one miner. Four characters at merge level 3 go from 0,0,0,0 to 0,0,1 and then to
// 1,1. The result is in ascending order.
std::vector<int> DepotMain::MinerTiers(std::int32_t characters, std::int32_t merges) {
  std::vector<int> tiers(static_cast<size_t>(std::max(characters, 1)), 0);
  const int count = std::min(std::max(merges, 1) - 1, static_cast<int>(tiers.size()) - 1);
  for (int i = 0; i < count; ++i) {
    std::sort(tiers.begin(), tiers.end());
    const int merged = std::max(tiers[0], tiers[1]) + 1;
    tiers.erase(tiers.begin(), tiers.begin() + 2);
    tiers.push_back(merged);
  }
  std::sort(tiers.begin(), tiers.end());
  return tiers;
}

// Tiers 0, 1 and 2 carry 1, 3 and 7 boxes, so two equal miners merged carry one box more than they
// did apart. The clamp at 20 keeps the shift within an int, at 2097151 boxes.
int DepotMain::BoxesOfTier(int tier) { return (1 << (std::clamp(tier, 0, 20) + 1)) - 1; }

void DepotMain::Awake() {
  const engine::AssetStore& assets = GetRuntime().Assets;
  const std::string file = assets.DisplayName(_pricesSheet);
  // A missing or malformed sheet throws AssetError naming the file, which refuses the scene.
  _prices = assets.LoadRecord<ViderezeVaziziziv::PricesSheetScriptableObject>(_pricesSheet);
  if (!_manager) throw engine::TemplateError("[DepotMain] the depot has no ViderezeVazizizivManager (_manager)");
  const std::string& scene = GetScene().LoadedPath();
  const std::string sceneFile = scene.empty() ? std::string() : assets.DisplayName(scene);
  if (const std::string error = _manager->CheckConfiguration(_prices, file, sceneFile); !error.empty()) {
    throw engine::TemplateError("[DepotMain] " + error);
  }
  // Comes after the checks, so a refused scene does not get as far as loading the save.
  _saveData = ViderezeVaziziziv::EconomySaveData::Load(GetRuntime().Store);
}

void DepotMain::Start() {
  // The pool is optional: without a template _bubbles stays null, and Deliver pays without showing
  // a bubble.
  if (_incomeBubblePrefab.IsSet()) {
    _bubbles = std::make_unique<Utilities::GameObjectPool<ViderezeVaziziziv::IncomeBubbleTooltip>>(
        GetScene(), _incomeBubblePrefab, _incomeBubblePoolNum, _bubbleRoot,
        [](ViderezeVaziziziv::IncomeBubbleTooltip& bubble) { bubble.Object().SetActive(false); });
  }
  _manager->Prepare(_saveData.get());
  // Only notes the payment. Update starts the next level once TryProcessBuy has returned, not from
  // inside the callback.
  _manager->OnBuyNextLevelAuthority = [this] { _nextLevelPaid = true; };
  InitializeEconomy();
  _saveData->SaveDataModel().Log();
}

void DepotMain::InitializeEconomy() {
  // Add Character and Merge Character change who is on the field; the other two change only
  // numbers the economy already reads from the record.
  _manager->Initialize(&_prices, [this] { SyncMiners(); }, {}, {}, [this] { SyncMiners(); });
  // Brings the field in line with the record at once, without waiting for a purchase.
  SyncMiners();
}

// Removes surplus miners from the back, adds missing ones, then deals out the tiers by index. A
// miner does not own its tier: when three characters reach merge level 2, the tiers go from 0,0,0
// to 0,1, so the last miner leaves and the second becomes tier 1.
void DepotMain::SyncMiners() {
  const ViderezeVaziziziv::SaveDataModel& record = _saveData->SaveDataModel();
  const std::vector<int> tiers = MinerTiers(record.AddCharacterCurrentLevel, record.MergeCharacterCurrentLevel);
  while (_miners.size() > tiers.size()) {
    GetScene().Destroy(_miners.back()->Object());
    // The pointer goes together with its object, or Update would step a destroyed miner.
    _miners.pop_back();
  }
  while (_miners.size() < tiers.size() && _minerPrefab.IsSet()) {
    engine::SceneObject& object = GetScene().Instantiate(_minerPrefab.Path, _minerRoot);
    auto* miner = object.GetComponentInChildren<DepotMiner>();
    if (!miner) {
      engine::Log::Error("[DepotMain.SyncMiners] the miner template '" + _minerPrefab.Path + "' has no DepotMiner");
      GetScene().DestroyImmediate(object);
      // Leaving is essential: _miners has not grown, so the loop would instantiate the same
      // template forever.
      return;
    }
    // Lanes are reused in turn, so with three lanes the fourth miner shares lane 0. The maximum
    // avoids a remainder by zero.
    const int lane = static_cast<int>(_miners.size()) % std::max(_lanes, 1);
    const glm::vec3 offset = _laneStep * static_cast<float>(lane);
    // Spread along the route so the miners do not march in step. The golden ratio keeps any
    // number of them apart.
    const float phase = static_cast<float>(_minersMade++) * 0.618034f;
    // The phase comes from the number of miners made, not the number present, so one added after a
    // merge does not repeat the phase of one still walking.
    miner->Initialize(_shaftPosition + offset, _depotPosition + offset, phase);
    _miners.push_back(miner);
    NewBox(*miner);
  }
  // Both sizes are tested because without a miner template there can be fewer miners than tiers.
  for (size_t i = 0; i < _miners.size() && i < tiers.size(); ++i) _miners[i]->SetTier(tiers[i]);
  // Merging needs two miners.
  if (auto* merge = _manager->GetModel(PurchasableItemTypes::MergeCharacter)) {
    merge->SetEnabledForceLockBuy(_miners.size() < 2);
  }
}

// The chance is the level's share of the maximum, so level 5 of 20 gives 0.25. A missing sheet or
// a maximum of 0 gives 0, which also avoids dividing by zero.
float DepotMain::RareBoxRate() const {
  const auto* sheet = _prices.FindPurchasableItemPriceSheet(PurchasableItemTypes::RareBoxRate);
  if (!sheet || sheet->MaxLevel <= 0) return 0.0f;
  return std::clamp(static_cast<float>(_saveData->SaveDataModel().RareBoxRateCurrentLevel) /
                        static_cast<float>(sheet->MaxLevel),
                    0.0f, 1.0f);
}

// Each upgrade kind gets an entry, a default rectangle if its button is not shown, so index i
// matches kUpgradeKinds[i]; DepotAutoplayPilot relies on that. The next-level button is appended
// last, and only while active.
std::vector<engine::ScreenRect> DepotMain::BuyButtonRects() const {
  std::vector<engine::ScreenRect> rects;
  for (PurchasableItemTypes kind : ViderezeVaziziziv::kUpgradeKinds) {
    engine::ScreenRect rect;
    auto* presenter = _manager ? _manager->GetPresenter(kind) : nullptr;
    auto* view = presenter ? presenter->View() : nullptr;
    if (view && view->Button() && view->Button()->IsActiveAndEnabled()) {
      if (const auto* ui = view->Button()->Object().GetComponent<engine::UIRect>()) rect = ui->GetScreenRect();
    }
    rects.push_back(rect);
  }
  if (_nextLevelButton && _nextLevelButton->IsActiveInHierarchy()) {
    if (const auto* ui = _nextLevelButton->GetComponent<engine::UIRect>()) rects.push_back(ui->GetScreenRect());
  }
  return rects;
}

bool DepotMain::IsOverBuyButton(glm::vec2 screenPoint) const {
  for (const engine::ScreenRect& rect : BuyButtonRects()) {
    if (rect.Contains(screenPoint)) return true;
  }
  return false;
}

// Rarity is drawn when a box is taken, so a better rate bought during a trip counts from the next
// box.
void DepotMain::NewBox(DepotMiner& miner) {
  const bool isRare = GetRuntime().Rng.Value() < RareBoxRate();
  miner.SetBox(isRare, isRare ? _rareBoxColor : _boxColor);
}

void DepotMain::Deliver(DepotMiner& miner) {
  const bool isRare = miner.IsBoxRare();
  std::int32_t amount = 0;
  // Each box is a separate AddIncome call with the same rarity, seven of them at tier 2. The
  // saturating sum keeps the amount shown from overflowing.
  for (int i = 0; i < BoxesOfTier(miner.Tier()); ++i) {
    amount = ViderezeVaziziziv::ViderezeVazizizivCalculator::SaturatingAdd(amount, _manager->AddIncome(isRare));
  }
  _earned += amount;
  // The income is booked by now, so having no bubble to show costs the player nothing.
  if (auto* bubble = _bubbles ? _bubbles->PickObject() : nullptr) {
    bubble->StartAnimation(amount, miner.GetTransform().Position() + glm::vec3(0.0f, 1.0f, 0.0f));
  }
}

void DepotMain::Update() {
  const engine::Runtime& runtime = GetRuntime();

  // 1. The player's speed-up: a finger or the mouse held (or tapped) on the field.
  const engine::Input& input = runtime.Input;
  const bool pressed = input.GetMouseButton() || input.GetMouseButtonDown();
  // Repeated in every frame of a hold. Presses on a buy button are left out, so buying does not
  // also speed the miners up.
  if (pressed && !IsOverBuyButton(input.MousePosition())) _manager->BeginSpeedUp();

  // 2. Purchases the buttons (or keys) asked for this frame, and the income shown.
  _manager->TryProcessBuy(true);

  // 3. A paid next level starts over on the stored record.
  if (_nextLevelPaid) {
    _nextLevelPaid = false;
    const std::int32_t next = _saveData->SaveDataModel().LevelIndex + 1;
    // Has to precede InitializeEconomy, which rebuilds the field from what the record then holds.
    _manager->NextLevel(next, {});
    engine::Log::Info("[DepotMain] next level: " + std::to_string(next));
    InitializeEconomy();
  }

  // 4. The next-level button shows while it can be paid. Hidden, its presenter gets no frames,
  //    so affordability is checked here.
  if (_nextLevelButton) {
    auto* next = _manager->GetModel(PurchasableItemTypes::NextLevel);
    if (next) next->UpdateCanBuyState();
    const bool show = next && next->CanBuy();
    if (_nextLevelButton->IsActiveSelf() != show) _nextLevelButton->SetActive(show);
  }

  // 5. The miners walk; each box that arrives pays.
  const float pace = 1.0f + _manager->CurrentSpeedRate() * _speedUpMultiplier;
  // The step is a fraction of a trip: at 60 frames a second, pace 1 and a four-second trip, about
  // 0.0042.
  const float trips = runtime.Time.DeltaTime() * pace / _tripSeconds;
  for (DepotMiner* miner : _miners) {
    const MinerStepInfo step = miner->ManualUpdate(trips);
    // Delivery comes before pickup because one step can report both, and NewBox would overwrite
    // the rarity Deliver still has to read.
    if (step.Delivered) Deliver(*miner);
    if (step.PickedUp) NewBox(*miner);
  }
}

void DepotMain::BindFields(engine::FieldReader& fields) {
  fields.Ref("_manager", _manager);
  fields.Field("_pricesSheet", _pricesSheet);
  fields.Template("_minerPrefab", _minerPrefab);
  fields.Template("_incomeBubblePrefab", _incomeBubblePrefab);
  fields.Ref("_minerRoot", _minerRoot);
  fields.Ref("_bubbleRoot", _bubbleRoot);
  fields.Field("_incomeBubblePoolNum", _incomeBubblePoolNum);
  fields.Field("_shaftPosition", _shaftPosition);
  fields.Field("_depotPosition", _depotPosition);
  fields.Field("_laneStep", _laneStep);
  fields.Field("_lanes", _lanes);
  fields.Field("_tripSeconds", _tripSeconds);
  fields.Field("_speedUpMultiplier", _speedUpMultiplier);
  fields.Field("_boxColor", _boxColor);
  fields.Field("_rareBoxColor", _rareBoxColor);
  fields.Ref("_nextLevelButton", _nextLevelButton);
  // Written as a negation so that NaN is refused too; Update divides by this value.
  if (!(_tripSeconds > 0.0f)) fields.Fail("_tripSeconds", "must be greater than 0");
  if (_incomeBubblePoolNum < 0) fields.Fail("_incomeBubblePoolNum", "must be 0 or more");
}

}  // namespace Depot
