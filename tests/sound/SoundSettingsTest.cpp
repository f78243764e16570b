/*
 * Checks the sound settings against an in-memory key-value store: defaults from an empty slot, a
 * save and reload, then a load of a value that does not parse. The steps share one store, so each
 * starts from what the previous one left.
 */
#include "sound/SoundSettings.h"

#include <gtest/gtest.h>

#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"

namespace {

TEST(SoundSettingsTest, RoundTripsUnderItsOwnKeyAndKeepsAnUnreadableValueAside) {
  auto store = engine::KeyValueStore::OpenInMemory();
  // A neighbouring key is filled first, to show below that saving sound settings leaves it
  // untouched.
  store->SetString("SAVE_DATA_KEY", R"({"LevelIndex":3})");
  Sound::SoundSettings defaults = Sound::SoundSettings::Load(*store);
  EXPECT_FALSE(defaults.Muted);
  EXPECT_FLOAT_EQ(defaults.MusicVolume, -6.0f);

  Sound::SoundSettings changed{.MusicVolume = -20.0f, .EffectVolume = -1.5f, .Muted = true};
  changed.Save(*store);
  EXPECT_EQ(store->GetString("SOUND_SETTINGS_KEY"), R"({"MusicVolume":-20.0,"EffectVolume":-1.5,"Muted":true})");
  EXPECT_EQ(store->GetString("SAVE_DATA_KEY"), R"({"LevelIndex":3})");
  const Sound::SoundSettings loaded = Sound::SoundSettings::Load(*store);
  EXPECT_TRUE(loaded.Muted);
  EXPECT_FLOAT_EQ(loaded.EffectVolume, -1.5f);

  engine::LogCapture log;
  // Valid JSON of the wrong type: a string where Muted needs a bool.
  store->SetString("SOUND_SETTINGS_KEY", R"({"Muted":"loud"})");
  EXPECT_FALSE(Sound::SoundSettings::Load(*store).Muted);
  EXPECT_FALSE(store->HasKey("SOUND_SETTINGS_KEY"));
  int kept = 0;
  for (const std::string& key : store->Keys()) {
    // Only the prefix is matched, because the rest of the key is not fixed.
    if (key.rfind("SOUND_SETTINGS_KEY.unreadable-", 0) == 0) {
      ++kept;
      EXPECT_EQ(store->GetString(key), R"({"Muted":"loud"})");
    }
  }
  EXPECT_EQ(kept, 1);
  EXPECT_TRUE(log.ContainsSubstring("[SoundSettings.Load] SOUND_SETTINGS_KEY could not be read"));
}

}  // namespace
