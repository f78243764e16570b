#pragma once

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "foundation/StateMachine.h"

namespace Game {

class Participant;

// A digger's life. None is also the state machine's "no change pending"; Dead, NeedsRestart and Goal
// are final (a match only ever enters Moving and Dead).
enum class ParticipantState : std::int32_t { None = 0, Moving = 1, Dead = 2, NeedsRestart = 3, Goal = 4 };

// One hit a digger dealt in its update. `Participant` is the digger that was hit; it is valid for
// the frame in which the record was returned (the level turns it into an effect at once).
struct ApplyDamageToParticipantInfo {
  Game::Participant* Participant = nullptr;
  // Where the two bodies meet, weighted by their sizes: the place of the hit effect.
  glm::vec3 HitPosition{0.0f};
};

// What one Participant::ManualUpdate reports to the level.
struct ParticipantUpdateInfo {
  bool IsLevelUpped = false;
  std::vector<ApplyDamageToParticipantInfo> ApplyDamageToParticipantInfoList;
};

// Another digger in contact, recorded by the trigger handlers and read in the frame update. The
// other digger may be destroyed while the entry exists (its level unloads, a test removes it), so
// the entry keeps the object's id and Resolve looks the digger up again before every use.
class AttackingParticipantInfo {
 public:
  AttackingParticipantInfo(Game::Participant& participant, float interval);

  // The digger, or null once its object (or the component) is gone.
  Game::Participant* Resolve(const engine::Scene& scene) const;
  engine::ObjectId ParticipantObjectId() const { return _participantObjectId; }

  // Strictly more than the interval since the last hit. The first hit of a new entry comes at once:
  // the last hit time starts at minus infinity.
  bool CanAttack(float now) const { return _interval < now - LastApplyDamagedTime; }

  float LastApplyDamagedTime = -std::numeric_limits<float>::infinity();

 private:
  engine::ObjectId _participantObjectId;
  float _interval;
};

}  // namespace Game

template <>
struct Utilities::EnumTraits<Game::ParticipantState> {
  static constexpr std::array Values{Game::ParticipantState::None, Game::ParticipantState::Moving,
                                     Game::ParticipantState::Dead, Game::ParticipantState::NeedsRestart,
                                     Game::ParticipantState::Goal};
  static std::string_view Name(Game::ParticipantState state) {
    switch (state) {
      case Game::ParticipantState::None:
        return "None";
      case Game::ParticipantState::Moving:
        return "Moving";
      case Game::ParticipantState::Dead:
        return "Dead";
      case Game::ParticipantState::NeedsRestart:
        return "NeedsRestart";
      case Game::ParticipantState::Goal:
        return "Goal";
    }
    return "?";
  }
};
