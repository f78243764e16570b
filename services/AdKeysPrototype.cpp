#include "services/AdKeysPrototype.h"

#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/scene/Runtime.h"

namespace Vornel::HyperCasual {

std::filesystem::path DataDirOf(const engine::Runtime& runtime) {
  const std::filesystem::path& file = runtime.Store.File();
  if (file.empty() || file == ":memory:") return {};
  return file.parent_path();
}

AdKeysPrototype::AdKeysPrototype(const engine::Runtime& runtime) {
  std::string error;
  _settings = ReadAdKeysSettings(runtime.Assets, DataDirOf(runtime), error);
  if (!_settings) engine::Log::Error("[AdKeysPrototype] " + error + "; every key is null");
}

}  // namespace Vornel::HyperCasual
