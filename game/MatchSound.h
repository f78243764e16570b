#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "sound/SoundSettings.h"

namespace engine {
class UIButton;
class UIImage;
}  // namespace engine

namespace Sound {
class SoundManager;
class SoundWrapper;
}  // namespace Sound

namespace Game {

class Level;
class LevelManager;
class Participant;

// The match heard. It follows the level the level manager has loaded and plays that level's
// events through the scene's sound manager: crunches on breaks and hits on contact (both thinned
// by the sound wrapper, since many happen per frame), the shatter on a death, a score pop on the
// player's kill, level-up on the player's level-up, the tick in the last ten seconds, and the
// stingers on clear and fail. The music cross-fades from the match loop to the result loop at
// the end of a match and back when the next level loads.
//
// It also owns the player's sound settings: read from the save store when it wakes and applied to
// the manager, changed by the speaker button (which mutes or unmutes and saves).
//
// A self-contained module of the scene: it takes the engine's frame callback itself, to notice a
// newly loaded level; everything it plays is decided in the level's event handlers.
class MatchSound final : public engine::Component {
 public:
  // The sound wrapper's keys for the match's thinned sounds.
  enum Key : int { Crunch = 1, Hit = 2 };

  // Template fields: "_levelManager", "_soundManager", "_soundWrapper" (references);
  // "_speakerButton", "_speakerImage" (optional references) with "_speakerOnSprite" and
  // "_speakerOffSprite"; clip names "_matchBgm", "_resultBgm", "_shatterSe", "_levelUpSe",
  // "_scorePopSe", "_tickSe", "_clearSe", "_failSe".
  void BindFields(engine::FieldReader& fields) override;
  void Awake() override;
  void Update() override;

  // Mutes (fading out what plays) or unmutes (restarting the music), and saves the setting.
  void ToggleMute();
  const Sound::SoundSettings& Settings() const { return _settings; }

 private:
  void Attach(Level& level);
  void OnMatchEndedHandler(bool cleared);
  void OnParticipantDiedHandler(Participant& participant);
  void ShowSpeaker();
  void PlayWanted();

  LevelManager* _levelManager = nullptr;
  Sound::SoundManager* _soundManager = nullptr;
  Sound::SoundWrapper* _soundWrapper = nullptr;
  engine::UIButton* _speakerButton = nullptr;
  engine::UIImage* _speakerImage = nullptr;
  std::string _speakerOnSprite = "Textures/UI/SpeakerOn.png";
  std::string _speakerOffSprite = "Textures/UI/SpeakerOff.png";
  std::string _matchBgm = "Bgm/Match";
  std::string _resultBgm = "Bgm/Result";
  std::string _shatterSe = "Se/Shatter";
  std::string _levelUpSe = "Se/LevelUp";
  std::string _scorePopSe = "Se/ScorePop";
  std::string _tickSe = "Se/Tick";
  std::string _clearSe = "Se/Clear";
  std::string _failSe = "Se/Fail";

  Sound::SoundSettings _settings;
  // The level the handlers below are attached to, by id: a new level may reuse the old address.
  engine::ObjectId _levelObjectId = 0;
  Level* _level = nullptr;
  int _playerKills = 0;
  // The music that should be playing now (the match loop or the result loop).
  std::string _wantedBgm;
  engine::EventSubscription _speakerClick;
  engine::EventSubscription _onBlocksBroken;
  engine::EventSubscription _onHit;
  engine::EventSubscription _onDied;
  engine::EventSubscription _onLevelUp;
  engine::EventSubscription _onTick;
  engine::EventSubscription _onEnded;
};

}  // namespace Game
