#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>

#include "engine/core/AssetStore.h"
#include "engine/render/assets/TextureLoader.h"
#include "tests/support/TestWorld.h"
#include "tools/Image.h"

namespace {

using engine::AssetError;
using engine::AssetStore;
using engine::Color32;
using engine::DecodeTexture2D;
using engine::LoadTexture2D;

// A 2 × 3 picture whose texels all differ, top row red-ish, bottom row blue-ish.
tools::Image Sample() {
  tools::Image image(2, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 2; ++x) {
      image.At(x, y) = glm::vec4(y == 0 ? 1.0f : 0.0f, static_cast<float>(x) / 1.0f, y == 2 ? 1.0f : 0.0f,
                                 (static_cast<float>(x + 2 * y) + 1.0f) / 6.0f);
    }
  }
  return image;
}

TEST(TextureLoaderTest, PngTopRowBecomesTheTexturesTopRow) {
  testing_support::TempDir dir;
  dir.Write("Textures/Sample.png", Sample().EncodePng(4));
  const AssetStore assets(dir.Path());

  const auto texture = LoadTexture2D(assets, "Textures/Sample.png");
  ASSERT_EQ(texture->Width(), 2);
  ASSERT_EQ(texture->Height(), 3);
  EXPECT_EQ(texture->Name(), "Textures/Sample.png");
  // PNG row 0 (red) is the top: texture row 2, since texture rows count from the bottom.
  EXPECT_EQ(texture->GetPixel(0, 2), Color32(255, 0, 0, 43));
  EXPECT_EQ(texture->GetPixel(1, 2), Color32(255, 255, 0, 85));
  EXPECT_EQ(texture->GetPixel(0, 0), Color32(0, 0, 255, 213));
  EXPECT_EQ(texture->GetPixel(1, 0), Color32(0, 255, 255, 255));
  EXPECT_TRUE(texture->DirtyRegion().IsEmpty()) << "a loaded texture is published, ready for one upload";
}

TEST(TextureLoaderTest, RgbGetsOpaqueAlphaAndSettingsAndExtensionAreOptional) {
  testing_support::TempDir dir;
  dir.Write("Textures/Opaque.png", Sample().EncodePng(3));
  const AssetStore assets(dir.Path());

  const auto texture =
      LoadTexture2D(assets, "Textures/Opaque", {engine::FilterMode::Point, engine::WrapMode::Clamp});
  EXPECT_EQ(texture->Name(), "Textures/Opaque.png");
  EXPECT_EQ(texture->GetPixel(0, 2), Color32(255, 0, 0, 255));
  EXPECT_EQ(texture->Filter(), engine::FilterMode::Point);
  EXPECT_EQ(texture->Wrap(), engine::WrapMode::Clamp);

  const auto defaults = LoadTexture2D(assets, "Textures/Opaque.png");
  EXPECT_EQ(defaults->Filter(), engine::FilterMode::Bilinear);
  EXPECT_EQ(defaults->Wrap(), engine::WrapMode::Repeat);
}

// An IDAT chunk with no data: length 0, the type, and the CRC of the type alone.
const std::string kEmptyImageData("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);

// Where the first chunk of `type` starts in `png`.
size_t ChunkAt(const std::string& png, const char* type) {
  const size_t at = png.find(type);
  EXPECT_NE(at, std::string::npos) << type;
  return at - 4;
}

std::span<const std::byte> Bytes(const std::string& s) {
  return std::as_bytes(std::span(s.data(), s.size()));
}

// Empty IDAT chunks carry none of the image data and are valid PNG; the decoder must read such a file
// as the same picture (under UBSan too: it once copied into a null buffer here), and a file whose
// only IDAT is empty is refused as having no image data.
TEST(TextureLoaderTest, EmptyImageDataChunksDecodeToTheSamePicture) {
  const std::string png = Sample().EncodePng(4);
  const size_t firstData = ChunkAt(png, "IDAT");
  const size_t end = ChunkAt(png, "IEND");
  const auto plain = DecodeTexture2D(Bytes(png), "Plain.png");

  const std::string withEmpty[] = {
      png.substr(0, firstData) + kEmptyImageData + png.substr(firstData),
      png.substr(0, firstData) + kEmptyImageData + kEmptyImageData + png.substr(firstData, end - firstData) +
          kEmptyImageData + png.substr(end),
  };
  for (const std::string& bytes : withEmpty) {
    const auto texture = DecodeTexture2D(Bytes(bytes), "Empty.png");
    ASSERT_EQ(texture->Width(), plain->Width());
    ASSERT_EQ(texture->Height(), plain->Height());
    for (int y = 0; y < plain->Height(); ++y)
      for (int x = 0; x < plain->Width(); ++x)
        EXPECT_EQ(texture->GetPixel(x, y), plain->GetPixel(x, y)) << x << "," << y;
  }

  const std::string noData = png.substr(0, firstData) + kEmptyImageData + png.substr(end);
  EXPECT_THROW(DecodeTexture2D(Bytes(noData), "NoData.png"), AssetError);
}

// A chunk length past the end of the file is refused before stb grows a buffer to the size it
// claims (a few bytes asked for 2.7 GB); bytes after IEND are not chunks and are left alone.
TEST(TextureLoaderTest, ChunkLengthsPastTheEndAreRefusedWithoutAllocatingThem) {
  const std::string png = Sample().EncodePng(4);
  const size_t firstData = ChunkAt(png, "IDAT");
  for (const char* length : {"\x50\0\0\0", "\0\x01\0\0", "\xff\xff\xff\xff"}) {
    std::string bytes = png;
    bytes.replace(firstData, 4, length, 4);
    try {
      DecodeTexture2D(Bytes(bytes), "Textures/Long.png");
      ADD_FAILURE() << "loaded";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find("Textures/Long.png"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("past the end"), std::string::npos) << e.what();
    }
  }
  const std::string trailing = png + std::string("\xff\xff\xff\xffJUNK", 8);
  EXPECT_EQ(DecodeTexture2D(Bytes(trailing), "Trailing.png")->Width(), 2);
}

TEST(TextureLoaderTest, UnreadableFilesAreAssetErrorsNamingTheFile) {
  const std::string png = Sample().EncodePng(4);
  struct Case {
    const char* What;
    const char* File;
    std::string Bytes;
  };
  std::string corruptData = png;
  // Flip bytes in the image data (past the header chunk): the zlib stream or its CRC breaks.
  for (size_t i = 40; i < corruptData.size() - 12; ++i)
    corruptData[i] = static_cast<char>(corruptData[i] ^ 0x5a);
  const Case cases[] = {
      {"empty file", "Textures/Empty.png", ""},
      {"not an image", "Textures/Json.png", "{\"Width\": 64}"},
      {"truncated PNG", "Textures/Truncated.png", png.substr(0, png.size() / 2)},
      {"corrupt image data", "Textures/Corrupt.png", corruptData},
      {"signature only", "Textures/Signature.png", png.substr(0, 8)},
  };
  testing_support::TempDir dir;
  for (const Case& c : cases) dir.Write(c.File, c.Bytes);
  const AssetStore assets(dir.Path());

  for (const Case& c : cases) {
    try {
      LoadTexture2D(assets, c.File);
      ADD_FAILURE() << c.What << ": loaded";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.File), std::string::npos) << c.What << ": " << e.what();
    }
  }
  try {
    LoadTexture2D(assets, "Textures/Missing.png");
    ADD_FAILURE() << "a missing file loaded";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("Textures/Missing.png"), std::string::npos) << e.what();
  }
}

}  // namespace
