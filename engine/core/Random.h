#pragma once

#include <cstdint>

namespace engine {

// The one seeded generator of a run. The draws are computed here from a fixed algorithm
// (xoshiro128**) rather than through the standard distributions, whose results differ between
// standard libraries: a seed must give the same run on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed = 0) { Seed(seed); }

  void Seed(std::uint64_t seed);
  // Uniform in [min, max], both ends included; min > max is swapped.
  float Range(float min, float max);
  // Uniform in [min, max); returns min when max <= min.
  int Range(int min, int max);
  // Uniform in [0, 1].
  float Value();
  std::uint32_t NextUInt();

 private:
  std::uint32_t _state[4] = {};
};

}  // namespace engine
