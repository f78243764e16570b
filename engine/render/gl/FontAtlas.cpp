/*
 * Bakes code points 32 to 126 and 160 to 255 of a TrueType font into one texture, and lays out
 * UTF-8 text as quads that sample it. The constructor reads the file, packs the glyphs and fills
 * the glyph table; layout and counting afterwards only read that table. Text goes through
 * DecodeUtf8 and then GlyphFor, which puts a question mark in place of what was not baked. Metrics
 * are stored in line heights, so layouts come out in lines, not pixels.
 */
#include "engine/render/gl/FontAtlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

// The font rasteriser and its packer are compiled here and nowhere else; static, so another
// library of the program that bakes fonts its own way cannot clash with these symbols.
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {
constexpr int kAtlasWidth = 1024;
constexpr int kAtlasHeight = 512;
// Rows at the bottom of the atlas kept out of the packer for the white block.
constexpr int kWhiteRows = 4;
// Also used as a direct index into the glyph table, so it has to be one of the baked code points.
constexpr char32_t kFallback = U'?';
}  // namespace

// The lead byte gives the sequence length and the top bits, and each continuation byte adds six
// more: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9. A bad lead byte, or a sequence cut
// short or broken, yields U+FFFD and skips one byte only, so a valid character right after the
// damage is still decoded.
std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

FontAtlas::FontAtlas(const std::filesystem::path& file, float bakePixelHeight) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FontError(file.string() + ": cannot open the font file");
  // stbtt_InitFont keeps a pointer to these bytes instead of copying them, so they must live until
  // the last stbtt call below.
  const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  // stb trusts its input: anything that is not a font header must be refused before it looks.
  const int offset = data.size() >= 12 ? stbtt_GetFontOffsetForIndex(data.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset)) {
    throw FontError(file.string() + ": not a TrueType font");
  }

  // Zeroed because the rows withheld from the packer are still copied into the texture, where
  // everything beside the white block has to be transparent.
  std::vector<unsigned char> coverage(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0);
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, coverage.data(), kAtlasWidth, kAtlasHeight - kWhiteRows, kAtlasWidth, 1,
                       nullptr)) {
    throw FontError(file.string() + ": cannot start packing the glyph atlas");
  }
  // Indexed by code point: each range writes at an offset equal to its first code point, and the
  // second ends at 160 + 96 = 256. Slots 0 to 31 and 127 to 159 stay unused.
  std::vector<stbtt_packedchar> chars(256);
  stbtt_pack_range ranges[2] = {};
  ranges[0].font_size = bakePixelHeight;
  ranges[0].first_unicode_codepoint_in_range = 32;
  ranges[0].num_chars = 95;
  ranges[0].chardata_for_range = chars.data() + 32;
  ranges[1].font_size = bakePixelHeight;
  ranges[1].first_unicode_codepoint_in_range = 160;
  ranges[1].num_chars = 96;
  ranges[1].chardata_for_range = chars.data() + 160;
  const int packed = stbtt_PackFontRanges(&pack, data.data(), 0, ranges, 2);
  // Comes before the result is checked, so the packer's memory is released on the throwing path
  // too.
  stbtt_PackEnd(&pack);
  if (!packed) throw FontError(file.string() + ": the glyphs do not fit the atlas");

  const float scale = stbtt_ScaleForPixelHeight(&info, bakePixelHeight);
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  // A line unit is the font's full line height, so FontSize means "height of a line".
  const float linePixels = static_cast<float>(ascent - descent + lineGap) * scale;
  // With ascent 1500, descent -500 (stb gives it as negative), gap 200 and a bake height of 40,
  // scale is 40 / 2000 = 0.02, a line is 44 pixels and _ascent becomes 30 / 44, about 0.68.
  const float toLine = 1.0f / linePixels;
  _ascent = static_cast<float>(ascent) * scale * toLine;

  _glyphs.assign(256, Glyph{});
  const auto fillRange = [&](int first, int count) {
    for (int cp = first; cp < first + count; ++cp) {
      const stbtt_packedchar& pc = chars[static_cast<size_t>(cp)];
      Glyph& g = _glyphs[static_cast<size_t>(cp)];
      g.Advance = pc.xadvance * toLine;
      g.Visible = pc.x1 > pc.x0 && pc.y1 > pc.y0;
      // stb gives offsets with y down from the baseline; the engine's text is y up.
      g.Min = {pc.xoff * toLine, -pc.yoff2 * toLine};
      g.Max = {pc.xoff2 * toLine, -pc.yoff * toLine};
      // Atlas row 0 is the texture's bottom row, the bitmap's row 0 its top.
      g.UvMin = {static_cast<float>(pc.x0) / kAtlasWidth, 1.0f - static_cast<float>(pc.y1) / kAtlasHeight};
      g.UvMax = {static_cast<float>(pc.x1) / kAtlasWidth, 1.0f - static_cast<float>(pc.y0) / kAtlasHeight};
    }
  };
  fillRange(32, 95);
  fillRange(160, 96);

  _atlas = std::make_unique<Texture2D>(kAtlasWidth, kAtlasHeight);
  _atlas->SetName("FontAtlas:" + file.filename().string());
  _atlas->SetFilter(FilterMode::Bilinear);
  _atlas->SetWrap(WrapMode::Clamp);
  std::span<Color32> texels = _atlas->MutablePixels();
  for (int y = 0; y < kAtlasHeight; ++y) {
    // Flips the bitmap: y 0 to 3 read rows 511 to 508, the ones the packer never got, so the white
    // block cannot overwrite a glyph.
    const int row = kAtlasHeight - 1 - y;
    for (int x = 0; x < kAtlasWidth; ++x) {
      const unsigned char a =
          y < kWhiteRows && x < kWhiteRows ? 255 : coverage[static_cast<size_t>(row) * kAtlasWidth + x];
      // Colour is white in every texel and coverage goes to alpha alone, so filtering at a glyph's
      // edge fades it without mixing in a darker colour.
      texels[static_cast<size_t>(y) * kAtlasWidth + x] = Color32(255, 255, 255, a);
    }
  }
  _atlas->Apply();
  // The middle of the 4x4 block, so bilinear filtering at this point reads only white texels.
  _whiteUv = {2.0f / kAtlasWidth, 2.0f / kAtlasHeight};
}

FontAtlas::~FontAtlas() = default;

// A blank glyph with an advance, such as a no-break space, is returned as it is; a slot with
// neither shape nor advance falls back, as does anything from 256 up, U+FFFD included.
const FontAtlas::Glyph& FontAtlas::GlyphFor(char32_t cp) const {
  if (cp < _glyphs.size() && (cp == U' ' || _glyphs[cp].Visible || _glyphs[cp].Advance > 0.0f))
    return _glyphs[cp];
  return _glyphs[kFallback];
}

TextLayout FontAtlas::Layout(std::string_view utf8, float alignX) const {
  TextLayout layout;
  const std::vector<char32_t> cps = DecodeUtf8(utf8);
  layout.Glyphs.reserve(cps.size());
  size_t lineStart = 0;
  float pen = 0.0f;
  int line = 0;
  // Lines are marked by glyph index, not character index, since blank characters move the pen but
  // add no quad.
  std::vector<std::pair<size_t, float>> lines;  // first glyph of each line, its width
  const auto endLine = [&] {
    lines.emplace_back(lineStart, pen);
    layout.Size.x = std::max(layout.Size.x, pen);
    lineStart = layout.Glyphs.size();
    pen = 0.0f;
    ++line;
  };
  for (char32_t cp : cps) {
    if (cp == U'\n') {
      endLine();
      continue;
    }
    if (cp == U'\r') continue;
    const Glyph& g = GlyphFor(cp);
    if (g.Visible) {
      const float baseline = -_ascent - static_cast<float>(line);
      layout.Glyphs.push_back(
          {{pen + g.Min.x, baseline + g.Min.y}, {pen + g.Max.x, baseline + g.Max.y}, g.UvMin, g.UvMax});
    }
    pen += g.Advance;
  }
  // Closes the last line, which has no newline of its own; empty text therefore still measures one
  // line high, and a trailing newline adds an empty line.
  endLine();
  layout.Size.y = static_cast<float>(line);
  // Each line is shifted inside the block once the widest line is known.
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t end = i + 1 < lines.size() ? lines[i + 1].first : layout.Glyphs.size();
    const float shift = (layout.Size.x - lines[i].second) * alignX;
    for (size_t k = lines[i].first; k < end; ++k) {
      layout.Glyphs[k].Min.x += shift;
      layout.Glyphs[k].Max.x += shift;
    }
  }
  return layout;
}

int FontAtlas::CountGlyphs(std::string_view utf8) const {
  int count = 0;
  for (char32_t cp : DecodeUtf8(utf8)) {
    // Skips the same characters as Layout, so the count equals the number of quads Layout makes
    // for this text; the two conditions must change together.
    if (cp != U'\n' && cp != U'\r' && GlyphFor(cp).Visible) ++count;
  }
  return count;
}

}  // namespace engine
