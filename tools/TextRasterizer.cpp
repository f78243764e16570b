/*
 * Turns a line of text into a coverage picture using stb_truetype. The constructor loads the whole
 * font file into memory and sets up the parser on it; Render then makes two passes over the text,
 * the first to find pen positions and so the picture's size, the second to rasterise each glyph
 * and add it in. Render changes no member, so one object can serve many calls. Each byte is taken
 * as one codepoint.
 */
#include "tools/TextRasterizer.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tools {

// Defined here so that the header needs no stb include.
struct TextRasterizer::Font {
  stbtt_fontinfo Info;
};

float TextCoverage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0.0f;
  return Values[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
}

// stbtt_InitFont keeps a pointer to the bytes instead of copying them, so _bytes must stay
// unchanged for as long as _font is used.
TextRasterizer::TextRasterizer(const std::filesystem::path& fontFile) : _font(std::make_unique<Font>()) {
  std::ifstream in(fontFile, std::ios::binary);
  _bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) _bytes.clear();
  // An empty buffer gets -1 without being parsed, so an unreadable file and a file that is no font
  // end in the same exception.
  const int offset = _bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(_bytes.data(), 0);
  if (offset < 0 || stbtt_InitFont(&_font->Info, _bytes.data(), offset) == 0) {
    throw std::runtime_error(fontFile.string() + ": cannot read a TrueType font");
  }
}

// Must stand where Font is complete, because unique_ptr deletes it here.
TextRasterizer::~TextRasterizer() = default;

TextCoverage TextRasterizer::Render(std::string_view text, float capHeight, int padding,
                                    float tracking) const {
  const stbtt_fontinfo& info = _font->Info;
  // Scale so that a capital H is capHeight tall.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1);
  // y1 is the top of the H in font units above the baseline; the floor of 1 prevents a division by
  // zero when the font has no H.
  const float scale = capHeight / static_cast<float>(std::max(y1, 1));

  // Pen positions first, to size the picture.
  std::vector<float> pens;
  float pen = 0.0f;
  for (size_t i = 0; i < text.size(); ++i) {
    pens.push_back(pen);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, static_cast<unsigned char>(text[i]), &advance, &bearing);
    pen += static_cast<float>(advance) * scale + tracking;
    if (i + 1 < text.size()) {
      pen += static_cast<float>(stbtt_GetCodepointKernAdvance(&info, static_cast<unsigned char>(text[i]),
                                                              static_cast<unsigned char>(text[i + 1]))) *
             scale;
    }
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float baseline = std::ceil(static_cast<float>(ascent) * scale) + static_cast<float>(padding);

  TextCoverage out;
  // The loop adds tracking after the last letter too, so one is taken off again.
  out.Width = static_cast<int>(std::ceil(pen - tracking)) + 2 * padding;
  out.Height = static_cast<int>(std::ceil(static_cast<float>(ascent - descent) * scale)) + 2 * padding;
  out.Values.assign(static_cast<size_t>(out.Width) * static_cast<size_t>(out.Height), 0.0f);

  for (size_t i = 0; i < text.size(); ++i) {
    const int codepoint = static_cast<unsigned char>(text[i]);
    const float originX = static_cast<float>(padding) + pens[i];
    // Glyph bitmaps land on whole pixels, so the fraction goes into the rasteriser: a pen at 12.25
    // draws at column 12 with a shift of 0.25.
    const float shiftX = originX - std::floor(originX);
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* glyph =
        stbtt_GetCodepointBitmapSubpixel(&info, scale, scale, shiftX, 0.0f, codepoint, &w, &h, &xoff, &yoff);
    // A glyph without ink, such as a space, has no bitmap; its advance is already in pens.
    if (glyph == nullptr) continue;
    const int left = static_cast<int>(std::floor(originX)) + xoff;
    const int top = static_cast<int>(baseline) + yoff;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int px = left + x;
        const int py = top + y;
        if (px < 0 || py < 0 || px >= out.Width || py >= out.Height) continue;
        float& v =
            out.Values[static_cast<size_t>(py) * static_cast<size_t>(out.Width) + static_cast<size_t>(px)];
        // Neighbouring glyphs can overlap after kerning, so coverage adds up and stops at 1: 0.7
        // and 0.6 give 1.
        v = std::min(1.0f, v + static_cast<float>(glyph[y * w + x]) / 255.0f);
      }
    }
    stbtt_FreeBitmap(glyph, nullptr);
  }
  return out;
}

}  // namespace tools
