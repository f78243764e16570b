#pragma once

#include "engine/input/Input.h"

namespace Crowd {

// The crowd scene's bot for --autoplay: a tap in the middle of the screen every `interval`
// seconds, so an unattended run grows the crowd a hundred at a time as a person would.
class CrowdAutoplayPilot final : public engine::PointerSource {
 public:
  CrowdAutoplayPilot(const engine::Input& input, double interval = 4.0) : _input(input), _interval(interval) {}
  engine::PointerState Poll(double time) override;

 private:
  const engine::Input& _input;
  double _interval;
  double _nextTap = 0.0;
  bool _pressed = false;
};

}  // namespace Crowd
