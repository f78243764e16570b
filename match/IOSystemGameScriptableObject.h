/*
 * Holds match tuning values with defaults, read through getters and listed by name for a visitor.
 */
#pragma once

namespace IOSystem {

// The match's tuning: kill reward, match length, ranking refresh interval.
struct IOSystemGameScriptableObject {
  int _kllEnemyScore = 1;
  float _totalGameDuration = 120.0f;
  float _updateLeaderboardInterval = 0.5f;

  int KillEnemyScore() const { return _kllEnemyScore; }
  float TotalGameDuration() const { return _totalGameDuration; }
  float UpdateLeaderboardInterval() const { return _updateLeaderboardInterval; }

  // Self is deduced, so a const object gives the visitor const references and a mutable one lets
  // it write.
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("_kllEnemyScore", self._kllEnemyScore);
    visit("_totalGameDuration", self._totalGameDuration);
    visit("_updateLeaderboardInterval", self._updateLeaderboardInterval);
  }
};

}  // namespace IOSystem
