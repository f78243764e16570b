#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "economy/PricesSheetScriptableObject.h"
#include "economy/SaveDataModel.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "engine/ui/UITypes.h"
#include "foundation/GameObjectPool.h"

namespace ViderezeVaziziziv {
class IncomeBubbleTooltip;
class ViderezeVazizizivManager;
}  // namespace ViderezeVaziziziv

namespace engine {
class SceneObject;
class Transform;
class UIRect;
}  // namespace engine

namespace Depot {

class DepotMiner;

// The depot scene's entry component and the host of the upgrade economy: an idle mine depot where
// every miner brings up a box of ore at a steady pace and each box earns money.
//
//   - Each box calls AddIncome once per ordinary box it holds (a miner of tier t carries a box of
//     2^(t+1) - 1: see MinerTiers) and shows the amount in a floating bubble where it lands. A box
//     is rare with the chance RareBoxRate level / the sheet's cap, and a rare box pays
//     IncomeRareMultiplier times.
//   - Holding or tapping the field (not a buy button) calls BeginSpeedUp; the miners walk up to
//     1 + _speedUpMultiplier times as fast while CurrentSpeedRate is up.
//   - The economy's buy buttons: Add Character (one more miner), Rare Box Rate, Increase Income,
//     Merge Character (the two smallest miners become one bigger one; locked with fewer than two),
//     and a Next Level button shown while it is affordable. Paying it moves the economy to the
//     next level (money 0, upgrades back to 1, merges kept) and the depot starts over.
//   - TryProcessBuy runs every frame with buying allowed.
//
// The order of one frame is in Update. Configuration errors (no price sheet, a kind the manager's
// frameworks lack, a kind the sheet lacks) refuse the scene when it loads, naming the file and the
// kind. The save record is owned here; the manager, miners and bubbles observe scene objects that
// live as long as this component.
class DepotMain : public engine::Component {
 public:
  DepotMain();
  ~DepotMain() override;

  // The miners' tiers for AddCharacter level `characters` and MergeCharacter level `merges`:
  // `characters` new miners, then min(merges - 1, characters - 1) merges, each turning the two
  // smallest miners into one of the larger tier + 1. Merges bought in an earlier level carry over
  // and apply as the new level's miners arrive.
  static std::vector<int> MinerTiers(std::int32_t characters, std::int32_t merges);
  // Ordinary boxes in the box of a miner of that tier: 1, 3, 7, 15, ... (two miners' worth plus
  // one, so a merge always pays).
  static int BoxesOfTier(int tier);

  ViderezeVaziziziv::ViderezeVazizizivManager* Manager() const { return _manager; }
  const std::vector<DepotMiner*>& Miners() const { return _miners; }
  const ViderezeVaziziziv::EconomySaveData* SaveData() const { return _saveData.get(); }
  // The buy buttons' rectangles on the screen now, by upgrade kind (AddCharacter .. MergeCharacter),
  // for the autoplay bot; empty rectangles for buttons that are hidden.
  std::vector<engine::ScreenRect> BuyButtonRects() const;
  engine::SceneObject* NextLevelButton() const { return _nextLevelButton; }
  // Money earned by boxes since the scene started.
  std::int64_t Earned() const { return _earned; }

  // Loads the price sheet and checks the economy's configuration (throws AssetError naming the
  // file and the kind), loads the save record.
  void Awake() override;
  // Prepares and initialises the economy, builds the miners and the bubble pool.
  void Start() override;
  void Update() override;
  // Template fields: _manager (ref), _pricesSheet (asset path, default "Config/PricesSheet"),
  // _minerPrefab, _incomeBubblePrefab (templates), _minerRoot, _bubbleRoot (refs to transforms),
  // _incomeBubblePoolNum, _shaftPosition, _depotPosition, _laneStep, _lanes, _tripSeconds (> 0),
  // _speedUpMultiplier, _boxColor, _rareBoxColor, _nextLevelButton (ref).
  void BindFields(engine::FieldReader& fields) override;

 private:
  void InitializeEconomy();
  void SyncMiners();
  void Deliver(DepotMiner& miner);
  // Rolls the rarity of the box the miner takes up next.
  void NewBox(DepotMiner& miner);
  bool IsOverBuyButton(glm::vec2 screenPoint) const;
  float RareBoxRate() const;

  ViderezeVaziziziv::ViderezeVazizizivManager* _manager = nullptr;
  std::string _pricesSheet = "Config/PricesSheet";
  engine::TemplateRef _minerPrefab;
  engine::TemplateRef _incomeBubblePrefab;
  engine::Transform* _minerRoot = nullptr;
  engine::Transform* _bubbleRoot = nullptr;
  int _incomeBubblePoolNum = 16;
  glm::vec3 _shaftPosition{-2.0f, 0.0f, 0.0f};
  glm::vec3 _depotPosition{2.0f, 0.0f, 0.0f};
  glm::vec3 _laneStep{0.0f, 0.0f, 0.8f};
  int _lanes = 8;
  float _tripSeconds = 1.0f;
  float _speedUpMultiplier = 1.0f;
  glm::vec4 _boxColor{0.62f, 0.42f, 0.22f, 1.0f};
  glm::vec4 _rareBoxColor{1.0f, 0.82f, 0.2f, 1.0f};
  engine::SceneObject* _nextLevelButton = nullptr;

  ViderezeVaziziziv::PricesSheetScriptableObject _prices;
  std::unique_ptr<ViderezeVaziziziv::EconomySaveData> _saveData;
  std::unique_ptr<Utilities::GameObjectPool<ViderezeVaziziziv::IncomeBubbleTooltip>> _bubbles;
  std::vector<DepotMiner*> _miners;
  // Set by the next-level item's payment and acted on once TryProcessBuy has returned: moving to
  // the next level re-initialises the very models whose purchase is being carried out.
  bool _nextLevelPaid = false;
  std::int64_t _earned = 0;
  int _minersMade = 0;
};

}  // namespace Depot
