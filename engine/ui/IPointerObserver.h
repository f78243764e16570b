#pragma once

#include "engine/ui/UITypes.h"

namespace engine {

// Sees every pointer event before the buttons are hit-tested, and cannot consume it: the event is
// passed by const reference and whatever an observer does, the buttons still get it. Observers are
// called in the order they were added (PointerEventSystem::AddObserver). An observer that is also a
// Component is skipped while it is not active and enabled.
class IPointerObserver {
 public:
  virtual ~IPointerObserver() = default;
  virtual void OnPointerEvent(const PointerEventData& event) = 0;
};

}  // namespace engine
