// Configuration assets: any text given as one of the game's configuration records is read, checked
// and refused with an AssetError (or JsonRecordError), never a crash, a hang or a wild value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "engine/core/AssetStore.h"
#include "engine/render/gl/RenderSettings.h"
#include "game/LevelListScriptableObject.h"
#include "game/ParticipantScriptableObject.h"
#include "mine/MineBlockScriptableObject.h"

namespace {

// What AssetStore::LoadRecord does with the file's JSON: read strictly, then the record's checks.
template <class T>
void TryRead(const engine::Json& json) {
  T record{};
  try {
    engine::ReadRecord(json, record, "Fuzz.json", engine::UnknownMembers::Reject);
    if constexpr (requires { record.OnLoaded(std::string()); }) record.OnLoaded("Fuzz.json");
  } catch (const engine::JsonRecordError&) {
    return;
  } catch (const engine::AssetError&) {
    return;
  }
  if constexpr (std::is_same_v<T, engine::RenderPresetList>) {
    // Whatever passed the checks stays finite and in range.
    for (const auto& p : record.Presets) {
      if (!std::isfinite(p.RenderScale) || p.ShadowMapResolution > engine::kMaxShadowMapResolution) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  engine::Json json;
  try {
    json = engine::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), "Fuzz.json");
  } catch (const engine::JsonRecordError&) {
    return 0;
  }
  TryRead<MineSytem::MineBlockScriptableObject>(json);
  TryRead<Game::ParticipantScriptableObject>(json);
  TryRead<Game::LevelListScriptableObject>(json);
  TryRead<engine::RenderPresetList>(json);
  return 0;
}
