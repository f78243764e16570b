/*
 * Gives access to the saved economy values by name, repairs values below their minimum and logs
 * the record. Name lookup reuses the Fields visitor that lists the members, so a field added there
 * is found without changes here. The clamping and the log name their members by hand and need
 * extending separately.
 */
#include "economy/SaveDataModel.h"

#include "engine/core/Log.h"

namespace ViderezeVaziziziv {

// "AddCharacter" gives "AddCharacterCurrentLevel", which must match the string passed to visit in
// Fields exactly.
std::string GetPurchasableItemFieldName(std::string_view label) { return std::string(label) + "CurrentLevel"; }

namespace {

// A visitor that keeps the address of the first field whose name matches; later visits leave it
// alone.
struct FieldFinder {
  std::string_view Name;
  std::int32_t* Found = nullptr;
  void operator()(const char* name, std::int32_t& value) {
    if (!Found && Name == name) Found = &value;
  }
};

}  // namespace

// The pointer refers to a member of this object, so writing through it changes the record, and it
// is valid only while the object lives.
std::int32_t* SaveDataModel::FindField(std::string_view fieldName) {
  FieldFinder finder{fieldName};
  Fields(*this, finder);
  return finder.Found;
}

bool SaveDataModel::ClampInvalidValues() {
  bool changed = false;
  // Captures changed by reference, so one repair among the five calls is enough to return true. A
  // balance of -50 becomes 0 and a level of 0 becomes 1, while values at the minimum pass
  // untouched.
  auto clamp = [&changed](const char* name, std::int32_t& value, std::int32_t least) {
    if (value >= least) return;
    engine::Log::Warning(std::string("[SaveDataModel] ") + name + " was " + std::to_string(value) + "; using " +
                         std::to_string(least));
    value = least;
    changed = true;
  };
  clamp("MoneyBalance", MoneyBalance, 0);
  clamp("AddCharacterCurrentLevel", AddCharacterCurrentLevel, 1);
  clamp("RareBoxRateCurrentLevel", RareBoxRateCurrentLevel, 1);
  clamp("IncreaseIncomeCurrentLevel", IncreaseIncomeCurrentLevel, 1);
  clamp("MergeCharacterCurrentLevel", MergeCharacterCurrentLevel, 1);
  return changed;
}

void SaveDataModel::Log() const {
  const std::string rule = "========================================";
  engine::Log::Info(rule);
  auto colon = [](const char* name, std::int32_t value) {
    engine::Log::Info(std::string("[SaveDataModel] ") + name + ": " + std::to_string(value));
  };
  // The last two levels are printed with a comma instead of a colon, so anything parsing these
  // lines must accept both forms.
  auto comma = [](const char* name, std::int32_t value) {
    engine::Log::Info(std::string("[SaveDataModel] ") + name + ", " + std::to_string(value));
  };
  colon("LevelIndex", LevelIndex);
  colon("MoneyBalance", MoneyBalance);
  colon("AddCharacterCurrentLevel", AddCharacterCurrentLevel);
  colon("RareBoxRateCurrentLevel", RareBoxRateCurrentLevel);
  comma("IncreaseIncomeCurrentLevel", IncreaseIncomeCurrentLevel);
  comma("MergeCharacterCurrentLevel", MergeCharacterCurrentLevel);
  engine::Log::Info(rule);
}

}  // namespace ViderezeVaziziziv
