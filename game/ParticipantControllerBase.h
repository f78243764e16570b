#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "game/ParticipantRecords.h"
#include "match/IOSystemGameScriptableObject.h"

namespace Game {

class Participant;

// Steers one Participant and is the level's handle on it: the level initialises, drives, offsets
// and stops diggers only through their controllers. The base forwards every call; the player and
// AI controllers add how the digger is steered. Like the digger, a controller takes no engine
// per-frame callbacks: the level calls it in its own order.
//
// The participant (template field "participant", required) is an observer, normally the digger in
// the same template; it lives as long as the controller.
class ParticipantControllerBase : public engine::Component {
 public:
  Game::Participant& Participant() const { return *participant; }

  virtual void Initialize(const IOSystem::IOSystemGameScriptableObject& ioSystemGameScriptableObject,
                          bool isPlayer);
  // The level's call; the base makes an AI digger of it.
  virtual void Initialize(const IOSystem::IOSystemGameScriptableObject& ioSystemGameScriptableObject);
  virtual void ManualFixedUpdate();
  virtual ParticipantUpdateInfo ManualUpdate();
  // The mine's origin shift: the digger moves by (offset.x, offset.y).
  virtual void ForceOffset(const glm::vec3& offset);
  // The match is over: the digger halts.
  virtual void EndGame();

  void ManualLateUpdate();
  // Controllers take no damage of their own; contact damage goes to the digger.
  void ApplyDamage() {}

  void BindFields(engine::FieldReader& fields) override;
  // For controllers built in code.
  void SetParticipant(Game::Participant& steered) { participant = &steered; }

 protected:
  Game::Participant* participant = nullptr;
};

}  // namespace Game
