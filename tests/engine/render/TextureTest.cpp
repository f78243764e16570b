#include <gtest/gtest.h>

#include "engine/render/Texture2D.h"

namespace {

using engine::Color32;
using engine::Texture2D;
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

}  // namespace
