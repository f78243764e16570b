/*
 * Integer hashing turned into repeating 2D patterns. Lattice coordinates are wrapped to the period
 * before they are hashed with the seed, so cells one period apart get the same value and the
 * tile's edges meet. Value noise blends four hashed corners, the octave sum stacks that noise, and
 * the cellular search measures distances to hashed points. Nothing is kept between calls.
 */
#include "tools/Noise.h"

#include <cmath>
#include <limits>

namespace tools {

namespace {

// The % operator keeps the sign of v, so -1 with period 4 gives -1 and is lifted to 3. The period
// must be positive.
int Wrap(int v, int period) {
  const int m = v % period;
  return m < 0 ? m + period : m;
}

float Smooth(float t) {
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = a * 0x9e3779b1u ^ (b + 0x7f4a7c15u) * 0x85ebca77u ^ (c + 0x165667b1u) * 0xc2b2ae3du;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

// A float holds 24-bit integers exactly, so the largest masked value divides to exactly 1.
float Hash01(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  return static_cast<float>(Hash(a, b, c) & 0xffffffu) / static_cast<float>(0xffffff);
}

float TileableValueNoise(glm::vec2 p, int period, std::uint32_t seed) {
  const int x0 = static_cast<int>(std::floor(p.x));
  const int y0 = static_cast<int>(std::floor(p.y));
  const float fx = Smooth(p.x - static_cast<float>(x0));
  const float fy = Smooth(p.y - static_cast<float>(y0));
  auto corner = [&](int x, int y) {
    return Hash01(static_cast<std::uint32_t>(Wrap(x, period)), static_cast<std::uint32_t>(Wrap(y, period)),
                  seed);
  };
  const float a = corner(x0, y0) + (corner(x0 + 1, y0) - corner(x0, y0)) * fx;
  const float b = corner(x0, y0 + 1) + (corner(x0 + 1, y0 + 1) - corner(x0, y0 + 1)) * fx;
  return a + (b - a) * fy;
}

float TileableFbm(glm::vec2 p, int period, int octaves, std::uint32_t seed) {
  float sum = 0.0f;
  float weight = 0.5f;
  float total = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += TileableValueNoise(p, period, seed + static_cast<std::uint32_t>(o) * 7919u) * weight;
    total += weight;
    p *= 2.0f;
    // The period grows with the coordinates, so every octave still closes at the same tile edge.
    period *= 2;
    weight *= 0.5f;
  }
  return sum / total;
}

CellularSample TileableCellular(glm::vec2 p, int period, std::uint32_t seed) {
  const int cx = static_cast<int>(std::floor(p.x));
  const int cy = static_cast<int>(std::floor(p.y));
  CellularSample best;
  best.F1 = std::numeric_limits<float>::max();
  best.F2 = std::numeric_limits<float>::max();
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int x = cx + dx;
      const int y = cy + dy;
      const auto wx = static_cast<std::uint32_t>(Wrap(x, period));
      const auto wy = static_cast<std::uint32_t>(Wrap(y, period));
      // The hash takes the wrapped cell but the position the unwrapped one, which keeps distances
      // right across the seam.
      const glm::vec2 feature(static_cast<float>(x) + 0.15f + 0.7f * Hash01(wx, wy, seed),
                              static_cast<float>(y) + 0.15f + 0.7f * Hash01(wx, wy, seed + 1u));
      const float d =
          std::sqrt((feature.x - p.x) * (feature.x - p.x) + (feature.y - p.y) * (feature.y - p.y));
      if (d < best.F1) {
        best.F2 = best.F1;
        best.F1 = d;
        best.CellId = Hash(wx, wy, seed + 2u);
      } else if (d < best.F2) {
        best.F2 = d;
      }
    }
  }
  return best;
}

}  // namespace tools
