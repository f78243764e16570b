#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "economy/PricesSheetScriptableObject.h"
#include "economy/PurchasableItemModel.h"
#include "economy/PurchasableItemTypes.h"
#include "economy/SaveDataModel.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace ViderezeVaziziziv {

class GainKeeper;
class IncomeView;
class MoneyBalanceView;
class PurchasableItemPresenter;
class PurchasableItemPresenterBase;
class PurchasableItemView;

// One upgrade kind on screen and the presenter of its buy button.
struct PurchasableItemFramework {
  PurchasableItemTypes _purchasableItemType = PurchasableItemTypes::AddCharacter;
  PurchasableItemPresenterBase* _purchasableItemPresenter = nullptr;

  PurchasableItemTypes PurchasableItemType() const { return _purchasableItemType; }
  PurchasableItemPresenterBase* PurchasableItemPresenter() const { return _purchasableItemPresenter; }
  // The presenter's model if it is a PurchasableItemModel, else null.
  class PurchasableItemModel* PurchasableItemModel() const;
  // The presenter's view if it is a PurchasableItemView, else null.
  class PurchasableItemView* PurchasableItemView() const;
};

// Runs the upgrade economy: the money balance and the level of every upgrade in the save record,
// prices (PurchasableItemModel), pending purchases, income, the balance and income views, the
// speed-up rate and the move to the next level. Nothing in the game flow calls it: a host does,
// in this order — Prepare (the save record), Initialize (prices), then TryProcessBuy regularly,
// AddIncome on each income event, BeginSpeedUp on the player's input, and NextLevel once the
// next-level item was paid.
//
// The save record, the price configuration, the presenters, views and gain keeper are observers:
// the host and the scene keep them alive while the manager is used.
class ViderezeVazizizivManagerBase : public engine::Component {
 public:
  struct ProcessBuyInfo {
    bool SomeBought = false;
  };

  // Carries out pending purchases when canBuy is set (they stay pending otherwise), then
  // refreshes the expected income.
  virtual ProcessBuyInfo TryProcessBuy(bool canBuy);
  virtual void Prepare(EconomySaveData* saveData);
  // Binds every framework's item to its price sheet and save field, shows the balance and the
  // income, resets the speed-up and clears CanMoveNextLevel. The preconditions (see
  // CheckConfiguration) must hold: when they do not, the error is logged and nothing is bound.
  virtual void Initialize(const PricesSheetScriptableObject* pricesSheetScriptableObject);
  // Money to 0, preSave, LevelIndex, save. The item models keep their levels and prices until the
  // next Initialize.
  virtual void NextLevel(std::int32_t levelIndex, const std::function<void()>& preSave);

  // Adds one box of income (times IncomeRareMultiplier when rare) and returns the amount added.
  std::int32_t AddIncome(bool isRare);
  // floor((IncreaseIncome level - 1) ^ IncomeAddValueMultiplier) * IncomeAddValueBase +
  // IncomeBaseValue: what one ordinary box pays now.
  std::int32_t GetBaseIncomeValue() const;
  void BeginSpeedUp();
  float CurrentSpeedRate() const;
  bool CanMoveNextLevel() const { return _canMoveNextLevel; }

  // The model of the first framework of that kind, or null; and its level (0 without one).
  PurchasableItemModelBase* GetModel(PurchasableItemTypes type) const;
  std::int32_t GetCurrentLevel(PurchasableItemTypes type) const;
  PurchasableItemPresenterBase* GetPresenter(PurchasableItemTypes type) const;

  // What stops Initialize: a frameworks list without one of the four upgrade kinds, a framework
  // without a presenter, or a price configuration without a sheet for a kind in the list (other
  // than NextLevel). The message names the kind and the file: `source` for the prices,
  // `frameworksSource` (the scene, when known) for the list. Empty when all is well.
  std::string CheckConfiguration(const PricesSheetScriptableObject& prices, const std::string& source,
                                 const std::string& frameworksSource = "") const;

  const std::vector<PurchasableItemFramework>& Frameworks() const { return _purchasableItemFrameworks; }
  void SetFrameworks(std::vector<PurchasableItemFramework> frameworks) {
    _purchasableItemFrameworks = std::move(frameworks);
  }
  void SetViews(MoneyBalanceView* moneyBalanceView, IncomeView* incomeView) {
    _moneyBalanceView = moneyBalanceView;
    _incomeView = incomeView;
  }
  void SetSpeedUpGainKeeper(GainKeeper* keeper) { _speedUpGainKeeper = keeper; }
  EconomySaveData* SaveData() const { return _saveData; }

  // Template fields: _purchasableItemFrameworks (a list of {"_purchasableItemType": 0..4,
  // "_purchasableItemPresenter": {"ref": ...}}), _moneyBalanceView, _incomeView,
  // _speedUpGainKeeper (refs).
  void BindFields(engine::FieldReader& fields) override;

  // Invoked when the next-level item has been paid.
  std::function<void()> OnBuyNextLevelAuthority;

 protected:
  virtual std::int32_t AddIncomeInternal(std::int32_t amount);
  void UpdateMoneyBalanceView();
  void UpdateIncomeValue();

  std::vector<PurchasableItemFramework> _purchasableItemFrameworks;
  MoneyBalanceView* _moneyBalanceView = nullptr;
  IncomeView* _incomeView = nullptr;
  GainKeeper* _speedUpGainKeeper = nullptr;
  const PricesSheetScriptableObject* _pricesSheetScriptableObject = nullptr;
  EconomySaveData* _saveData = nullptr;
  bool _canMoveNextLevel = false;

 private:
  void SetUpItem(PurchasableItemFramework& framework, const PurchasableItemPriceSheet& sheet);
  void SetUpNextLevelItem(PurchasableItemFramework& framework);
  // The handlers on the models' events; they go with the models on the next Initialize.
  std::vector<engine::EventSubscription> _itemSubscriptions;
};

// The economy with its four host actions, each invoked after a purchase of its kind has been
// carried out, and the keyboard shortcuts Y, U, I and O (buy AddCharacter, RareBoxRate,
// IncreaseIncome, MergeCharacter through the normal buy request).
class ViderezeVazizizivManager final : public ViderezeVazizizivManagerBase {
 public:
  using ViderezeVazizizivManagerBase::Initialize;
  void Initialize(const PricesSheetScriptableObject* pricesSheetScriptableObject,
                  std::function<void()> buyAddCharacterHandler, std::function<void()> buyRareBoxRateHandler,
                  std::function<void()> buyIncreaseIncomeHandler, std::function<void()> buyMergeCharacterHandler);
  // The caller's preSave is replaced by the reset of AddCharacter, RareBoxRate and IncreaseIncome
  // to level 1; MergeCharacter keeps its level.
  void NextLevel(std::int32_t levelIndex, const std::function<void()>& preSave) override;

  // Reads the keyboard shortcuts.
  void Update() override;

 private:
  void PurchaseFirst(PurchasableItemTypes type);

  std::function<void()> _onBuyAddCharacter;
  std::function<void()> _onBuyRareBoxRate;
  std::function<void()> _onBuyIncreaseIncome;
  std::function<void()> _onBuyMergeCharacter;
  // One OnAfterBuy subscription per kind, replaced (never doubled) by a later Initialize.
  engine::EventSubscription _afterBuySubscriptions[4];
};

}  // namespace ViderezeVaziziziv
