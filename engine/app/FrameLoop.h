#pragma once

#include "engine/core/Clock.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"

namespace engine {

// One frame of the game, the same in a window and headless. The scene, clock and input are
// observed; they must outlive the loop.
class FrameLoop {
 public:
  // Catch-up bound: after a long stall at most this many fixed steps run in one frame and the
  // rest of the owed time is dropped, so a slow frame cannot make the next one slower still.
  static constexpr int kMaxFixedStepsPerFrame = 8;

  FrameLoop(Scene& scene, Clock& clock, Input& input) : _scene(scene), _clock(clock), _input(input) {}

  // Runs one frame that follows the previous one by `unscaledDelta` seconds.
  void RunFrame(double unscaledDelta);
  // The application was paused (true) or resumed (false): tells the scene's components. The
  // window runner calls it when focus goes and comes back.
  void NotifyApplicationPause(bool paused);


 private:
  Scene& _scene;
  Clock& _clock;
  Input& _input;
};

}  // namespace engine
