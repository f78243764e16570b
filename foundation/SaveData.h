#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Json.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"

namespace Utilities {

// Reads, writes and deletes one model as JSON text under a key of the key-value store.
template <class T>
class SaveDataUtilities {
 public:
  // True if a model came out of the stored text. Absent and empty text give no model and no
  // error; text that is not a record of T gives no model and, if `error` is given, says why.
  static bool TryLoad(const engine::KeyValueStore& store, std::string_view saveDataKey, T& data,
                      std::string* error = nullptr) {
    const std::string text = store.GetString(saveDataKey, "");
    if (text.empty()) return false;
    try {
      const engine::Json json = engine::ParseJson(text, std::string(saveDataKey));
      T loaded{};
      // A record written by a newer build may hold members this one lacks; they are ignored.
      engine::ReadRecord(json, loaded, std::string(saveDataKey), engine::UnknownMembers::Ignore);
      data = std::move(loaded);
      return true;
    } catch (const engine::JsonRecordError& e) {
      if (error) *error = e.what();
      return false;
    }
  }

  // Stores the model and flushes the store to disk at once.
  static void Save(engine::KeyValueStore& store, std::string_view saveDataKey, const T& content) {
    store.SetString(saveDataKey, engine::DumpJson(engine::WriteRecord(content)));
    store.Flush();
  }

  // Removes the key; like the engine's store, this is not flushed until the next flush.
  static void Delete(engine::KeyValueStore& store, std::string_view saveDataKey) { store.DeleteKey(saveDataKey); }
};

// The persistent save record: one model under "SAVE_DATA_KEY". The record observes the store it
// was loaded from, which must outlive it.
template <class T>
class SaveData {
 public:
  static constexpr const char* SAVE_DATA_KEY = "SAVE_DATA_KEY";

  SaveData(engine::KeyValueStore& store, T saveDataModel) : _store(store), _saveDataModel(std::move(saveDataModel)) {}

  // The stored record, or a fresh one that is saved at once, so the key exists after the first
  // load. Stored text that cannot be read is never thrown away: it is kept under another key
  // ("SAVE_DATA_KEY.unreadable-<time>") with a warning, and the game starts from a fresh record.
  static std::unique_ptr<SaveData> Load(engine::KeyValueStore& store) {
    T model{};
    std::string error;
    if (SaveDataUtilities<T>::TryLoad(store, SAVE_DATA_KEY, model, &error)) {
      return std::make_unique<SaveData>(store, std::move(model));
    }
    if (!error.empty()) KeepUnreadableAside(store, error);
    auto record = std::make_unique<SaveData>(store, T{});
    record->Save();
    return record;
  }

  void Save() { SaveDataUtilities<T>::Save(_store, SAVE_DATA_KEY, _saveDataModel); }
  static void Delete(engine::KeyValueStore& store) { SaveDataUtilities<T>::Delete(store, SAVE_DATA_KEY); }

  T& SaveDataModel() { return _saveDataModel; }
  const T& SaveDataModel() const { return _saveDataModel; }

 private:
  static void KeepUnreadableAside(engine::KeyValueStore& store, const std::string& error) {
    const std::string base = std::string(SAVE_DATA_KEY) + ".unreadable-" + engine::TimestampForFileName();
    std::string aside = base;
    for (int n = 2; store.HasKey(aside); ++n) aside = base + "-" + std::to_string(n);
    store.SetString(aside, store.GetString(SAVE_DATA_KEY));
    store.Flush();
    engine::Log::Warning("[SaveData.Load] the record under \"" + std::string(SAVE_DATA_KEY) +
                         "\" cannot be read (" + error + "); kept it as \"" + aside + "\" and started a fresh record");
  }

  engine::KeyValueStore& _store;
  T _saveDataModel;
};

}  // namespace Utilities
