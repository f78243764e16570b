#pragma once

#include <functional>

#include "engine/scene/Component.h"

namespace testing_support {

// Runs test code from the engine's own callbacks: every fixed step (before the physics step) and
// every frame (after the contacts of the frame's steps), the way an owner drives its Manual… calls.
class FrameHooks final : public engine::Component {
 public:
  std::function<void()> OnFixed;
  std::function<void()> OnFrame;
  void FixedUpdate() override {
    if (OnFixed) OnFixed();
  }
  void Update() override {
    if (OnFrame) OnFrame();
  }
};

}  // namespace testing_support
