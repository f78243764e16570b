/*
 * Turns UTF-8 strings into code points and glyph quads and checks the results on the CPU, with no
 * renderer involved. Quad positions are measured in lines, with y growing upward from the block's
 * bottom, while their uv rectangles point into the atlas picture. The layout, counting and
 * coverage tests read one shared const atlas; the error test constructs its own.
 */
#include <gtest/gtest.h>

#include "engine/render/gl/FontAtlas.h"

namespace {

using engine::FontAtlas;

// Built on the first call and reused by later ones, so the font is loaded once per process.
const FontAtlas& Font() {
  static const FontAtlas font(engine::kDefaultFontPath);
  return font;
}

TEST(FontAtlasTest, LaysOutLinesAndAlignsEachInTheBlock) {
  const engine::TextLayout left = Font().Layout("AB\nA", 0.0f);
  ASSERT_EQ(left.Glyphs.size(), 3u);
  EXPECT_FLOAT_EQ(left.Size.y, 2.0f);
  // B follows A; the second A starts the second line, one line lower, at the left edge.
  EXPECT_GT(left.Glyphs[1].Min.x, left.Glyphs[0].Min.x);
  EXPECT_NEAR(left.Glyphs[2].Min.y, left.Glyphs[0].Min.y - 1.0f, 1e-4f);
  EXPECT_LT(left.Glyphs[2].Min.x, left.Glyphs[1].Min.x);

  const engine::TextLayout centred = Font().Layout("AB\nA", 0.5f);
  // Comparing the same letter in both layouts cancels its own offset, leaving only the shift from
  // alignment.
  const float shift = centred.Glyphs[2].Min.x - left.Glyphs[2].Min.x;
  EXPECT_GT(shift, 0.0f);
  EXPECT_FLOAT_EQ(centred.Glyphs[0].Min.x, left.Glyphs[0].Min.x);  // the widest line stays put
  // Glyphs lie inside the block: top at 0, bottom at -lines.
  for (const engine::GlyphQuad& g : left.Glyphs) {
    EXPECT_LE(g.Max.y, 0.0f);
    EXPECT_GE(g.Min.y, -left.Size.y);
  }
}

TEST(FontAtlasTest, SpacesAdvanceWithoutGlyphsAndUnknownCharactersShowAsQuestionMarks) {
  struct Case {
    const char* Text;
    int Glyphs;
  };
  // Counts follow characters, not bytes: the third string has five bytes but three glyphs.
  for (const Case c :
       {Case{"a b", 2}, Case{"   ", 0}, Case{"\xC3\xA9t\xC3\xA9", 3}, Case{"\xE2\x82\xAC", 1}}) {
    EXPECT_EQ(Font().CountGlyphs(c.Text), c.Glyphs) << c.Text;
    EXPECT_EQ(static_cast<int>(Font().Layout(c.Text).Glyphs.size()), c.Glyphs) << c.Text;
  }
  // The euro sign is not baked: it is drawn as '?'.
  const auto euro = Font().Layout("\xE2\x82\xAC").Glyphs[0];
  const auto question = Font().Layout("?").Glyphs[0];
  EXPECT_EQ(euro.UvMin, question.UvMin);
}

TEST(FontAtlasTest, DecodesUtf8AndReplacesMalformedBytes) {
  EXPECT_EQ(engine::DecodeUtf8("A\xC3\xA9"), (std::vector<char32_t>{U'A', U'\u00E9'}));
  // The literal is split because a hex escape would otherwise swallow the b as another digit.
  EXPECT_EQ(engine::DecodeUtf8("\xFF"
                               "b"),
            (std::vector<char32_t>{0xFFFD, U'b'}));
  // A two-byte lead cut off by the end of the string yields one replacement character.
  EXPECT_EQ(engine::DecodeUtf8("\xC3"), (std::vector<char32_t>{0xFFFD}));
}

TEST(FontAtlasTest, AtlasHasAWhiteBlockAndGlyphCoverage) {
  const engine::Texture2D& atlas = Font().Atlas();
  const glm::vec2 white = Font().WhiteUv();
  EXPECT_EQ(
      atlas.GetPixel(static_cast<int>(white.x * atlas.Width()), static_cast<int>(white.y * atlas.Height())),
      engine::Color32(255, 255, 255, 255));
  const engine::GlyphQuad m = Font().Layout("M").Glyphs[0];
  int covered = 0;
  for (int y = static_cast<int>(m.UvMin.y * atlas.Height()); y < static_cast<int>(m.UvMax.y * atlas.Height());
       ++y) {
    for (int x = static_cast<int>(m.UvMin.x * atlas.Width()); x < static_cast<int>(m.UvMax.x * atlas.Width());
         ++x) {
      // Each texel with alpha above 128 adds one; the upper uv edge is excluded.
      covered += atlas.GetPixel(x, y).a > 128;
    }
  }
  EXPECT_GT(covered, 50);
}

TEST(FontAtlasTest, AFileThatIsNoFontIsAnErrorNamingIt) {
  EXPECT_THROW(FontAtlas("/nonexistent/font.ttf"), engine::FontError);
  try {
    // Unlike the missing path above, this names a file of another format.
    FontAtlas bad(BOREHOLE_ASSET_DIR "/Config/RenderPresets.json");
    FAIL() << "a JSON file was taken for a font";
  } catch (const engine::FontError& e) {
    EXPECT_NE(std::string(e.what()).find("RenderPresets.json"), std::string::npos);
  }
}

}  // namespace
