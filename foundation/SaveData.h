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

  // Stores the model and flushes the store to disk at once. Several models share one record
  // (the match's and the economy's), so the stored record's members that this model does not
  // know stay as they are, where they are; the model's own members are replaced in place or, if
  // new, added after them in declaration order. The record stays one JSON object. Stored text
  // that is not a JSON object cannot be merged into: it is kept under another key
  // ("<key>.unreadable-<time>") with a warning before the model replaces it.
  static void Save(engine::KeyValueStore& store, std::string_view saveDataKey, const T& content) {
    engine::Json record = engine::WriteRecord(content);
    const std::string stored = store.GetString(saveDataKey, "");
    if (!stored.empty()) {
      std::string error;
      try {
        engine::Json merged = engine::ParseJson(stored, std::string(saveDataKey));
        if (merged.is_object()) {
          for (auto it = record.begin(); it != record.end(); ++it) merged[it.key()] = it.value();
          record = std::move(merged);
        } else {
          error = std::string(saveDataKey) + ": expected a JSON object, found " + std::string(engine::JsonKindName(merged));
        }
      } catch (const engine::JsonRecordError& e) {
        error = e.what();
      }
      if (!error.empty()) KeepAside(store, saveDataKey, error, "[SaveData.Save]");
    }
    store.SetString(saveDataKey, engine::DumpJson(record));
    store.Flush();
  }

  // Copies the text under the key to "<key>.unreadable-<time>" (numbered if that is taken),
  // flushes, and logs a warning (starting with `where`) naming both keys and `error`; returns the
  // key it was kept under.
  static std::string KeepAside(engine::KeyValueStore& store, std::string_view saveDataKey, const std::string& error,
                               std::string_view where) {
    const std::string base = std::string(saveDataKey) + ".unreadable-" + engine::TimestampForFileName();
    std::string aside = base;
    for (int n = 2; store.HasKey(aside); ++n) aside = base + "-" + std::to_string(n);
    store.SetString(aside, store.GetString(saveDataKey));
    store.Flush();
    engine::Log::Warning(std::string(where) + " the record under \"" + std::string(saveDataKey) + "\" cannot be read (" +
                         error + "); kept it as \"" + aside + "\" and started a fresh record");
    return aside;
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
    if (!error.empty()) SaveDataUtilities<T>::KeepAside(store, SAVE_DATA_KEY, error, "[SaveData.Load]");
    auto record = std::make_unique<SaveData>(store, T{});
    // The unreadable text is kept aside; the fresh record replaces it rather than merging.
    store.DeleteKey(SAVE_DATA_KEY);
    record->Save();
    return record;
  }

  void Save() { SaveDataUtilities<T>::Save(_store, SAVE_DATA_KEY, _saveDataModel); }
  static void Delete(engine::KeyValueStore& store) { SaveDataUtilities<T>::Delete(store, SAVE_DATA_KEY); }

  T& SaveDataModel() { return _saveDataModel; }
  const T& SaveDataModel() const { return _saveDataModel; }

 private:
  engine::KeyValueStore& _store;
  T _saveDataModel;
};

}  // namespace Utilities
