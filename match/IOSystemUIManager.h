#pragma once

#include <optional>
#include <vector>

#include "engine/scene/Component.h"
#include "match/IOSystemHudText.h"
#include "match/IOSystemIParticipant.h"

namespace engine {
class UIText;
}  // namespace engine

namespace IOSystem {

class IOSystemUILeaderboardParticipant;

// The match HUD: remaining time, the player's kills and a leaderboard of the three best diggers,
// with an extra row for the player when the player is not among them. Fed by the match manager.
class IOSystemUIManager final : public engine::Component {
 public:
  void BindFields(engine::FieldReader& fields) override;
  void Awake() override;

  void Initialize() {}
  void UpdateRemainTime(float totalSec);
  void UpdateKillCount(int count);
  // `participants` is ranked, highest score first; `playerParticipant` may be null (no player).
  void UpdateLeaderboard(const std::vector<IOSystemIParticipant*>& participants,
                         const IOSystemIParticipant* playerParticipant);

  const engine::UIText* RemainTimeText() const { return _remainTimeText; }
  const engine::UIText* KillCountText() const { return _killCountText; }
  IOSystemUILeaderboardParticipant* Row(int index) const { return _uiLeaderboardParticipants[static_cast<size_t>(index)]; }
  IOSystemUILeaderboardParticipant* PlayerRow() const { return _leaderboardParticipantPlayer; }

 private:
  engine::UIText* _remainTimeText = nullptr;
  engine::UIText* _killCountText = nullptr;
  IOSystemUILeaderboardParticipant* _leaderboardParticipantNo1 = nullptr;
  IOSystemUILeaderboardParticipant* _leaderboardParticipantNo2 = nullptr;
  IOSystemUILeaderboardParticipant* _leaderboardParticipantNo3 = nullptr;
  IOSystemUILeaderboardParticipant* _leaderboardParticipantPlayer = nullptr;
  std::vector<IOSystemUILeaderboardParticipant*> _uiLeaderboardParticipants;
  // What the two texts were last set to show (nothing yet).
  std::optional<IOSystemHudText::MinutesSeconds> _remainTimeShown;
  std::optional<int> _killCountShown;
};

}  // namespace IOSystem
