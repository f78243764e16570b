#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/render/Texture2D.h"

namespace engine {

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system font the game's text is drawn in; other paths come from settings.
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One glyph placed by a layout, in line units (a line is 1 high), y up, relative to the top-left
// corner of the laid out block.
struct GlyphQuad {
  glm::vec2 Min{0.0f};
  glm::vec2 Max{0.0f};
  glm::vec2 UvMin{0.0f};
  glm::vec2 UvMax{0.0f};
};

struct TextLayout {
  std::vector<GlyphQuad> Glyphs;
  // The block's size in line units: the widest line, and the number of lines.
  glm::vec2 Size{0.0f};
};

// A TrueType font baked once into a texture atlas (printable ASCII and Latin-1; other code
// points show as '?'), and the layout of text with it. The atlas is an ordinary Texture2D, white
// with the glyph coverage in alpha, so text is uploaded, counted and drawn like any texture; a
// small white block at its lower-left corner lets plain rectangles share the text's batches.
class FontAtlas {
 public:
  // Throws FontError naming the file when it cannot be read or is not a font.
  explicit FontAtlas(const std::filesystem::path& file, float bakePixelHeight = 48.0f);
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;
  ~FontAtlas();

  const Texture2D& Atlas() const { return *_atlas; }
  Texture2D& Atlas() { return *_atlas; }
  // A texture coordinate inside the white block.
  glm::vec2 WhiteUv() const { return _whiteUv; }

  // Lays out UTF-8 text; '\n' starts a line. `alignX` places each line in the block: 0 left,
  // 0.5 centred, 1 right. Spaces advance without a glyph.
  TextLayout Layout(std::string_view utf8, float alignX = 0.0f) const;
  // The number of quads Layout would give, without building them.
  int CountGlyphs(std::string_view utf8) const;

 private:
  struct Glyph {
    glm::vec2 Min{0.0f};  // offset from the pen on the baseline, line units, y up
    glm::vec2 Max{0.0f};
    glm::vec2 UvMin{0.0f};
    glm::vec2 UvMax{0.0f};
    float Advance = 0.0f;
    bool Visible = false;
  };
  const Glyph& GlyphFor(char32_t codepoint) const;

  std::unique_ptr<Texture2D> _atlas;
  std::vector<Glyph> _glyphs;  // indexed by code point, 0..255
  float _ascent = 0.8f;        // line units from the top of a line to its baseline
  glm::vec2 _whiteUv{0.0f};
};

// The code points of UTF-8 text; a malformed byte reads as U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace engine
