#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/core/Clock.h"

namespace engine {

struct HeadlessLimits {
  std::int64_t Frames = -1;  // stop after this many frames; negative: no bound
  double Seconds = -1.0;     // stop once this much simulated time has passed; negative: no bound
  double FrameRate = 60.0;   // frames per simulated second
};

struct RunStats {
  std::int64_t Frames = 0;
  double SimulatedSeconds = 0.0;
  double WallSeconds = 0.0;
  // Wall milliseconds each frame's simulation took, in frame order.
  std::vector<double> FrameMilliseconds;

  // The q-th quantile (0..1) of the frame costs, by the nearest-rank rule; 0 without frames.
  double QuantileMilliseconds(double q) const;
};

// Runs the loop on virtual time, one fixed frame length per frame, as fast as the machine goes.
class HeadlessRunner {
 public:
  HeadlessRunner(FrameLoop& loop, VirtualTimeSource& time) : _loop(loop), _time(time) {}

  // Runs until a limit is reached or `shouldStop` (checked after each frame) says so.
  RunStats Run(const HeadlessLimits& limits, const std::function<bool()>& shouldStop = {});

 private:
  FrameLoop& _loop;
  VirtualTimeSource& _time;
};

}  // namespace engine
