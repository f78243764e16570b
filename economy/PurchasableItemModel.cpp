#include "economy/PurchasableItemModel.h"

#include "engine/core/Log.h"

namespace ViderezeVaziziziv {

void PurchasableItemModelBase::Initialize(EconomySaveData* saveData, std::int32_t currentLevel,
                                          std::int32_t basePrice, std::int32_t addingBasePrice, float gainMultiplier,
                                          std::int32_t maxLevel, PriceCalculator priceCalculator) {
  _saveData = saveData;
  _basePrice = basePrice;
  _addingBasePrice = addingBasePrice;
  _gainMultiplier = gainMultiplier;
  _maxLevel = maxLevel;
  _priceCalculator = std::move(priceCalculator);
  SetCurrentLevel(currentLevel);
  UpdateCurrentPrice();
}

void PurchasableItemModelBase::Buy() {
  engine::Log::Info(std::string("[PurchasableItemModel.Buy] CanBuy: ") + (_canBuy ? "True" : "False"));
  if (_canBuy) _needsProcessBuy = true;
}

void PurchasableItemModelBase::UpdateCurrentPrice() {
  _currentPrice = _priceCalculator ? _priceCalculator(_basePrice, _addingBasePrice, _gainMultiplier, _currentLevel) : 0;
  OnChangedPrice.Invoke(_currentPrice);
}

void PurchasableItemModelBase::UpdateCanBuyState() {
  if (!_saveData) return;
  const bool belowCap = _maxLevel < 0 || _currentLevel < _maxLevel;
  _canBuy = !_forceLockBuy && _saveData->SaveDataModel().MoneyBalance >= _currentPrice && belowCap;
}

void PurchasableItemModelBase::ProcessBuy() {
  if (!_needsProcessBuy) return;
  // The buy was accepted against the balance of its frame; a purchase carried out before it in
  // the same pass (or the move to the next level) may have spent that money since. Paying anyway
  // would leave the balance below zero.
  if (_saveData && _saveData->SaveDataModel().MoneyBalance < _currentPrice) {
    engine::Log::Warning("[PurchasableItemModel.ProcessBuy] the balance no longer covers the price " +
                         std::to_string(_currentPrice) + "; the buy is dropped");
    _needsProcessBuy = false;
    UpdateCanBuyState();
    return;
  }
  OnBuy.Invoke(_currentPrice);
  UpdateCurrentPrice();
  UpdateCanBuyState();
  OnAfterBuy.Invoke(_currentPrice);
  _needsProcessBuy = false;
}

}  // namespace ViderezeVaziziziv
