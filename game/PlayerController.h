#pragma once

#include "game/ParticipantControllerBase.h"

namespace Utilities {
class InputController;
}

namespace Game {

// Steers the player's digger with the touch drag: full speed toward where the finger was dragged
// from the point it went down, once the drag is longer than _enabledInputMinMag (screen-normalised
// units); otherwise the digger coasts to a stop through its movement chaser.
//
// The level drives it with ManualFixedUpdate(inputController), never with the plain override.
// Template fields: "participant", "_enabledInputMinMag".
class PlayerController final : public ParticipantControllerBase {
 public:
  using ParticipantControllerBase::Initialize;
  using ParticipantControllerBase::ManualFixedUpdate;

  void Initialize(const IOSystem::IOSystemGameScriptableObject& ioSystemGameScriptableObject) override;
  // Every fixed step; the input controller has been updated for this step.
  void ManualFixedUpdate(const Utilities::InputController& inputController);

  float EnabledInputMinMag() const { return _enabledInputMinMag; }
  void BindFields(engine::FieldReader& fields) override;

 private:
  float _enabledInputMinMag = 0.1f;
};

}  // namespace Game
