#include "engine/scene/Runtime.h"

namespace engine {

Random EffectsGeneratorOf(const Random& run) {
  // A copy draws, the run's generator does not; the constant keeps the two sequences apart.
  Random copy = run;
  const std::uint64_t high = copy.NextUInt();
  const std::uint64_t low = copy.NextUInt();
  return Random(((high << 32) | low) ^ 0x5DEECE66D2545F49ull);
}

}  // namespace engine
