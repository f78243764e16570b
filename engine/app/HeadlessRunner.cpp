/*
 * Drives the frame loop on simulated time and measures what each frame costs on the wall clock.
 * Run moves the virtual time source, runs one frame and adds its cost to the histogram in the
 * returned stats; quantiles are later worked out from bucket counts.
 */
#include "engine/app/HeadlessRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

void FrameCostHistogram::Add(double milliseconds) {
  // The negated test also catches NaN, for which a plain `< 0.0` would be false.
  if (!(milliseconds >= 0.0)) milliseconds = 0.0;
  // 1 ms gives ln(1000) / ln(1.01) = 694.2, so bucket 694, whose middle is about 1.003 ms.
  const double position = milliseconds <= kLowest ? 0.0 : std::log(milliseconds / kLowest) / std::log(kStep);
  const size_t bucket = std::min(static_cast<size_t>(position), kBuckets - 1);
  ++_buckets[bucket];
  _min = _count == 0 ? milliseconds : std::min(_min, milliseconds);
  _max = _count == 0 ? milliseconds : std::max(_max, milliseconds);
  ++_count;
}

double FrameCostHistogram::Quantile(double q) const {
  if (_count == 0) return 0.0;
  if (q <= 0.0) return _min;
  if (q >= 1.0) return _max;
  // With five samples, q = 0.5 gives 2.5, rounded up to rank 3: the third smallest.
  const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(_count));
  const std::int64_t wanted = std::max<std::int64_t>(1, static_cast<std::int64_t>(rank));
  std::int64_t seen = 0;
  for (size_t bucket = 0; bucket < kBuckets; ++bucket) {
    seen += _buckets[bucket];
    if (seen >= wanted) {
      const double middle = kLowest * std::pow(kStep, static_cast<double>(bucket) + 0.5);
      return std::clamp(middle, _min, _max);
    }
  }
  return _max;
}

RunStats HeadlessRunner::Run(const HeadlessLimits& limits, const std::function<bool()>& shouldStop) {
  using WallClock = std::chrono::steady_clock;
  const double frameLength = 1.0 / limits.FrameRate;
  RunStats stats;
  const auto wallStart = WallClock::now();
  // Frame n happens at simulated time n / rate; the first frame is at time 0.
  for (std::int64_t frame = 0;; ++frame) {
    if (limits.Frames >= 0 && frame >= limits.Frames) break;
    const double simulatedTime = static_cast<double>(frame) * frameLength;
    // A frame that lands on the limit still runs: 1 second at 60 frames per second gives 61
    // frames, at times 0 to 60/60. The tolerance keeps rounding in the product from dropping the
    // last one.
    if (limits.Seconds >= 0.0 && simulatedTime > limits.Seconds + 1e-9) break;
    const double delta = frame == 0 ? 0.0 : frameLength;
    _time.Advance(delta);
    const auto frameStart = WallClock::now();
    _loop.RunFrame(delta);
    const auto frameEnd = WallClock::now();
    stats.FrameMilliseconds.Add(std::chrono::duration<double, std::milli>(frameEnd - frameStart).count());
    stats.Frames = frame + 1;
    stats.SimulatedSeconds = simulatedTime;
    if (shouldStop && shouldStop()) break;
  }
  stats.WallSeconds = std::chrono::duration<double>(WallClock::now() - wallStart).count();
  return stats;
}

}  // namespace engine
