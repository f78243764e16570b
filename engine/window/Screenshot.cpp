#include "engine/window/Screenshot.h"

#include <string>

// The PNG writer is compiled here and nowhere else; static so no other copy can clash with it.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

void WritePng(const std::filesystem::path& file, int width, int height, std::span<const std::uint8_t> rgba) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    throw ScreenshotError(file.string() + ": " + std::to_string(rgba.size()) + " bytes do not make a " +
                          std::to_string(width) + "x" + std::to_string(height) + " RGBA image");
  }
  // The last row in memory is the top of the picture; a negative stride walks it first.
  const int stride = width * 4;
  const std::uint8_t* top = rgba.data() + static_cast<size_t>(height - 1) * static_cast<size_t>(stride);
  if (!stbi_write_png(file.string().c_str(), width, height, 4, top, -stride)) {
    throw ScreenshotError(file.string() + ": cannot write the PNG");
  }
}

}  // namespace engine
