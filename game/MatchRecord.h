#pragma once

#include <string>

namespace Game {

// One match as the run report lists it.
struct MatchRecord {
  std::string LevelName;
  int LevelIndex = 0;
  std::string Outcome;  // "cleared" or "failed"
  std::string EndedBy;  // "player_dead", "last_alive" or "time_up"
  int Score = 0;
  int Level = 0;
  int Kills = 0;
  int Rank = 0;
  float Duration = 0.0f;  // simulated seconds from the start of play to the end
  // The whole roster, for balancing: diggers that died (the player included), how many of those
  // kills the higher-level digger of the pair dealt and how many the lower, and the highest level
  // any digger reached.
  int Deaths = 0;
  int KillsByHigherLevel = 0;
  int KillsByLowerLevel = 0;
  int TopLevel = 0;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("level_name", self.LevelName);
    visit("level_index", self.LevelIndex);
    visit("outcome", self.Outcome);
    visit("ended_by", self.EndedBy);
    visit("score", self.Score);
    visit("level", self.Level);
    visit("kills", self.Kills);
    visit("rank", self.Rank);
    visit("duration", self.Duration);
    visit("deaths", self.Deaths);
    visit("kills_by_higher_level", self.KillsByHigherLevel);
    visit("kills_by_lower_level", self.KillsByLowerLevel);
    visit("top_level", self.TopLevel);
  }
};

}  // namespace Game
