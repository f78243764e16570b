#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>

namespace engine {

class ScreenshotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes RGBA8 texels given bottom row first (as OpenGL reads them back) as a PNG, top row
// first as image files have it. Throws ScreenshotError naming the file when it cannot be written
// or when `rgba` does not hold width × height texels.
void WritePng(const std::filesystem::path& file, int width, int height, std::span<const std::uint8_t> rgba);

}  // namespace engine
