#pragma once

#include <optional>
#include <string>
#include <vector>

namespace borehole {

// What one round of the arena fight came to, as the run report lists it.
struct ArenaRoundRecord {
  int Round = 0;            // 1, 2, ... in the order played
  std::string Winner;       // the side left standing; empty for a draw (the last fighters fell together)
  std::string EndedBy;      // "one_side_left" or "time_up"
  float Duration = 0.0f;    // simulated seconds from the round's start to its end
  int PartsBroken = 0;      // voxel parts broken off any fighter during the round
  int PartsSent = 0;        // broken parts that took off from the debris pool for a fighter of their side
  int Survivors = 0;        // fighters still standing at the end
  int PlayerAlive = 0;      // 1 when the player's fighter was among them

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("round", self.Round);
    visit("winner", self.Winner);
    visit("ended_by", self.EndedBy);
    visit("duration", self.Duration);
    visit("parts_broken", self.PartsBroken);
    visit("parts_sent", self.PartsSent);
    visit("survivors", self.Survivors);
    visit("player_alive", self.PlayerAlive);
  }
};

// The bookkeeping of one round: which side each fighter fights for, who still stands, the round's
// clock and its tallies. It decides when the round is over: as soon as at most one side has a
// fighter standing, or when the time limit runs out (then the side with the most of its bodies
// left wins, as the arena measures it). It knows nothing of the fighters themselves; the arena
// tells it of deaths and breaks, so it can be reasoned about (and tested) on its own.
class ArenaRound {
 public:
  ArenaRound(int number, std::vector<std::string> sideNames, float timeLimit);

  // Adds a fighter of `side` (an index into the side names); returns the fighter's index.
  int AddFighter(int side, bool isPlayer);
  void MarkDead(int fighter);
  void CountBrokenPart() { ++_record.PartsBroken; }
  void CountSentPart() { ++_record.PartsSent; }

  // Advances the round's clock by `dt`. Returns true in the one step the round ends; `strength`
  // gives each side's share of body left (0..1), used only when time runs out.
  template <class Strength>
  bool Step(float dt, Strength&& strength) {
    if (_ended) return false;
    _record.Duration += dt;
    if (StandingSides() <= 1) {
      End("one_side_left", LastSideStanding());
      return true;
    }
    if (_timeLimit > 0.0f && _record.Duration >= _timeLimit) {
      End("time_up", StrongestSide(strength));
      return true;
    }
    return false;
  }

  bool IsEnded() const { return _ended; }
  bool IsAlive(int fighter) const { return _alive[static_cast<size_t>(fighter)]; }
  int SideOf(int fighter) const { return _sides[static_cast<size_t>(fighter)]; }
  int FighterCount() const { return static_cast<int>(_sides.size()); }
  int SideCount() const { return static_cast<int>(_sideNames.size()); }
  const std::string& SideName(int side) const { return _sideNames[static_cast<size_t>(side)]; }
  // Sides with at least one fighter standing.
  int StandingSides() const;
  // The one side with fighters standing; none when no side or several have.
  std::optional<int> LastSideStanding() const;
  const ArenaRoundRecord& Record() const { return _record; }

 private:
  template <class Strength>
  std::optional<int> StrongestSide(Strength&& strength) const {
    std::optional<int> best;
    float bestValue = -1.0f;
    bool tie = false;
    for (int side = 0; side < SideCount(); ++side) {
      if (!HasStanding(side)) continue;
      const float value = strength(side);
      if (value > bestValue) {
        best = side;
        bestValue = value;
        tie = false;
      } else if (value == bestValue) {
        tie = true;
      }
    }
    return tie ? std::nullopt : best;
  }
  bool HasStanding(int side) const;
  void End(const char* endedBy, std::optional<int> winner);

  std::vector<std::string> _sideNames;
  float _timeLimit = 0.0f;
  std::vector<int> _sides;
  std::vector<bool> _alive;
  std::vector<bool> _isPlayer;
  bool _ended = false;
  ArenaRoundRecord _record;
};

}  // namespace borehole
