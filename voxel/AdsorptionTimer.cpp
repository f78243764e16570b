/*
 * Wraps a one-shot timer that Awake creates, StartTimer starts for a target and FixedUpdate
 * advances; before Awake there is no timer, so starting only records the target.
 */
#include "voxel/AdsorptionTimer.h"

#include <algorithm>

#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"

namespace Game {

void AdsorptionTimer::Awake() {
  // The field may be 0, which becomes 0.000001 here so that the timer's length stays positive.
  _timer = std::make_unique<Utilities::Timer>(GetRuntime().Time, std::max(_waitAdsorpInterval, 1e-6f));
  Utilities::Timer* timer = _timer.get();
  _timer->OnCompleted.Add([timer] { timer->Stop(); });
}

void AdsorptionTimer::FixedUpdate() {
  if (_timer) _timer->ManualFixedUpdate();
}

void AdsorptionTimer::StartTimer(MeshVoxelization::IVoxelCharacter* targetCharacter) {
  _targetCharacter = targetCharacter;
  if (_timer) _timer->Start();
}

void AdsorptionTimer::BindFields(engine::FieldReader& fields) {
  fields.Field("_waitAdsorpInterval", _waitAdsorpInterval, 0.0f, 3600.0f);
}

}  // namespace Game
