#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/SaveData.h"
#include "foundation/SaveDataModelBase.h"

namespace ViderezeVaziziziv {

// The economy's progress. It shares the save record with the match's model (both start with
// LevelIndex), so the members are written in this order after the match's.
struct SaveDataModel : Game::SaveDataModelBase {
  std::int32_t MoneyBalance = 0;
  std::int32_t AddCharacterCurrentLevel = 1;
  std::int32_t RareBoxRateCurrentLevel = 1;
  std::int32_t IncreaseIncomeCurrentLevel = 1;
  std::int32_t MergeCharacterCurrentLevel = 1;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    SaveDataModelBase::Fields(self, visit);
    visit("MoneyBalance", self.MoneyBalance);
    visit("AddCharacterCurrentLevel", self.AddCharacterCurrentLevel);
    visit("RareBoxRateCurrentLevel", self.RareBoxRateCurrentLevel);
    visit("IncreaseIncomeCurrentLevel", self.IncreaseIncomeCurrentLevel);
    visit("MergeCharacterCurrentLevel", self.MergeCharacterCurrentLevel);
  }

  // The member named `fieldName` among the int32 fields, or null.
  std::int32_t* FindField(std::string_view fieldName);

  // Values no build ever writes (a hand-edited or damaged record): a negative balance becomes 0
  // and an upgrade level below 1 becomes 1, each with a warning; the result says whether anything
  // changed. Level 0 would put a negative base under the price curve's power. LevelIndex is the
  // level list's business and is left alone.
  bool ClampInvalidValues();

  void Log() const override;
};

using EconomySaveData = Utilities::SaveData<SaveDataModel>;

// label + "CurrentLevel": the save record's level field of an upgrade kind.
std::string GetPurchasableItemFieldName(std::string_view label);

}  // namespace ViderezeVaziziziv
