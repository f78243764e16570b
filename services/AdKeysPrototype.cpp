/*
 * Loads the key settings once, at construction, and logs a failed read instead of throwing it on,
 * leaving the getters to answer null.
 */
#include "services/AdKeysPrototype.h"

#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/scene/Runtime.h"

namespace Vornel::HyperCasual {

std::filesystem::path DataDirOf(const engine::Runtime& runtime) {
  const std::filesystem::path& file = runtime.Store.File();
  // An empty result makes ReadAdKeysSettings skip the override and use the shipped settings alone.
  if (file.empty() || file == ":memory:") return {};
  return file.parent_path();
}

namespace {

std::optional<AdKeysSettings> ReadOrLog(const engine::Runtime& runtime) {
  std::string error;
  auto settings = ReadAdKeysSettings(runtime.Assets, DataDirOf(runtime), error);
  if (!settings) engine::Log::Error("[AdKeysPrototype] " + error + "; every key is null");
  return settings;
}

}  // namespace

AdKeysPrototype::AdKeysPrototype(const engine::Runtime& runtime) : _settings(ReadOrLog(runtime)) {}

}  // namespace Vornel::HyperCasual
