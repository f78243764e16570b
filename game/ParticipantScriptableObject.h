#pragma once

#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/core/AssetStore.h"
#include "engine/core/Random.h"

namespace Game {

// A digger's colour pair: "_BaseColor" of the body's first material (and of every fracture piece)
// and of its second material.
struct ParticipantData {
  glm::vec4 OuterColor{1.0f};
  glm::vec4 InnerColor{1.0f};

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("OuterColor", self.OuterColor);
    visit("InnerColor", self.InnerColor);
  }
};

// A body mesh (an asset path under Meshes/) and its spin, in degrees per fixed step about z.
struct ParticipantMeshSetting {
  std::string Mesh;
  float DeltaRotationSpeed = 0.5f;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Mesh", self.Mesh);
    visit("DeltaRotationSpeed", self.DeltaRotationSpeed);
  }
};

// What all diggers of a match share and what tells them apart. Loaded once per run (it is a shared
// asset record) because the AI colour rotation goes on from match to match.
class ParticipantScriptableObject {
 public:
  const ParticipantData& PlayerParticipantData() const { return _playerParticipantData; }
  const std::vector<ParticipantData>& EnemyParticipantsDataList() const { return _enemyParticipantsDataList; }
  const std::vector<ParticipantMeshSetting>& DefaultParticipantMeshSettings() const { return _participantMeshSettings; }
  const ParticipantMeshSetting& DefaultParticipantMeshSetting() const { return _participantMeshSettings.front(); }
  float DamageIntervalToParticipant() const { return _damageIntervalToParticipant; }
  float EnemyScoreMultiplierEnabledThreshold() const { return _enemyScoreMultiplierEnabledThreshold; }
  float EnemyScoreMultiplier() const { return _enemyScoreMultiplier; }

  // The next AI colour pair: entry 1 first, then 2, ... and entry 0 last in each cycle.
  const ParticipantData& PickEnemyParticipantData() {
    _currentPickedEnemyParticipantDataIndex =
        (_currentPickedEnemyParticipantDataIndex + 1) % static_cast<int>(_enemyParticipantsDataList.size());
    return _enemyParticipantsDataList[static_cast<size_t>(_currentPickedEnemyParticipantDataIndex)];
  }
  const ParticipantMeshSetting& PickParticipantMeshSetting(engine::Random& random) const {
    return _participantMeshSettings[static_cast<size_t>(random.Range(0, static_cast<int>(_participantMeshSettings.size())))];
  }
  int GetCurrentApplyDamageValueToParticipant(int level) const {
    return _damageBaseValueToParticipant + _damageStepValueWithLevelToParticipant * (level - 1);
  }

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("_playerParticipantData", self._playerParticipantData);
    visit("_enemyParticipantsDataList", self._enemyParticipantsDataList);
    visit("_participantMeshSettings", self._participantMeshSettings);
    visit("_damageStepValueWithLevelToParticipant", self._damageStepValueWithLevelToParticipant);
    visit("_damageBaseValueToParticipant", self._damageBaseValueToParticipant);
    visit("_damageIntervalToParticipant", self._damageIntervalToParticipant);
    visit("_enemyScoreMultiplierEnabledThreshold", self._enemyScoreMultiplierEnabledThreshold);
    visit("_enemyScoreMultiplier", self._enemyScoreMultiplier);
  }

  // The picks divide by the lists' sizes: an empty list is refused at load.
  void OnLoaded(const std::string& file) {
    if (_enemyParticipantsDataList.empty()) {
      throw engine::AssetError(file + ": field '_enemyParticipantsDataList': at least one colour pair is required");
    }
    if (_participantMeshSettings.empty()) {
      throw engine::AssetError(file + ": field '_participantMeshSettings': at least one body mesh is required");
    }
  }

 private:
  ParticipantData _playerParticipantData;
  std::vector<ParticipantData> _enemyParticipantsDataList;
  std::vector<ParticipantMeshSetting> _participantMeshSettings;
  int _damageStepValueWithLevelToParticipant = 2;
  int _damageBaseValueToParticipant = 10;
  float _damageIntervalToParticipant = 0.5f;
  float _enemyScoreMultiplierEnabledThreshold = 0.5f;
  float _enemyScoreMultiplier = 1.0f;
  // Run-time state, not authored.
  int _currentPickedEnemyParticipantDataIndex = 0;
};

}  // namespace Game
