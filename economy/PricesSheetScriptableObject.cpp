/*
 * Turns price configuration read from a file into values the economy can use, and maps upgrade
 * kinds to names and sheets. OnLoaded walks the sheets in file order, rejecting an unknown kind by
 * exception and repairing negative amounts in place. Lookups afterwards scan the same vector.
 */
#include "economy/PricesSheetScriptableObject.h"

#include "engine/core/AssetStore.h"
#include "engine/core/Log.h"

namespace ViderezeVaziziziv {

// The switch covers the five enumerators; a value cast from some other integer falls through to
// the empty name.
std::string_view PurchasableItemTypeName(PurchasableItemTypes type) {
  switch (type) {
    case PurchasableItemTypes::AddCharacter:
      return "AddCharacter";
    case PurchasableItemTypes::RareBoxRate:
      return "RareBoxRate";
    case PurchasableItemTypes::IncreaseIncome:
      return "IncreaseIncome";
    case PurchasableItemTypes::MergeCharacter:
      return "MergeCharacter";
    case PurchasableItemTypes::NextLevel:
      return "NextLevel";
  }
  return "";
}

// Relies on the enumerators running from 0 to 4 without gaps, so a new kind needs this bound
// raised too.
bool IsPurchasableItemType(std::int32_t value) { return value >= 0 && value <= 4; }

// The result points into the vector, so it dangles once the sheets are resized or replaced.
const PurchasableItemPriceSheet* PricesSheetScriptableObject::FindPurchasableItemPriceSheet(
    PurchasableItemTypes type) const {
  for (const PurchasableItemPriceSheet& sheet : PurchasableItemPriceSheets) {
    if (sheet.PurchasableItemType == type) return &sheet;
  }
  return nullptr;
}

namespace {

void ClampNegative(std::int32_t& value, const std::string& source, const std::string& field) {
  if (value >= 0) return;
  // Logged before the assignment below, so the warning shows the value that was read.
  engine::Log::Warning("[PricesSheetScriptableObject] " + source + ": " + field + " is " + std::to_string(value) +
                       "; using 0");
  value = 0;
}

}  // namespace

void PricesSheetScriptableObject::OnLoaded(const std::string& source) {
  for (size_t i = 0; i < PurchasableItemPriceSheets.size(); ++i) {
    PurchasableItemPriceSheet& sheet = PurchasableItemPriceSheets[i];
    const std::string path = "PurchasableItemPriceSheets[" + std::to_string(i) + "]";
    // An enum with a fixed underlying type can hold any integer, so a 7 from the file arrives here
    // intact and is refused.
    const auto kind = static_cast<std::int32_t>(sheet.PurchasableItemType);
    if (!IsPurchasableItemType(kind)) {
      throw engine::AssetError(source + ": field '" + path + ".PurchasableItemType': " + std::to_string(kind) +
             " is no upgrade kind (0 AddCharacter, 1 RareBoxRate, 2 IncreaseIncome, 3 MergeCharacter, 4 NextLevel)");
    }
    // MaxLevel is not clamped, because a negative cap means no cap.
    ClampNegative(sheet.BasePrice, source, path + ".BasePrice");
    ClampNegative(sheet.AddPriceBase, source, path + ".AddPriceBase");
  }
  ClampNegative(IncomeBaseValue, source, "IncomeBaseValue");
  ClampNegative(IncomeAddValueBase, source, "IncomeAddValueBase");
  ClampNegative(NextLevelPrice, source, "NextLevelPrice");
}

}  // namespace ViderezeVaziziziv
