/*
 * Passes the level's calls straight to one steered digger and returns its update report unchanged.
 * The pointer is dereferenced unchecked, so BindFields or SetParticipant must have supplied it
 * first.
 */
#include "game/ParticipantControllerBase.h"

#include "game/Participant.h"

namespace Game {

void ParticipantControllerBase::Initialize(
    const IOSystem::IOSystemGameScriptableObject& ioSystemGameScriptableObject, bool isPlayer) {
  participant->Initialize(ioSystemGameScriptableObject, isPlayer);
}

void ParticipantControllerBase::Initialize(
    const IOSystem::IOSystemGameScriptableObject& ioSystemGameScriptableObject) {
  // Fixed to false, so a controller for the player has to override this overload.
  participant->Initialize(ioSystemGameScriptableObject, false);
}

void ParticipantControllerBase::ManualFixedUpdate() {
  participant->ManualFixedUpdate();
}

ParticipantUpdateInfo ParticipantControllerBase::ManualUpdate() {
  return participant->ManualUpdate();
}

void ParticipantControllerBase::ForceOffset(const glm::vec3& offset) {
  // Drops z: an offset of (1, 2, 3) reaches the digger as (1, 2).
  participant->OffsetPosition(glm::vec2(offset.x, offset.y));
}

void ParticipantControllerBase::EndGame() {
  // Stop also clears knock-back velocity, which a zero Move would leave running.
  participant->Stop();
}

void ParticipantControllerBase::ManualLateUpdate() {
  participant->ManualLateUpdate();
}

void ParticipantControllerBase::BindFields(engine::FieldReader& fields) {
  fields.Ref("participant", participant);
  // Every call forwards to the digger: a controller without one is a broken template.
  if (!participant) fields.Fail("participant", "a controller needs the Participant it steers");
}

}  // namespace Game
