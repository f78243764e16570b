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

// The distribution of frame costs in fixed memory, however long the run: counts in buckets 1%
// wide on a log scale from 1 microsecond to 100 seconds (values outside go to the end buckets), so
// a quantile is within 1% of the exact one and a two-hour run keeps no list of frames.
class FrameCostHistogram {
 public:
  void Add(double milliseconds);
  std::int64_t Count() const { return _count; }
  // The q-th quantile (0..1) by the nearest-rank rule, as the middle of its bucket clamped to the
  // smallest and largest value seen; 0 when empty.
  double Quantile(double q) const;

 private:
  static constexpr double kLowest = 1e-3;  // milliseconds
  static constexpr double kStep = 1.01;
  static constexpr size_t kBuckets = 1852;  // ln(1e5 ms / 1e-3 ms) / ln(1.01), rounded up
  std::vector<std::int64_t> _buckets = std::vector<std::int64_t>(kBuckets, 0);
  std::int64_t _count = 0;
  double _min = 0.0;
  double _max = 0.0;
};

struct RunStats {
  std::int64_t Frames = 0;
  double SimulatedSeconds = 0.0;
  double WallSeconds = 0.0;
  // Wall milliseconds each frame's simulation took.
  FrameCostHistogram FrameMilliseconds;

  // The q-th quantile (0..1) of the frame costs, by the nearest-rank rule; 0 without frames.
  double QuantileMilliseconds(double q) const { return FrameMilliseconds.Quantile(q); }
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
