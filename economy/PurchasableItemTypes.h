#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ViderezeVaziziziv {

// The upgrade kinds on sale. The values are stored in price sheets and scene templates, so they
// never change.
enum class PurchasableItemTypes : std::int32_t {
  AddCharacter = 0,
  RareBoxRate = 1,
  IncreaseIncome = 2,
  MergeCharacter = 3,
  // Priced by the sheet's NextLevelPrice, not by a price sheet of its own.
  NextLevel = 4,
};

// The enumerator's name ("IncreaseIncome"); the save record's level fields are named after it.
std::string_view PurchasableItemTypeName(PurchasableItemTypes type);
// Whether the value is one of the enumerators (files may hold any integer).
bool IsPurchasableItemType(std::int32_t value);

// The four kinds an economy must have on screen, in the order their handlers are wired.
inline constexpr PurchasableItemTypes kUpgradeKinds[] = {
    PurchasableItemTypes::AddCharacter,
    PurchasableItemTypes::RareBoxRate,
    PurchasableItemTypes::IncreaseIncome,
    PurchasableItemTypes::MergeCharacter,
};

}  // namespace ViderezeVaziziziv
