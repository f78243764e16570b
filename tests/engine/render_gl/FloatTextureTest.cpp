#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Texture2D.h"
#include "tests/engine/render_gl/GlTestScene.h"

namespace {

using namespace render_gl_test;
using engine::TextureFormat;

// The quad the probes draw on: 6 × 10 world units at the origin, inside the fixture's view, so
// that its uv grid maps onto known pixels.
constexpr float kQuadWidth = 6.0f;
constexpr float kQuadHeight = 10.0f;

// The pixel showing uv (u, v) of the quad.
std::array<int, 2> PixelOfUv(float u, float v) {
  const float halfHeight = 10.0f * std::tan(glm::radians(30.0f));
  const float halfWidth = halfHeight * kWidth / kHeight;
  const float x = (u - 0.5f) * kQuadWidth;
  const float y = (v - 0.5f) * kQuadHeight;
  return {static_cast<int>(std::lround(kWidth / 2.0f + x / halfWidth * kWidth / 2.0f)),
          static_cast<int>(std::lround(kHeight / 2.0f + y / halfHeight * kHeight / 2.0f))};
}

struct ProbeScene : SceneFixture {
  engine::MeshRenderer& AddQuad(engine::Material& material) {
    engine::MeshRenderer& r = AddMesh(&quad, material, {0, 0, 0}, {kQuadWidth, kQuadHeight, 1.0f});
    r.SetCastShadows(false);
    return r;
  }
};

constexpr std::array<int, 3> kGreen{0, 255, 0};
constexpr std::array<int, 3> kRed{255, 0, 0};

class FloatTextureTest : public ::testing::TestWithParam<engine::GlApi> {};

// Values a colour texture could not hold (negative, far above 1, the largest half, a float with
// all 24 bits of mantissa) reach the shader exactly as GetTexel reports them, in both float
// formats and in both dialects; a texel changed afterwards travels as a region and the probe
// sees the new value (and flags the old expectation).
TEST_P(FloatTextureTest, ValuesOutsideTheColourRangeReachTheShaderExactly) {
  GlFixture gl(GetParam());
  for (TextureFormat format : {TextureFormat::RGBA16F, TextureFormat::RGBA32F}) {
    SCOPED_TRACE(engine::TextureFormatName(format));
    ProbeScene s;
    engine::Texture2D data(4, 2, format);
    data.SetFilter(engine::FilterMode::Point);
    const bool half = format == TextureFormat::RGBA16F;
    const glm::vec4 values[8] = {
        {-7.5f, 300.0f, 0.0f, 1.0f},
        {65504.0f, -65504.0f, 0.25f, -0.0f},
        {0.1f, 1.0f / 3.0f, 2.0f, 1024.5f},
        {half ? 2048.0f : 16777215.0f, -1e-3f, 1e-4f, 42.0f},
        {half ? 0.5f : 3.14159274f, half ? 1.5f : 1e30f, -1.0f, 255.0f},
        {256.0f, 1000.0f, -1000.0f, 0.0f},
        {half ? 6.1035156e-05f : 1e-20f, 3.0f, 4.0f, 5.0f},
        {9.75f, -9.75f, 19.5f, -19.5f},
    };
    data.SetTexels({0, 0, 4, 2}, values);
    data.Apply();
    // What the texture holds: halves are rounded on the CPU as the GPU would round them.
    EXPECT_EQ(data.GetTexel(2, 0).x, half ? 0.0999755859375f : 0.1f);
    const auto row = [&](int y) {
      return glm::mat4(data.GetTexel(0, y), data.GetTexel(1, y), data.GetTexel(2, y), data.GetTexel(3, y));
    };
    engine::Material& probe = s.NewMaterial("Test/TexelProbe");
    probe.SetTexture("_DataMap", &data);
    probe.SetMatrix("_Row0", row(0));
    probe.SetMatrix("_Row1", row(1));
    s.AddQuad(probe);
    gl.Draw(s.world.GetScene());
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        const auto p =
            PixelOfUv((static_cast<float>(x) + 0.5f) / 4.0f, (static_cast<float>(y) + 0.5f) / 2.0f);
        EXPECT_EQ(gl.Pixel(p[0], p[1]), kGreen) << "texel " << x << ", " << y;
      }
    }

    // One texel changes on the CPU; the expectation is left as it was for that cell only.
    data.SetTexel(2, 1, {-123.25f, 0.0f, 0.0f, 77.0f});
    data.Apply();
    const engine::FrameStats& stats = gl.Draw(s.world.GetScene());
    EXPECT_EQ(stats.TextureUploads, 1);
    EXPECT_EQ(stats.UploadedTexels, 1);
    const auto changed = PixelOfUv(2.5f / 4.0f, 1.5f / 2.0f);
    const auto kept = PixelOfUv(1.5f / 4.0f, 1.5f / 2.0f);
    EXPECT_EQ(gl.Pixel(changed[0], changed[1]), kRed);
    EXPECT_EQ(gl.Pixel(kept[0], kept[1]), kGreen);
    probe.SetMatrix("_Row1", row(1));
    gl.Draw(s.world.GetScene());
    EXPECT_EQ(gl.Pixel(changed[0], changed[1]), kGreen);
  }
}

// Point sampling returns one texel's value whole; bilinear blends neighbours. Values of 400
// scaled by 1/400 show full intensity only if they were not clamped to 1 on the way.
TEST_P(FloatTextureTest, PointSamplingKeepsTexelsApartAndBilinearBlendsThem) {
  GlFixture gl(GetParam());
  // RGBA32F with point filtering (the one filter every context offers for it), RGBA16F with both.
  struct Case {
    TextureFormat Format;
    engine::FilterMode Filter;
  };
  for (const Case c : {Case{TextureFormat::RGBA32F, engine::FilterMode::Point},
                       Case{TextureFormat::RGBA16F, engine::FilterMode::Point},
                       Case{TextureFormat::RGBA16F, engine::FilterMode::Bilinear}}) {
    SCOPED_TRACE(std::string(engine::TextureFormatName(c.Format)) +
                 (c.Filter == engine::FilterMode::Point ? " point" : " bilinear"));
    ProbeScene s;
    engine::Texture2D data(2, 1, c.Format);
    data.SetFilter(c.Filter);
    data.SetWrap(engine::WrapMode::Clamp);
    data.SetTexel(0, 0, {400.0f, 0.0f, 0.0f, 1.0f});
    data.SetTexel(1, 0, {0.0f, 400.0f, 0.0f, 1.0f});
    data.Apply();
    engine::Material& m = s.NewMaterial("Test/Sampled");
    m.SetTexture("_DataMap", &data);
    m.SetFloat("_Scale", 1.0f / 400.0f);
    s.AddQuad(m);
    gl.Draw(s.world.GetScene());
    const auto left = PixelOfUv(0.1f, 0.5f);
    const auto right = PixelOfUv(0.9f, 0.5f);
    EXPECT_EQ(gl.Pixel(left[0], left[1]), kRed);
    EXPECT_EQ(gl.Pixel(right[0], right[1]), kGreen);
    const auto mid = PixelOfUv(0.5f, 0.5f);
    const std::array<int, 3> m0 = gl.Pixel(mid[0], mid[1]);
    if (c.Filter == engine::FilterMode::Point) {
      EXPECT_TRUE(m0 == kRed || m0 == kGreen) << m0[0] << ", " << m0[1];
    } else {
      EXPECT_NEAR(m0[0], 128, 20);
      EXPECT_NEAR(m0[1], 128, 20);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dialects, FloatTextureTest,
                         ::testing::Values(engine::GlApi::Core33, engine::GlApi::Es30));

}  // namespace
