#pragma once

#include <cstdint>
#include <functional>

#include "economy/SaveDataModel.h"
#include "engine/core/Event.h"

namespace ViderezeVaziziziv {

// (basePrice, addingBasePrice, gainMultiplier, currentLevel) → price.
using PriceCalculator = std::function<std::int32_t(std::int32_t, std::int32_t, float, std::int32_t)>;

class IPurchasableItemModel {
 public:
  virtual ~IPurchasableItemModel() = default;
  virtual void Initialize(EconomySaveData* saveData, std::int32_t currentLevel, std::int32_t basePrice,
                          std::int32_t addingBasePrice, float gainMultiplier, std::int32_t maxLevel,
                          PriceCalculator priceCalculator) = 0;
};

// One upgrade on sale: its level, its price and a buy in two phases. Buy only accepts a request
// when the last affordability check allowed it; ProcessBuy carries it out later, when the economy
// says purchases may happen. The model neither spends money nor raises its level: the OnBuy
// handlers the economy attaches do both, which is why the price is recomputed after them.
//
// The save record is an observer: whoever initialises the model keeps the record alive for as
// long as the model is used. Not copyable (handlers hold on to its events).
class PurchasableItemModelBase : public IPurchasableItemModel {
 public:
  PurchasableItemModelBase() = default;
  PurchasableItemModelBase(const PurchasableItemModelBase&) = delete;
  PurchasableItemModelBase& operator=(const PurchasableItemModelBase&) = delete;

  virtual std::int32_t CurrentLevel() const { return _currentLevel; }
  virtual std::int32_t MaxLevel() const { return _maxLevel; }
  // Does not recompute the price: ProcessBuy does that after its OnBuy handlers.
  virtual void SetCurrentLevel(std::int32_t level) { _currentLevel = level; }
  void Initialize(EconomySaveData* saveData, std::int32_t currentLevel, std::int32_t basePrice,
                  std::int32_t addingBasePrice, float gainMultiplier, std::int32_t maxLevel,
                  PriceCalculator priceCalculator) override;
  // Logs "[PurchasableItemModel.Buy] CanBuy: True|False"; when affordable, marks a buy pending.
  virtual void Buy();
  // Recomputes the price from the current level and raises OnChangedPrice with it.
  virtual void UpdateCurrentPrice();

  // Affordable: not locked, the balance covers the price (equality is enough) and, with a cap,
  // the level is below it. Does nothing before a save record is set.
  void UpdateCanBuyState();
  // Carries out a pending buy: OnBuy (price paid), new price, affordability, OnAfterBuy (new
  // price). Without a pending buy nothing happens; a pending buy the balance no longer covers is
  // dropped with a warning.
  void ProcessBuy();
  void SetEnabledForceLockBuy(bool flag) { _forceLockBuy = flag; }

  bool CanBuy() const { return _canBuy; }
  std::int32_t CurrentPrice() const { return _currentPrice; }
  bool NeedsProcessBuy() const { return _needsProcessBuy; }

  engine::Event<std::int32_t> OnBuy;
  engine::Event<std::int32_t> OnAfterBuy;
  engine::Event<std::int32_t> OnChangedPrice;

 private:
  bool _canBuy = false;
  EconomySaveData* _saveData = nullptr;
  std::int32_t _currentPrice = 0;
  std::int32_t _basePrice = 0;
  std::int32_t _addingBasePrice = 0;
  float _gainMultiplier = 0.0f;
  std::int32_t _maxLevel = 0;
  PriceCalculator _priceCalculator;
  std::int32_t _currentLevel = 0;
  bool _needsProcessBuy = false;
  bool _forceLockBuy = false;
};

// The model that is instantiated.
class PurchasableItemModel final : public PurchasableItemModelBase {};

}  // namespace ViderezeVaziziziv
