#include "engine/app/HeadlessRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

double RunStats::QuantileMilliseconds(double q) const {
  if (FrameMilliseconds.empty()) return 0.0;
  std::vector<double> sorted = FrameMilliseconds;
  std::sort(sorted.begin(), sorted.end());
  const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size()));
  const size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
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
    if (limits.Seconds >= 0.0 && simulatedTime > limits.Seconds + 1e-9) break;
    const double delta = frame == 0 ? 0.0 : frameLength;
    _time.Advance(delta);
    const auto frameStart = WallClock::now();
    _loop.RunFrame(delta);
    const auto frameEnd = WallClock::now();
    stats.FrameMilliseconds.push_back(std::chrono::duration<double, std::milli>(frameEnd - frameStart).count());
    stats.Frames = frame + 1;
    stats.SimulatedSeconds = simulatedTime;
    if (shouldStop && shouldStop()) break;
  }
  stats.WallSeconds = std::chrono::duration<double>(WallClock::now() - wallStart).count();
  return stats;
}

}  // namespace engine
