#include "engine/app/FrameLoop.h"

namespace engine {

void FrameLoop::NotifyApplicationPause(bool paused) { _scene.NotifyApplicationPause(paused); }

void FrameLoop::RunFrame(double unscaledDelta) {
  _clock.BeginFrame(unscaledDelta);

  // The pointer is read once per frame; every fixed step of the frame sees the same state.
  _input.PollFrame(_clock.UnscaledTime());

  // Components made since the last frame start before anything steps them.
  _scene.RunStarts();

  // 1. Fixed steps owed to the clock: components' fixed callbacks, then the physics worlds,
  //    which deliver the contacts they found once their step is over.
  const int steps = _clock.FixedStepsDue(kMaxFixedStepsPerFrame);
  for (int i = 0; i < steps; ++i) {
    _clock.BeginFixedStep();
    _scene.RunFixedUpdate();
    _scene.StepSystems(_clock.FixedDeltaTime());
    _clock.EndFixedStep();
    _scene.RunStarts();
  }

  // 2. Per-frame callbacks.
  _scene.RunUpdate();

  // 3. Timed sequences whose wait is over.
  _scene.ResumeSequences();

  // 4. After-frame callbacks.
  _scene.RunLateUpdate();
  _scene.EndFrameSystems();

  // 5. Destruction requested during the frame. Rendering, where there is a window, follows.
  _scene.FlushDestroyed();

  // 6. A scene load asked for during the frame replaces the scene's content; the next frame
  //    starts the new objects.
  _scene.RunPendingLoad();
}

}  // namespace engine
