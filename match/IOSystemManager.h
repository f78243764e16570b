#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "foundation/FlagWatcher.h"
#include "match/IOSystemGameScriptableObject.h"
#include "match/IOSystemIParticipant.h"
#include "match/IOSystemTimer.h"

namespace IOSystem {

class IOSystemUIManager;

// The roster of a match: the diggers still in it, the player among them, the countdown, the
// ranking refreshed at an interval, and the shuffled names handed to AI diggers. It lives with the
// level instance and is driven by the level (Manual… calls); diggers are observed, never owned:
// the level makes a digger Leave before destroying it.
class IOSystemManager final : public engine::Component {
 public:
  void BindFields(engine::FieldReader& fields) override;
  void Awake() override;

  // The HUD may be null (a headless level without one): then nothing is shown.
  void Initialize(IOSystemUIManager* ioSystemUIManager);
  void Join(IOSystemIParticipant* participant);
  void Leave(IOSystemIParticipant* participant);
  std::string GetParticipantName();
  std::vector<std::string> GetParticipantNames(int num) const;
  void Begin();
  void End() {}
  void ManualUpdate();
  void ManualFixedUpdate() {}
  void UpdateUIPlaying();
  void UpdateUICommon();

  bool IsEnded() const { return _ioSystemTimer && _ioSystemTimer->IsEnded(); }
  bool IsEndedFlagged() const { return _endedFlagWatcher.IsFlagged(); }
  bool IsPlayerFirstRank() const;
  bool IsOnlyAlivePlayer() const;
  float RemainSeconds() const { return _ioSystemTimer ? _ioSystemTimer->RemainSeconds() : 0.0f; }

  const IOSystemGameScriptableObject& GameSettings() const { return _ioSystemGameScriptableObject; }
  const std::vector<IOSystemIParticipant*>& Participants() const { return _participants; }
  IOSystemIParticipant* PlayerParticipant() const { return _playerParticipant; }

  // Sets the names directly (tests, tools); they are shuffled as a names file would be.
  void SetNamesText(const std::string& text);

 private:
  void ShuffleNames();

  IOSystemUIManager* _ioSystemUIManager = nullptr;
  IOSystemGameScriptableObject _ioSystemGameScriptableObject;
  engine::TextAssetRef _dummyParticipantNamesAsset;
  std::unique_ptr<IOSystemTimer> _ioSystemTimer;
  std::vector<IOSystemIParticipant*> _participants;
  Utilities::TrueFlagWatcher _endedFlagWatcher;
  int _pickedDummyParticipantNameIndex = 0;
  std::vector<std::string> _dummyParticipantNames;
  IOSystemIParticipant* _playerParticipant = nullptr;
  float _lastUpdatedLeaderboardTime = -std::numeric_limits<float>::infinity();
};

}  // namespace IOSystem
