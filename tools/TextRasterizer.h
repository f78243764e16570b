#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Coverage of a line of text, 0..1 per pixel, row 0 at the top.
struct TextCoverage {
  int Width = 0;
  int Height = 0;
  std::vector<float> Values;
  float At(int x, int y) const;  // 0 outside
};

// Renders text with a TrueType font through stb_truetype. Kept apart from the pictures so that the
// one dependency on a system file is in one place.
class TextRasterizer {
 public:
  // Throws std::runtime_error naming the file when it cannot be read or is not a font.
  explicit TextRasterizer(const std::filesystem::path& fontFile);
  ~TextRasterizer();
  TextRasterizer(const TextRasterizer&) = delete;
  TextRasterizer& operator=(const TextRasterizer&) = delete;

  // One line of ASCII text whose capitals are `capHeight` pixels tall, with `padding` empty pixels
  // on every side (room for outlines and shadows) and `tracking` extra pixels between letters.
  TextCoverage Render(std::string_view text, float capHeight, int padding, float tracking = 0.0f) const;

 private:
  struct Font;
  std::vector<unsigned char> _bytes;
  std::unique_ptr<Font> _font;
};

}  // namespace tools
