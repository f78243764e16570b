/*
 * Moves the player's volumes and mute flag between the key-value store, where they form one JSON
 * record, and a live sound manager.
 */
#include "sound/SoundSettings.h"

#include "engine/core/Json.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "sound/SoundManager.h"

namespace Sound {

SoundSettings SoundSettings::Load(engine::KeyValueStore& store) {
  SoundSettings settings;
  const auto text = store.Find(kStoreKey);
  if (!text) return settings;
  try {
    // Members the record type does not name are skipped rather than treated as errors.
    engine::ReadRecord(engine::Json::parse(*text), settings, kStoreKey, engine::UnknownMembers::Ignore);
    return settings;
  } catch (const std::exception& e) {
    // Never lose what the player had: the unreadable value is kept beside the fresh one.
    const std::string aside = std::string(kStoreKey) + ".unreadable-" + engine::TimestampForFileName();
    // The copy is stored before the original key is deleted, so the text is under at least one key
    // throughout.
    store.SetString(aside, *text);
    store.DeleteKey(kStoreKey);
    store.Flush();
    engine::Log::Warning("[SoundSettings.Load] " + std::string(kStoreKey) + " could not be read (" + e.what() +
                         "); kept as " + aside + ", defaults used");
    // A new object, since the read may have filled part of `settings` before it threw.
    return SoundSettings{};
  }
}

void SoundSettings::Save(engine::KeyValueStore& store) const {
  store.SetString(kStoreKey, engine::WriteRecord(*this).dump());
  store.Flush();
}

void SoundSettings::ApplyTo(SoundManager& manager) const {
  manager.SetBgmVolume(MusicVolume);
  manager.SetSeVolume(EffectVolume);
  manager.SetMuted(Muted);
}

}  // namespace Sound
