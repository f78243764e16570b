#pragma once

#include <cstdint>
#include <glm/vec2.hpp>

namespace tools {

// Fixed integer hashes: generated assets must come out byte for byte the same on every run, so no
// random engine (whose distributions the standard leaves to each library) is used.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);
// Uniform in [0, 1].
float Hash01(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);

// Smooth value noise in [0, 1] over a lattice that repeats every `period` cells in x and y, so a
// texture sampling it at (x / size × period) tiles seamlessly.
float TileableValueNoise(glm::vec2 p, int period, std::uint32_t seed);

// Octaves of TileableValueNoise, each at twice the frequency (and period) of the last and half the
// weight; in [0, 1].
float TileableFbm(glm::vec2 p, int period, int octaves, std::uint32_t seed);

// The nearest and second-nearest of the feature points (one jittered point per lattice cell,
// `period` cells per tile, wrapping) and the nearest one's cell id: pebbles and their cracks.
struct CellularSample {
  float F1 = 0.0f;
  float F2 = 0.0f;
  std::uint32_t CellId = 0;
};
CellularSample TileableCellular(glm::vec2 p, int period, std::uint32_t seed);

}  // namespace tools
