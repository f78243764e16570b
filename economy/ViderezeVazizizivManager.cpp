/*
 * Ties the upgrade items to one save record: purchases take money out of it, income puts money in,
 * and the views are redrawn from it. Initialize checks the configuration and subscribes two
 * handlers to each framework's model. From then on the OnBuy handlers change and save the record,
 * while the OnAfterBuy handlers refresh the views. Prepare has to come first, because binding
 * reads the item levels from the record. The derived manager adds host callbacks, a level reset
 * when moving on, and purchases by key.
 */
#include "economy/ViderezeVazizizivManager.h"

#include <algorithm>
#include <cmath>

#include "economy/GainKeeper.h"
#include "economy/MoneyViews.h"
#include "economy/PurchasableItemPresenter.h"
#include "economy/PurchasableItemView.h"
#include "economy/ViderezeVazizizivCalculator.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"

namespace ViderezeVaziziziv {

// The class keyword in the cast is needed because the member function of the same name hides the
// type inside this struct.
PurchasableItemModel* PurchasableItemFramework::PurchasableItemModel() const {
  return _purchasableItemPresenter ? dynamic_cast<class PurchasableItemModel*>(_purchasableItemPresenter->Model())
                                   : nullptr;
}

PurchasableItemView* PurchasableItemFramework::PurchasableItemView() const {
  return _purchasableItemPresenter ? dynamic_cast<class PurchasableItemView*>(_purchasableItemPresenter->View())
                                   : nullptr;
}

// ---- the base ----

void ViderezeVazizizivManagerBase::Prepare(EconomySaveData* saveData) {
  // A null record is accepted here, but Initialize then refuses to bind and the income methods do
  // nothing.
  _saveData = saveData;
  // The record is written back at once when ClampInvalidValues returns true, so the stored copy
  // matches the values the economy starts with.
  if (_saveData && _saveData->SaveDataModel().ClampInvalidValues()) _saveData->Save();
}

// Returns the first problem found as a message, or an empty string. It changes nothing, so a host
// can call it ahead of Initialize with better file names for the message.
std::string ViderezeVazizizivManagerBase::CheckConfiguration(const PricesSheetScriptableObject& prices,
                                                             const std::string& source,
                                                             const std::string& frameworksSource) const {
  const std::string where = frameworksSource.empty() ? "" : frameworksSource + ": ";
  // First pass: each required kind must occur at least once in the list. Duplicates are accepted,
  // and lookups by kind then use the first one.
  for (PurchasableItemTypes kind : kUpgradeKinds) {
    const bool present = std::any_of(_purchasableItemFrameworks.begin(), _purchasableItemFrameworks.end(),
                                     [kind](const PurchasableItemFramework& f) { return f._purchasableItemType == kind; });
    if (!present) {
      return where + "the economy's frameworks have no " + std::string(PurchasableItemTypeName(kind)) + " item";
    }
  }
  // Second pass: each listed framework must be usable on its own. The type check on the presenter
  // is what permits the static_cast in the two set-up methods.
  for (size_t i = 0; i < _purchasableItemFrameworks.size(); ++i) {
    const PurchasableItemFramework& f = _purchasableItemFrameworks[i];
    const std::string kind(PurchasableItemTypeName(f._purchasableItemType));
    if (kind.empty()) return where + "the economy's framework " + std::to_string(i) + " has no upgrade kind";
    if (!dynamic_cast<class PurchasableItemPresenter*>(f._purchasableItemPresenter)) {
      return where + "the economy's " + kind + " framework has no PurchasableItemPresenter";
    }
    // NextLevel is exempt because its price is the single NextLevelPrice value rather than a
    // sheet.
    if (f._purchasableItemType != PurchasableItemTypes::NextLevel &&
        !prices.FindPurchasableItemPriceSheet(f._purchasableItemType)) {
      return source + ": no price sheet for " + kind;
    }
  }
  // UpdateIncomeValue takes the cap of the rare rate from this sheet's MaxLevel.
  if (!prices.FindPurchasableItemPriceSheet(PurchasableItemTypes::RareBoxRate)) {
    return source + ": no price sheet for RareBoxRate";
  }
  return {};
}

void ViderezeVazizizivManagerBase::Initialize(const PricesSheetScriptableObject* pricesSheetScriptableObject) {
  if (!pricesSheetScriptableObject || !_saveData) {
    engine::Log::Error("[ViderezeVazizizivManager.Initialize] Prepare with a save record and give a price sheet first");
    return;
  }
  if (const std::string error = CheckConfiguration(*pricesSheetScriptableObject, "the price sheet"); !error.empty()) {
    engine::Log::Error("[ViderezeVazizizivManager.Initialize] " + error);
    return;
  }
  // Stored only after the check has passed, so a refused call leaves the earlier prices and
  // subscriptions in place.
  _pricesSheetScriptableObject = pricesSheetScriptableObject;
  // Handlers of an earlier Initialize must go before new ones are added, or one purchase would be
  // charged twice.
  _itemSubscriptions.clear();
  for (PurchasableItemFramework& framework : _purchasableItemFrameworks) {
    if (framework._purchasableItemType == PurchasableItemTypes::NextLevel) {
      SetUpNextLevelItem(framework);
    } else {
      // The pointer can be dereferenced because CheckConfiguration has found a sheet for each
      // listed kind other than NextLevel.
      SetUpItem(framework, *_pricesSheetScriptableObject->FindPurchasableItemPriceSheet(framework._purchasableItemType));
    }
  }
  // The views come after the items are bound, so they show the record that the models were just
  // set up from.
  UpdateMoneyBalanceView();
  UpdateIncomeValue();
  if (_speedUpGainKeeper) _speedUpGainKeeper->Reset();
  _canMoveNextLevel = false;
}

// Connects one levelled upgrade to its save field. The field is found by a name derived from the
// kind, so this one method serves all the kinds that have a sheet.
void ViderezeVazizizivManagerBase::SetUpItem(PurchasableItemFramework& framework,
                                             const PurchasableItemPriceSheet& sheet) {
  const std::string fieldName = GetPurchasableItemFieldName(PurchasableItemTypeName(framework._purchasableItemType));
  auto* presenter = static_cast<class PurchasableItemPresenter*>(framework._purchasableItemPresenter);
  presenter->Initialize();
  if (PurchasableItemViewBase* view = presenter->View()) view->Initialize();
  PurchasableItemModelBase* model = presenter->Model();

  // The handler outlives this call, so it holds its own copy of fieldName and the model pointer.
  // The model must stay alive as long as the subscription is used.
  _itemSubscriptions.push_back(model->OnBuy.Subscribe([this, model, fieldName](std::int32_t price) {
    SaveDataModel& record = _saveData->SaveDataModel();
    // The payment and the level change are made in memory first and saved together below, so the
    // stored record does not hold one without the other.
    record.MoneyBalance -= price;
    std::int32_t* level = record.FindField(fieldName);
    *level = ViderezeVazizizivCalculator::SaturatingAdd(*level, 1);
    // The model keeps its own level, so it has to be told the new one to stay in step with the
    // record.
    model->SetCurrentLevel(*level);
    engine::Log::Info(fieldName + ": " + std::to_string(*level));
    _saveData->Save();
  }));
  // Both views depend on the purchase: the balance has dropped, and the income formula reads three
  // of the upgrade levels.
  _itemSubscriptions.push_back(model->OnAfterBuy.Subscribe([this](std::int32_t) {
    UpdateMoneyBalanceView();
    UpdateIncomeValue();
  }));
  const std::int32_t level = *_saveData->SaveDataModel().FindField(fieldName);
  // The model receives the starting level, the sheet's curve and the price function, so the
  // formula itself stays in the calculator.
  model->Initialize(_saveData, level, sheet.BasePrice, sheet.AddPriceBase, sheet.AddPriceMultiplier, sheet.MaxLevel,
                    ViderezeVazizizivCalculator::GetCurrentPrice);
}

// Like SetUpItem, but this item has no level in the save record: a purchase takes the money and
// unlocks the move instead of raising a level.
void ViderezeVazizizivManagerBase::SetUpNextLevelItem(PurchasableItemFramework& framework) {
  auto* presenter = static_cast<class PurchasableItemPresenter*>(framework._purchasableItemPresenter);
  presenter->Initialize();
  if (PurchasableItemViewBase* view = presenter->View()) view->Initialize();
  PurchasableItemModelBase* model = presenter->Model();

  _itemSubscriptions.push_back(model->OnBuy.Subscribe([this](std::int32_t price) {
    _saveData->SaveDataModel().MoneyBalance -= price;
    _saveData->Save();
    // Set before the callback runs, so a host that asks CanMoveNextLevel from inside it gets true.
    // The flag stays set until the next successful Initialize.
    _canMoveNextLevel = true;
    // The payment is already saved here, so a callback that moves to the next level at once works
    // on a settled record.
    if (OnBuyNextLevelAuthority) OnBuyNextLevelAuthority();
  }));
  _itemSubscriptions.push_back(model->OnAfterBuy.Subscribe([this](std::int32_t) {
    UpdateMoneyBalanceView();
    UpdateIncomeValue();
  }));
  // With level 1, added price 0 and exponent 0 the curve gives floor(0^0) * 0 + NextLevelPrice,
  // where 0^0 counts as 1, so the price is NextLevelPrice itself.
  model->Initialize(_saveData, 1, _pricesSheetScriptableObject->NextLevelPrice, 0, 0.0f, -1,
                    ViderezeVazizizivCalculator::GetCurrentPrice);
}

// Goes through the whole list, so one call can carry out purchases of several kinds.
ViderezeVazizizivManagerBase::ProcessBuyInfo ViderezeVazizizivManagerBase::TryProcessBuy(bool canBuy) {
  ProcessBuyInfo info;
  if (canBuy) {
    for (PurchasableItemFramework& framework : _purchasableItemFrameworks) {
      PurchasableItemModelBase* model = framework._purchasableItemPresenter ? framework._purchasableItemPresenter->Model() : nullptr;
      if (!model) continue;
      // Asked before ProcessBuy, which acts on the pending request. One pending item is enough to
      // set SomeBought for the whole call.
      if (model->NeedsProcessBuy()) info.SomeBought = true;
      model->ProcessBuy();
    }
  }
  // Runs even when canBuy is false, so the income view is kept current by regular calls alone.
  UpdateIncomeValue();
  return info;
}

// Uses the price curve with the income settings. With base 10, add 5, multiplier 2 and level 3 it
// gives floor(2^2) * 5 + 10 = 30. Before Prepare and Initialize it gives 0.
std::int32_t ViderezeVazizizivManagerBase::GetBaseIncomeValue() const {
  if (!_pricesSheetScriptableObject || !_saveData) return 0;
  const PricesSheetScriptableObject& p = *_pricesSheetScriptableObject;
  return ViderezeVazizizivCalculator::GetCurrentPrice(p.IncomeBaseValue, p.IncomeAddValueBase,
                                                      p.IncomeAddValueMultiplier,
                                                      _saveData->SaveDataModel().IncreaseIncomeCurrentLevel);
}

// The rare multiplier is applied to the base income only; the AddCharacter level plays no part in
// a single box.
std::int32_t ViderezeVazizizivManagerBase::AddIncome(bool isRare) {
  if (!_pricesSheetScriptableObject || !_saveData) return 0;
  const std::int32_t amount = ViderezeVazizizivCalculator::AdjustIncomeValueConsiderRare(
      GetBaseIncomeValue(), _pricesSheetScriptableObject->IncomeRareMultiplier, isRare);
  return AddIncomeInternal(amount);
}

// Expects a save record, which AddIncome has checked. The record is saved on each call, and the
// amount is returned as given even when the balance stops at the 32-bit limit.
std::int32_t ViderezeVazizizivManagerBase::AddIncomeInternal(std::int32_t amount) {
  SaveDataModel& record = _saveData->SaveDataModel();
  record.MoneyBalance = ViderezeVazizizivCalculator::SaturatingAdd(record.MoneyBalance, amount);
  _saveData->Save();
  UpdateMoneyBalanceView();
  return amount;
}

void ViderezeVazizizivManagerBase::UpdateMoneyBalanceView() {
  if (_moneyBalanceView && _saveData) _moneyBalanceView->SetMoneyBalance(_saveData->SaveDataModel().MoneyBalance);
}

// Shows the expected income: the base income, weighted by the chance of a rare box and multiplied
// by the AddCharacter level.
void ViderezeVazizizivManagerBase::UpdateIncomeValue() {
  if (!_pricesSheetScriptableObject || !_saveData) return;
  const SaveDataModel& record = _saveData->SaveDataModel();
  const PricesSheetScriptableObject& p = *_pricesSheetScriptableObject;
  const float base = static_cast<float>(GetBaseIncomeValue());
  const PurchasableItemPriceSheet* rareSheet = p.FindPurchasableItemPriceSheet(PurchasableItemTypes::RareBoxRate);
  // A missing sheet is treated like a cap of 0, so both cases take the path below.
  const float cap = rareSheet ? static_cast<float>(rareSheet->MaxLevel) : 0.0f;
  // A cap of 0 divides into infinity (or NaN for level 0), which the clamp must not pass on.
  float rareRate = static_cast<float>(record.RareBoxRateCurrentLevel) / cap;
  // NaN is replaced first because std::clamp would return it unchanged. Infinity is clamped to 1,
  // and so is a level above the cap.
  rareRate = std::isnan(rareRate) ? 0.0f : std::clamp(rareRate, 0.0f, 1.0f);
  // With a rate of 0.5 and a rare multiplier of 3, the average box is worth 0.5 * 2 + 1 = 2 times
  // the base. A base of 30 and AddCharacter level 4 then give 240.
  const float value = (rareRate * static_cast<float>(p.IncomeRareMultiplier - 1) + 1.0f) * base *
                      static_cast<float>(record.AddCharacterCurrentLevel);
  // The adjustment multiplier affects the displayed number only, not the amounts that AddIncome
  // pays.
  if (_incomeView) _incomeView->SetIncome(p.IncomeValueAdjustMultiplierForView * value);
}

// preSave runs between clearing the money and saving, so its changes to the record go out in the
// same save. LevelIndex is set after it and so cannot be overwritten by it.
void ViderezeVazizizivManagerBase::NextLevel(std::int32_t levelIndex, const std::function<void()>& preSave) {
  if (!_saveData) return;
  _saveData->SaveDataModel().MoneyBalance = 0;
  if (preSave) preSave();
  _saveData->SaveDataModel().LevelIndex = levelIndex;
  _saveData->Save();
}

void ViderezeVazizizivManagerBase::BeginSpeedUp() {
  if (_speedUpGainKeeper) _speedUpGainKeeper->BeginGain();
}

// Without a gain keeper the rate is 0, and BeginSpeedUp does nothing.
float ViderezeVazizizivManagerBase::CurrentSpeedRate() const {
  return _speedUpGainKeeper ? _speedUpGainKeeper->CurrentRate() : 0.0f;
}

PurchasableItemPresenterBase* ViderezeVazizizivManagerBase::GetPresenter(PurchasableItemTypes type) const {
  for (const PurchasableItemFramework& f : _purchasableItemFrameworks) {
    if (f._purchasableItemType == type) return f._purchasableItemPresenter;
  }
  return nullptr;
}

PurchasableItemModelBase* ViderezeVazizizivManagerBase::GetModel(PurchasableItemTypes type) const {
  PurchasableItemPresenterBase* presenter = GetPresenter(type);
  return presenter ? presenter->Model() : nullptr;
}

// Read from the model rather than the record, so the two can differ between NextLevel and the
// following Initialize.
std::int32_t ViderezeVazizizivManagerBase::GetCurrentLevel(PurchasableItemTypes type) const {
  const PurchasableItemModelBase* model = GetModel(type);
  return model ? model->CurrentLevel() : 0;
}

void ViderezeVazizizivManagerBase::BindFields(engine::FieldReader& fields) {
  fields.ObjectList("_purchasableItemFrameworks", [this](engine::FieldReader& item, size_t index) {
    // The old list is dropped when the first element arrives, so template data replaces earlier
    // frameworks instead of adding to them.
    if (index == 0) _purchasableItemFrameworks.clear();
    PurchasableItemFramework framework;
    // Read as a plain integer so that the number can be checked before it is turned into the enum.
    std::int32_t kind = 0;
    item.Field("_purchasableItemType", kind);
    if (!IsPurchasableItemType(kind)) {
      item.Fail("_purchasableItemType", std::to_string(kind) +
                                            " is no upgrade kind (0 AddCharacter, 1 RareBoxRate, 2 IncreaseIncome, "
                                            "3 MergeCharacter, 4 NextLevel)");
    }
    framework._purchasableItemType = static_cast<PurchasableItemTypes>(kind);
    item.Ref("_purchasableItemPresenter", framework._purchasableItemPresenter);
    _purchasableItemFrameworks.push_back(framework);
  });
  fields.Ref("_moneyBalanceView", _moneyBalanceView);
  fields.Ref("_incomeView", _incomeView);
  fields.Ref("_speedUpGainKeeper", _speedUpGainKeeper);
}

// ---- the derived manager ----

void ViderezeVazizizivManager::Initialize(const PricesSheetScriptableObject* pricesSheetScriptableObject,
                                          std::function<void()> buyAddCharacterHandler,
                                          std::function<void()> buyRareBoxRateHandler,
                                          std::function<void()> buyIncreaseIncomeHandler,
                                          std::function<void()> buyMergeCharacterHandler) {
  // The base binds the items first. If it refuses, the handlers below are still stored and
  // subscribed to whatever models exist.
  ViderezeVazizizivManagerBase::Initialize(pricesSheetScriptableObject);
  _onBuyAddCharacter = std::move(buyAddCharacterHandler);
  _onBuyRareBoxRate = std::move(buyRareBoxRateHandler);
  _onBuyIncreaseIncome = std::move(buyIncreaseIncomeHandler);
  _onBuyMergeCharacter = std::move(buyMergeCharacterHandler);
  // Entry i belongs to kUpgradeKinds[i], so both lists must keep the same order, or a purchase
  // would call another kind's handler.
  std::function<void()>* actions[] = {&_onBuyAddCharacter, &_onBuyRareBoxRate, &_onBuyIncreaseIncome,
                                      &_onBuyMergeCharacter};
  for (size_t i = 0; i < 4; ++i) {
    // Replacing the subscription removes the earlier one: the handler runs once per purchase.
    _afterBuySubscriptions[i].Reset();
    PurchasableItemModelBase* model = GetModel(kUpgradeKinds[i]);
    // The old subscription has already been reset, so a kind that lost its model is left without
    // one.
    if (!model) continue;
    std::function<void()>* action = actions[i];
    // The lambda holds a pointer to the member function object, not a copy, so it calls whatever
    // handler is stored there at the time. The manager must therefore stay at its address while
    // subscribed.
    _afterBuySubscriptions[i] = model->OnAfterBuy.Subscribe([action](std::int32_t) {
      if (*action) (*action)();
    });
  }
}

void ViderezeVazizizivManager::NextLevel(std::int32_t levelIndex, const std::function<void()>& /*preSave*/) {
  // The reset takes the base's preSave slot, so the levels, the cleared balance and LevelIndex are
  // saved together. The base returns before calling it when there is no save record, so the lambda
  // needs no check.
  ViderezeVazizizivManagerBase::NextLevel(levelIndex, [this] {
    SaveDataModel& record = _saveData->SaveDataModel();
    record.AddCharacterCurrentLevel = 1;
    record.RareBoxRateCurrentLevel = 1;
    record.IncreaseIncomeCurrentLevel = 1;
  });
}

void ViderezeVazizizivManager::PurchaseFirst(PurchasableItemTypes type) {
  // A kind without a presenter, or with one of another type, is ignored without a message.
  if (auto* presenter = dynamic_cast<PurchasableItemPresenter*>(GetPresenter(type))) presenter->Purchase();
}

void ViderezeVazizizivManager::Update() {
  const engine::Input& input = GetRuntime().Input;
  struct Shortcut {
    engine::KeyCode Key;
    const char* Name;
    PurchasableItemTypes Type;
  };
  static constexpr Shortcut kShortcuts[] = {
      {engine::KeyCode::Y, "Y", PurchasableItemTypes::AddCharacter},
      {engine::KeyCode::U, "U", PurchasableItemTypes::RareBoxRate},
      {engine::KeyCode::I, "I", PurchasableItemTypes::IncreaseIncome},
      {engine::KeyCode::O, "O", PurchasableItemTypes::MergeCharacter},
  };
  for (const Shortcut& s : kShortcuts) {
    // Keys are tested independently, so several pressed in the same frame each request their
    // purchase.
    if (!input.GetKeyDown(s.Key)) continue;
    engine::Log::Info(s.Name);
    PurchaseFirst(s.Type);
  }
}

}  // namespace ViderezeVaziziziv
