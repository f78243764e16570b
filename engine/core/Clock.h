#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// Where real seconds come from. The loop reads it once per frame.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Seconds since an arbitrary origin; never goes backwards.
  virtual double Now() = 0;
};

class WallTimeSource final : public TimeSource {
 public:
  WallTimeSource() : _origin(std::chrono::steady_clock::now()) {}
  double Now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _origin).count();
  }

 private:
  std::chrono::steady_clock::time_point _origin;
};

// Time that moves only when told to: headless runs advance it by exactly one frame per frame,
// which is what makes a seeded run repeat line for line.
class VirtualTimeSource final : public TimeSource {
 public:
  double Now() override { return _now; }
  void Advance(double seconds) { _now += seconds; }

 private:
  double _now = 0.0;
};

// The game's view of time: frame time (scaled), fixed-step time, unscaled time, frame counter.
// The loop is its only writer; components read it through their scene. Times are kept in double
// and handed out as float, the type gameplay code works in, so long sessions do not drift.
class Clock {
 public:
  static constexpr double kDefaultFixedDeltaTime = 0.02;

  float DeltaTime() const { return _inFixedStep ? static_cast<float>(_fixedDeltaTime) : static_cast<float>(_deltaTime); }
  float Time() const { return static_cast<float>(_time); }
  float FixedTime() const { return static_cast<float>(_fixedTime); }
  float FixedDeltaTime() const { return static_cast<float>(_fixedDeltaTime); }
  float UnscaledTime() const { return static_cast<float>(_unscaledTime); }
  float UnscaledDeltaTime() const { return static_cast<float>(_unscaledDeltaTime); }
  double TimeExact() const { return _time; }
  double FixedTimeExact() const { return _fixedTime; }
  std::int64_t FrameCount() const { return _frameCount; }
  std::int64_t FixedStepCount() const { return _fixedStepCount; }
  float TimeScale() const { return static_cast<float>(_timeScale); }
  bool InFixedStep() const { return _inFixedStep; }

  // A negative scale is treated as 0: time never runs backwards.
  void SetTimeScale(float scale) { _timeScale = scale < 0.0f ? 0.0 : scale; }
  void SetFixedDeltaTime(double seconds) { _fixedDeltaTime = seconds; }

  // --- driven by the loop ---
  // Starts a frame that follows `unscaledDelta` real (or virtual) seconds after the previous one.
  void BeginFrame(double unscaledDelta);
  // Fixed steps owed to the scaled frame time so far, at most `maxSteps`; when more were owed the
  // fixed clock skips the rest rather than spiralling.
  int FixedStepsDue(int maxSteps);
  // Marks the start and end of one fixed step; fixed time during the step is the step's own time.
  void BeginFixedStep();
  void EndFixedStep();
  // Places the fixed clock directly; drivers use it to start a scene at a given time.
  void SetFixedTime(double seconds);

 private:
  double _deltaTime = 0.0;
  double _time = 0.0;
  double _unscaledDeltaTime = 0.0;
  double _unscaledTime = 0.0;
  double _fixedDeltaTime = kDefaultFixedDeltaTime;
  double _fixedTime = 0.0;
  // The time the next fixed step will carry; steps run while it is not later than frame time.
  double _nextFixedTime = 0.0;
  double _timeScale = 1.0;
  std::int64_t _frameCount = 0;
  std::int64_t _fixedStepCount = 0;
  bool _inFixedStep = false;
  bool _started = false;
};

}  // namespace engine
