#include "game/MatchSound.h"

#include "engine/core/KeyValueStore.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "game/Level.h"
#include "game/LevelManager.h"
#include "game/Participant.h"
#include "sound/SoundManager.h"
#include "sound/SoundWrapper.h"

namespace Game {

void MatchSound::BindFields(engine::FieldReader& fields) {
  fields.Ref("_levelManager", _levelManager);
  fields.Ref("_soundManager", _soundManager);
  fields.Ref("_soundWrapper", _soundWrapper);
  fields.Ref("_speakerButton", _speakerButton);
  fields.Ref("_speakerImage", _speakerImage);
  fields.Field("_speakerOnSprite", _speakerOnSprite);
  fields.Field("_speakerOffSprite", _speakerOffSprite);
  fields.Field("_matchBgm", _matchBgm);
  fields.Field("_resultBgm", _resultBgm);
  fields.Field("_shatterSe", _shatterSe);
  fields.Field("_levelUpSe", _levelUpSe);
  fields.Field("_scorePopSe", _scorePopSe);
  fields.Field("_tickSe", _tickSe);
  fields.Field("_clearSe", _clearSe);
  fields.Field("_failSe", _failSe);
}

void MatchSound::Awake() {
  _settings = Sound::SoundSettings::Load(GetRuntime().Store);
  // Written out at once, so a player (or `borehole prefs`) finds the settings to edit.
  if (!GetRuntime().Store.HasKey(Sound::SoundSettings::kStoreKey)) _settings.Save(GetRuntime().Store);
  if (_soundManager) {
    _settings.ApplyTo(*_soundManager);
    // Loaded ahead, so the first crunch of a match does not wait for its file.
    _soundManager->Preload(std::vector<std::string>{_matchBgm, _resultBgm, _shatterSe, _levelUpSe, _scorePopSe,
                                                    _tickSe, _clearSe, _failSe, "Se/Hit", "Se/Crunch0",
                                                    "Se/Crunch1", "Se/Crunch2"});
  }
  if (_speakerButton) _speakerClick = _speakerButton->OnClick.Subscribe([this] { ToggleMute(); });
  ShowSpeaker();
}

void MatchSound::Update() {
  if (!_levelManager || !_soundManager) return;
  auto* level = dynamic_cast<Level*>(_levelManager->CurrentLevel());
  const engine::ObjectId id = level ? level->Object().Id() : 0;
  if (id == _levelObjectId) return;
  _levelObjectId = id;
  _level = level;
  if (level) Attach(*level);
}

void MatchSound::Attach(Level& level) {
  _playerKills = 0;
  _onBlocksBroken = level.OnBlocksBroken.Subscribe([this](int) {
    if (_soundWrapper) _soundWrapper->PlaySound(Crunch);
  });
  _onHit = level.OnParticipantHit.Subscribe([this](Participant&, Participant&, const glm::vec3&) {
    if (_soundWrapper) _soundWrapper->PlaySound(Hit);
  });
  _onDied = level.OnParticipantDied.Subscribe([this](Participant& p) { OnParticipantDiedHandler(p); });
  _onLevelUp = level.OnParticipantLevelUp.Subscribe([this](Participant& p) {
    if (p.IsPlayer()) _soundManager->PlaySe(_levelUpSe);
  });
  _onTick = level.OnCountdownTick.Subscribe([this](int) { _soundManager->PlaySe(_tickSe, -4.0f); });
  _onEnded = level.OnMatchEnded.Subscribe([this](bool cleared) { OnMatchEndedHandler(cleared); });
  // A new level is a new match: back to the match loop, over the end of the result loop.
  _wantedBgm = _matchBgm;
  _soundManager->PlayBgm(_matchBgm, 0.0f, true, 1.0f, 0.5f, 0.5f);
}

void MatchSound::OnParticipantDiedHandler(Participant& participant) {
  _soundManager->PlaySe(_shatterSe);
  // A kill of the player's shows as its kill count going up, which the level counts before the
  // victim leaves.
  Participant* player = _level ? _level->PlayerParticipant() : nullptr;
  if (player && &participant != player && player->KillParticipantCount() > _playerKills) {
    _playerKills = player->KillParticipantCount();
    _soundManager->PlaySe(_scorePopSe, -2.0f, false, true, 1.0f, 0.15f);
  }
}

void MatchSound::OnMatchEndedHandler(bool cleared) {
  _soundManager->PlaySe(cleared ? _clearSe : _failSe);
  _wantedBgm = _resultBgm;
  _soundManager->PlayBgm(_resultBgm, 0.0f, true, 1.0f, 2.0f, 0.0f);
}

void MatchSound::PlayWanted() {
  if (!_wantedBgm.empty()) {
    _soundManager->PlayBgm(_wantedBgm, 0.0f, true, 0.0f, 0.5f);
  }
}

void MatchSound::ToggleMute() {
  if (!_soundManager) return;
  _settings.Muted = !_soundManager->Muted();
  _soundManager->SetMuted(_settings.Muted);
  if (_settings.Muted) {
    // The manager only refuses new sounds when muted; the player asked for quiet now.
    _soundManager->StopAll();
  } else {
    PlayWanted();
  }
  _settings.Save(GetRuntime().Store);
  ShowSpeaker();
}

void MatchSound::ShowSpeaker() {
  if (!_speakerImage) return;
  const bool muted = _soundManager ? _soundManager->Muted() : _settings.Muted;
  _speakerImage->SetSprite(muted ? _speakerOffSprite : _speakerOnSprite);
}

}  // namespace Game
