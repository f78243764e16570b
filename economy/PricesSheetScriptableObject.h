#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "economy/PurchasableItemTypes.h"

namespace ViderezeVaziziziv {

// The price of one upgrade kind: BasePrice at level 1, rising by AddPriceBase times the whole part
// of (level - 1) ^ AddPriceMultiplier.
struct PurchasableItemPriceSheet {
  PurchasableItemTypes PurchasableItemType = PurchasableItemTypes::AddCharacter;
  std::int32_t BasePrice = 0;
  std::int32_t AddPriceBase = 0;
  float AddPriceMultiplier = 0.0f;
  // Level cap; negative means none.
  std::int32_t MaxLevel = INT32_MAX;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("PurchasableItemType", self.PurchasableItemType);
    visit("BasePrice", self.BasePrice);
    visit("AddPriceBase", self.AddPriceBase);
    visit("AddPriceMultiplier", self.AddPriceMultiplier);
    visit("MaxLevel", self.MaxLevel);
  }
};

// The economy's price configuration (assets/Config/PricesSheet.json): one sheet per upgrade kind
// and the income curve of one box.
struct PricesSheetScriptableObject {
  std::vector<PurchasableItemPriceSheet> PurchasableItemPriceSheets;
  std::int32_t IncomeBaseValue = 0;
  std::int32_t IncomeAddValueBase = 0;
  float IncomeAddValueMultiplier = 0.0f;
  // Applies only to the income shown to the player, never to money earned.
  float IncomeValueAdjustMultiplierForView = 1.0f;
  std::int32_t NextLevelPrice = 0;
  std::int32_t IncomeRareMultiplier = 2;

  // The first sheet of that kind, or null.
  const PurchasableItemPriceSheet* FindPurchasableItemPriceSheet(PurchasableItemTypes type) const;

  // Called by the asset store after reading: a sheet of a kind that does not exist is refused
  // (AssetError naming the file and field); negative prices and income values are clamped to 0
  // with a warning naming the file, since a negative price would pay the player for buying.
  void OnLoaded(const std::string& file);

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("PurchasableItemPriceSheets", self.PurchasableItemPriceSheets);
    visit("IncomeBaseValue", self.IncomeBaseValue);
    visit("IncomeAddValueBase", self.IncomeAddValueBase);
    visit("IncomeAddValueMultiplier", self.IncomeAddValueMultiplier);
    visit("IncomeValueAdjustMultiplierForView", self.IncomeValueAdjustMultiplierForView);
    visit("NextLevelPrice", self.NextLevelPrice);
    visit("IncomeRareMultiplier", self.IncomeRareMultiplier);
  }
};

}  // namespace ViderezeVaziziziv
