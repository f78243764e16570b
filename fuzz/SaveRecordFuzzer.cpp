// The save record reader: whatever text is stored under "SAVE_DATA_KEY", loading gives a record
// and never loses the text: what cannot be read is kept, byte for byte, under another key.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "foundation/SaveData.h"
#include "foundation/SaveDataModelBase.h"

namespace {
class QuietSink final : public engine::LogSink {
 public:
  void Write(engine::LogLevel, std::string_view) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static QuietSink quiet;
  static const bool added = (engine::Log::AddSink(&quiet), true);
  (void)added;
  using Record = Utilities::SaveData<Game::SaveDataModel>;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // One store for the process, emptied each time: opening SQLite costs more than a load.
  static const std::unique_ptr<engine::KeyValueStore> shared = engine::KeyValueStore::OpenInMemory();
  engine::KeyValueStore* store = shared.get();
  for (const std::string& key : store->Keys()) store->DeleteKey(key);
  store->SetString(Record::SAVE_DATA_KEY, text);
  store->Flush();
  auto record = Record::Load(*store);
  // Once loaded, the stored record reads back as what the game holds.
  Game::SaveDataModel again;
  if (!Utilities::SaveDataUtilities<Game::SaveDataModel>::TryLoad(*store, Record::SAVE_DATA_KEY, again) ||
      again.LevelIndex != record->SaveDataModel().LevelIndex) {
    std::abort();
  }
  if (store->GetString(Record::SAVE_DATA_KEY) != text) {
    bool kept = false;
    for (const std::string& key : store->Keys()) kept = kept || (key != Record::SAVE_DATA_KEY && store->GetString(key) == text);
    if (!kept && !text.empty()) std::abort();
  }
  return 0;
}
