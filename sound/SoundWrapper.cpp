/*
 * Decides for each play request whether enough time has passed since the entry last played. Awake
 * seeds the generator and draws the first gaps; PlaySound compares the elapsed time with the gap,
 * draws the next gap and hands a clip to the sound manager.
 */
#include "sound/SoundWrapper.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "sound/SoundManager.h"

namespace Sound {

void SoundWrapper::SoundData::Initialize(engine::Random& random) {
  // Minus infinity makes the elapsed time infinite, so an entry's first request passes.
  _lastPlayedTime = -std::numeric_limits<float>::infinity();
  _interval = random.Range(RandomMinInterval, RandomMaxInterval);
}

void SoundWrapper::SoundData::UpdateLastPlayedTime(float now, engine::Random& random) {
  _lastPlayedTime = now;
  _interval = random.Range(RandomMinInterval, RandomMaxInterval);
}

void SoundWrapper::BindFields(engine::FieldReader& fields) {
  fields.Field("_soundDataList", _soundDataList);
  fields.Field("_seed", _seed);
}

void SoundWrapper::Awake() {
  _random.Seed(_seed);
  for (SoundData& entry : _soundDataList) entry.Initialize(_random);
}

bool SoundWrapper::PlaySound(SoundNames key) {
  SoundData* entry = nullptr;
  for (SoundData& candidate : _soundDataList) {
    if (candidate.SoundNameKey == key) {
      entry = &candidate;
      break;
    }
  }
  if (!entry) {
    engine::Log::Warning("[SoundWrapper.PlaySound] unknown sound name " +
                         std::to_string(static_cast<std::int32_t>(key)));
    return false;
  }
  const float now = GetRuntime().Time.Time();
  // A refusal changes nothing: with a gap of 0.7 drawn at 10.0, 10.5 is refused and 10.8 passes.
  if (now - entry->LastPlayedTime() < entry->CurrentInterval()) return false;
  engine::Random& random = _random;
  entry->UpdateLastPlayedTime(now, random);
  SoundManager* manager = SoundManager::Instance();
  if (_muted || !manager || entry->AudioClip.empty()) return true;
  const std::string* clip = &entry->AudioClip;
  if (!entry->Variants.empty()) {
    // Two variants give 0, 1 or 2: 0 keeps AudioClip, 1 and 2 become Variants[0] and Variants[1].
    const int pick = random.Range(0, static_cast<int>(entry->Variants.size()) + 1);
    if (pick > 0) clip = &entry->Variants[static_cast<size_t>(pick - 1)];
  }
  manager->PlaySe(*clip, entry->Volume);
  return true;
}

}  // namespace Sound
