#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "engine/render/HalfFloat.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

namespace {

using engine::Color32;
using engine::Texture2D;
using engine::TextureFormat;
using engine::TextureRegion;

// What a renderer does with a texture each frame: upload when the version moved, and only the
// region handed over. Counting here is what "no upload on quiet frames" means for a backend.
struct UploadProbe {
  std::uint64_t uploadedVersion = 0;
  int uploads = 0;
  TextureRegion lastRegion;

  void Frame(Texture2D& texture) {
    if (texture.UploadVersion() == uploadedVersion) return;
    uploadedVersion = texture.UploadVersion();
    lastRegion = texture.TakeUploadRegion();
    ++uploads;
  }
};

bool SameRegion(const TextureRegion& a, const TextureRegion& b) {
  return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}

TEST(TextureTest, TexelsAreRowsFromTheBottomWithClampedReads) {
  Texture2D t(3, 2, Color32(9, 9, 9, 9));
  t.SetPixel(2, 1, Color32(1, 2, 3, 4));
  EXPECT_EQ(t.GetPixel(2, 1), Color32(1, 2, 3, 4));
  EXPECT_EQ(t.Pixels()[1 * 3 + 2], Color32(1, 2, 3, 4));
  EXPECT_EQ(t.Pixels().size(), 6u);
  EXPECT_EQ(t.GetPixel(7, 5), Color32(1, 2, 3, 4)) << "reads past the corner clamp to it";
  EXPECT_EQ(t.GetPixel(-1, 0), Color32(9, 9, 9, 9));
  t.SetPixel(3, 0, Color32(0, 0, 0, 0));
  t.SetPixel(0, -1, Color32(0, 0, 0, 0));
  EXPECT_EQ(t.GetPixel(2, 0), Color32(9, 9, 9, 9)) << "writes out of range change nothing";
  EXPECT_TRUE(SameRegion(t.DirtyRegion(), {2, 1, 1, 1}));
}

TEST(TextureTest, UploadsOnlyAfterApplyAndOnlyTheWrittenRegion) {
  Texture2D mask(16, 16);
  mask.SetFilter(engine::FilterMode::Point);
  UploadProbe renderer;

  renderer.Frame(mask);
  EXPECT_EQ(renderer.uploads, 1) << "a new texture is uploaded once, whole";
  EXPECT_TRUE(SameRegion(renderer.lastRegion, {0, 0, 16, 16}));

  renderer.Frame(mask);
  renderer.Frame(mask);
  EXPECT_EQ(renderer.uploads, 1) << "quiet frames upload nothing";

  mask.SetPixel(3, 4, Color32(255, 255, 255, 255));
  mask.SetPixel(5, 2, Color32(255, 255, 255, 255));
  renderer.Frame(mask);
  EXPECT_EQ(renderer.uploads, 1) << "writes are not uploaded before Apply";

  const auto total = Texture2D::TotalApplyCount();
  mask.Apply();
  EXPECT_EQ(mask.ApplyCount(), 1u);
  EXPECT_EQ(Texture2D::TotalApplyCount(), total + 1);
  renderer.Frame(mask);
  EXPECT_EQ(renderer.uploads, 2);
  EXPECT_TRUE(SameRegion(renderer.lastRegion, {3, 2, 3, 3})) << "the union of the two texels";

  // An Apply with nothing written counts as a call but gives the renderer nothing to send.
  mask.Apply();
  renderer.Frame(mask);
  EXPECT_EQ(mask.ApplyCount(), 2u);
  EXPECT_EQ(renderer.uploads, 2);

  // Two Applies before the renderer looks again are one upload of both regions.
  mask.SetPixel(0, 0, Color32(1, 1, 1, 1));
  mask.Apply();
  mask.SetPixel(15, 15, Color32(1, 1, 1, 1));
  mask.Apply();
  renderer.Frame(mask);
  EXPECT_EQ(renderer.uploads, 3);
  EXPECT_TRUE(SameRegion(renderer.lastRegion, {0, 0, 16, 16}));
}

TEST(TextureTest, RawWritesMarkTheRegionTheyClaim) {
  Texture2D t(8, 8);
  auto texels = t.MutablePixels({2, 2, 2, 1});
  texels[2 * 8 + 2] = Color32(7, 7, 7, 7);
  EXPECT_TRUE(SameRegion(t.DirtyRegion(), {2, 2, 2, 1}));
  t.MutablePixels();
  EXPECT_TRUE(SameRegion(t.DirtyRegion(), {0, 0, 8, 8}));
  t.Apply();
  EXPECT_TRUE(t.DirtyRegion().IsEmpty());
  EXPECT_EQ(t.GetPixel(2, 2), Color32(7, 7, 7, 7));
}

// Bit patterns as GPUs (and F16C) produce them: ties to even at every scale, overflow to
// infinity from 65520 on, subnormals below 2^-14 and zero below half of 2^-24.
TEST(HalfFloatTest, RoundsToNearestEvenAcrossTheRange) {
  struct Case {
    float Value;
    std::uint16_t Half;
  };
  const Case cases[] = {
      {0.0f, 0x0000},         {-0.0f, 0x8000},        {1.0f, 0x3c00},
      {-2.0f, 0xc000},        {0.1f, 0x2e66},         {65504.0f, 0x7bff},
      {65519.0f, 0x7bff},     {65520.0f, 0x7c00},     {-1e9f, 0xfc00},
      {1.0f + 0x1p-11f, 0x3c00},  // halfway, rounds to the even 1.0
      {1.0f + 0x3p-11f, 0x3c02},  // halfway, rounds up to even
      {1.0f + 0x1p-11f + 0x1p-20f, 0x3c01},
      {2047.0f + 0.5f, 0x6800},   // carries into the next exponent: 2048
      {0x1p-14f, 0x0400},     {0x1p-24f, 0x0001},     {0x1p-25f, 0x0000},  // tie to even zero
      {0x1.8p-25f, 0x0001},   {0x3p-25f, 0x0002},     // 1.5 units rounds up to 2
      {0x1.ffcp-15f, 0x0400}, // halfway above the largest subnormal: up into the smallest normal
      {std::numeric_limits<float>::infinity(), 0x7c00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::FloatToHalf(c.Value), c.Half) << c.Value;
  }
  const std::uint16_t nan = engine::FloatToHalf(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan & 0x7c00, 0x7c00);
  EXPECT_NE(nan & 0x03ff, 0) << "a NaN must not become infinity";
  EXPECT_TRUE(std::isnan(engine::HalfToFloat(nan)));
  // Every finite half converts to a float and back to itself.
  for (std::uint32_t h = 0; h < 0x10000; ++h) {
    if ((h & 0x7c00) == 0x7c00) continue;
    const auto bits = static_cast<std::uint16_t>(h);
    ASSERT_EQ(engine::FloatToHalf(engine::HalfToFloat(bits)), bits) << std::hex << h;
  }
  EXPECT_EQ(engine::HalfToFloat(0x0001), 0x1p-24f);
  EXPECT_EQ(engine::HalfToFloat(0xfbff), -65504.0f);
}

// Each format stores texels as its GPU copy will hold them, so GetTexel tells a caller what a
// shader is going to read.
TEST(TextureTest, EachFormatKeepsWhatItsTexelsCanHold) {
  const glm::vec4 written(-3.0f, 0.1f, 1.0f / 3.0f, 70000.0f);
  struct Case {
    TextureFormat Format;
    glm::vec4 Read;
    int Bytes;
  };
  const Case cases[] = {
      {TextureFormat::RGBA8, {0.0f, 26.0f / 255.0f, 85.0f / 255.0f, 1.0f}, 4},
      {TextureFormat::RGBA16F, {-3.0f, 0.0999755859375f, 0.333251953125f, std::numeric_limits<float>::infinity()}, 8},
      {TextureFormat::RGBA32F, written, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::TextureFormatName(c.Format));
    Texture2D t(3, 2, c.Format, glm::vec4(0.5f));
    EXPECT_EQ(t.Format(), c.Format);
    EXPECT_EQ(t.TexelBytes(), static_cast<size_t>(6 * c.Bytes));
    EXPECT_EQ(engine::BytesPerTexel(c.Format), c.Bytes);
    EXPECT_NEAR(t.GetTexel(1, 1).x, 0.5f, 0.002f) << "filled at construction";
    t.SetTexel(2, 1, written);
    EXPECT_EQ(t.GetTexel(2, 1), c.Read);
    EXPECT_EQ(t.GetTexel(9, 9), c.Read) << "reads clamp to the edge";
    t.SetTexel(3, 0, written);
    t.SetTexel(0, -1, written);
    EXPECT_TRUE(SameRegion(t.DirtyRegion(), {2, 1, 1, 1})) << "writes out of range change nothing";
    // The 8-bit view converts on float textures.
    t.SetPixel(0, 0, Color32(255, 0, 51, 255));
    EXPECT_EQ(t.GetPixel(0, 0), Color32(255, 0, 51, 255));
  }
}

TEST(TextureTest, BulkTexelWritesFillTheirRegionRowByRowAndMarkIt) {
  Texture2D t(4, 4, TextureFormat::RGBA32F);
  std::vector<glm::vec4> values;
  for (int i = 0; i < 6; ++i) values.emplace_back(static_cast<float>(i) * 100.0f, -1.0f, 0.0f, 1.0f);
  // A 3 × 2 region whose right column lies off the image: those values are skipped.
  t.SetTexels({2, 1, 3, 2}, values);
  EXPECT_EQ(t.GetTexel(2, 1).x, 0.0f);
  EXPECT_EQ(t.GetTexel(3, 1).x, 100.0f);
  EXPECT_EQ(t.GetTexel(2, 2).x, 300.0f);
  EXPECT_EQ(t.GetTexel(3, 2).x, 400.0f);
  EXPECT_EQ(t.FloatTexels()[2 * 4 + 3].x, 400.0f);
  EXPECT_TRUE(SameRegion(t.DirtyRegion(), {2, 1, 2, 2}));
  EXPECT_THROW(t.SetTexels({0, 0, 2, 2}, values), std::invalid_argument);

  // Raw half writes are what the GPU copy holds, marked as claimed.
  Texture2D h(2, 2, TextureFormat::RGBA16F);
  h.SetName("Bones");
  h.Apply();
  auto halves = h.MutableHalfTexels({1, 0, 1, 1});
  halves[1 * 4 + 0] = engine::FloatToHalf(-2.5f);
  EXPECT_EQ(h.GetTexel(1, 0).x, -2.5f);
  EXPECT_TRUE(SameRegion(h.DirtyRegion(), {1, 0, 1, 1}));
  EXPECT_EQ(h.TexelData(), static_cast<const void*>(h.HalfTexels().data()));
  // Views of another layout refuse, naming the texture, rather than hand out the wrong memory.
  try {
    h.MutablePixels();
    ADD_FAILURE() << "MutablePixels on a half texture";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("'Bones'"), std::string::npos) << e.what();
  }
  EXPECT_THROW(h.Pixels(), std::logic_error);
  EXPECT_THROW(h.FloatTexels(), std::logic_error);
  EXPECT_THROW(t.HalfTexels(), std::logic_error);
  EXPECT_THROW(Texture2D(1, 1).MutableFloatTexels(), std::logic_error);
}

// Where no renderer holds a copy, a render texture is its CPU texels: a read copies a region of
// them to an offset, skipping what falls outside either texture, converting to the destination's
// format, and leaving the destination to be published by Apply.
TEST(TextureTest, ReadPixelsCopiesARegionToAnOffsetAcrossFormats) {
  engine::RenderTexture source(4, 4, TextureFormat::RGBA32F);
  EXPECT_EQ(source.AsRenderTexture(), &source);
  EXPECT_EQ(Texture2D(1, 1).AsRenderTexture(), nullptr);
  EXPECT_EQ(source.Device(), nullptr);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) source.SetTexel(x, y, {static_cast<float>(x) * 0.25f, static_cast<float>(y), -1.0f, 1.0f});
  }
  Texture2D bytes(3, 3, Color32(9, 9, 9, 9));
  bytes.Apply();
  // Region (1, 1)-(4, 4) of the source, one column past its right edge, placed at (1, 0): the
  // source's column 4 does not exist and the destination's column 3 neither.
  bytes.ReadPixels(source, {1, 1, 4, 3}, 1, 0);
  EXPECT_EQ(bytes.GetPixel(0, 0), Color32(9, 9, 9, 9));
  EXPECT_EQ(bytes.GetPixel(1, 0), Color32(64, 255, 0, 255)) << "source (1, 1), clamped to 0..255";
  EXPECT_EQ(bytes.GetPixel(2, 2), Color32(128, 255, 0, 255)) << "source (2, 3)";
  EXPECT_TRUE(SameRegion(bytes.DirtyRegion(), {1, 0, 2, 3}));
  EXPECT_EQ(bytes.UploadVersion(), 1u) << "published by the caller's Apply";

  Texture2D halves(4, 4, TextureFormat::RGBA16F);
  halves.ReadPixels(source, {-2, -2, 3, 3});
  EXPECT_EQ(halves.GetTexel(2, 2), glm::vec4(0.0f, 0.0f, -1.0f, 1.0f)) << "source (0, 0) lands at (2, 2)";
  EXPECT_EQ(halves.GetTexel(0, 0), glm::vec4(0.0f));
}

}  // namespace
