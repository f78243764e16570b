/*
 * Checks that baked animation assets survive a round trip through their files and that damaged
 * ones are refused with a useful message. A small character is baked in memory into a data file, a
 * mesh and a bone texture, which are written to a temporary folder and loaded through an asset
 * store. The failure tests change one file of a good set before loading, so the expected message
 * can be tied to that change.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/core/AssetStore.h"
#include "gpu_animation/GPUAnimationAssetFiles.h"
#include "tests/gpu_animation/BakeFixture.h"

namespace {

using GPUAnimationBaker::GPUAnimationDataError;
using GPUAnimationBaker::GPUAnimationFile;

// The three-bone character baked and saved under Baked/.
std::vector<GPUAnimationFile> BakedFiles() {
  // At 20 frames per second the clips of 0.11 s and 0.16 s become 2 and 3 frames, the total of 5
  // that the tests rely on. The files are returned by value because the baker dies with this
  // fixture.
  gpu_animation_test::BakeFixture bake;
  bake.character->SetModel(gpu_animation_test::MakeThreeBoneModel({0.11f, 0.16f}));
  bake.baker->_outputFolder = "Baked";
  bake.baker->_outputName = "Strip";
  // With no reduced levels the bake yields a single mesh, StripLOD0.mesh.
  bake.baker->_lodTriangleRatios = {};
  bake.Bake();
  // EXPECT is used because ASSERT cannot return from a function that has a result.
  EXPECT_NE(bake.baker->Result(), nullptr);
  return bake.baker->Files();
}

// Each path already starts with the output folder, so the files land under Baked/ inside dir.
void WriteAll(const testing_support::TempDir& dir, const std::vector<GPUAnimationFile>& files) {
  for (const GPUAnimationFile& f : files) dir.Write(f.Path, f.Bytes);
}

// Returns a reference into files, which must outlive it. The size check keeps the subtraction from
// wrapping on paths shorter than the ending.
const GPUAnimationFile& FileEndingWith(const std::vector<GPUAnimationFile>& files, const std::string& end) {
  for (const GPUAnimationFile& f : files) {
    if (f.Path.size() >= end.size() && f.Path.compare(f.Path.size() - end.size(), end.size(), end) == 0) return f;
  }
  throw std::runtime_error("no file " + end);
}

TEST(GPUAnimationAssetFiles, ALoadedAssetSavesTheSameBytes) {
  const std::vector<GPUAnimationFile> files = BakedFiles();
  ASSERT_EQ(files.size(), 3u);  // the data, one mesh, the bone texture
  testing_support::TempDir dir;
  WriteAll(dir, files);
  engine::AssetStore assets(dir.Path());
  const auto asset = GPUAnimationBaker::LoadGPUAnimationData(assets, "Baked/Strip");
  EXPECT_EQ(asset->BoneCount, 3);
  EXPECT_EQ(asset->TotalFrames, 5.0f);
  ASSERT_EQ(asset->GPUAnimationFrames.size(), 2u);
  EXPECT_EQ(asset->GPUAnimationFrames[1].AnimationName, "b");
  EXPECT_EQ(asset->RuntimeMaterial->GetTexture("_BakedBonesMap"), asset->BakedBonesMap);
  // Folder and name match those of the bake, otherwise the paths compared below would differ.
  const std::vector<GPUAnimationFile> again = GPUAnimationBaker::SaveGPUAnimationData(*asset, "Baked", "Strip");
  ASSERT_EQ(again.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(again[i].Path, files[i].Path);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole binary files; the path is
    // shown instead.
    EXPECT_TRUE(again[i].Bytes == files[i].Bytes) << files[i].Path;
  }
}

// Each broken asset is refused with a message naming the file at fault, before any texel or
// vertex past what was stored is read.
TEST(GPUAnimationAssetFiles, BrokenAssetsAreErrorsNamingTheFile) {
  const std::vector<GPUAnimationFile> good = BakedFiles();
  const std::string data = FileEndingWith(good, "Strip.json").Bytes;
  const std::string texture = FileEndingWith(good, "StripBones.bin").Bytes;
  const std::string mesh = FileEndingWith(good, "StripLOD0.mesh").Bytes;
  // Changes the first match only, in a copy. A pattern that is not found fails the test, so a
  // change in the JSON's formatting cannot quietly turn a case into a good asset.
  const auto replace = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // Overwrites four bytes in a copy without a bounds check: offset + 4 must not pass the end.
  const auto patchU32 = [](std::string bytes, size_t offset, std::uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
  };
  // Empty bytes mean that the file is deleted, not written empty. The message need only be a part
  // of the error's text.
  struct Case {
    const char* what;
    std::string file;  // the file replaced
    std::string bytes;
    std::string message;
  };
  // The first case changes two fields so that the frames still add up, 2 + 30 = 32, and the
  // texture check is the one that fails: 32 frames x 3 bones x 3 texels = 288, against 8 x 8 = 64.
  // In the mesh index case the last four bytes are the sixth index, and 99 lies outside vertices 0
  // to 5.
  const std::vector<Case> cases = {
      {"more frames than the texture holds", "Strip.json",
       replace(replace(data, "\"Frames\":3", "\"Frames\":30"), "\"TotalFrames\":5.0", "\"TotalFrames\":32.0"),
       "Baked/Strip.json: BakedBonesMap holds 64 texels; 32 frames of 3 bones need 288"},
      {"texture size unlike the asset's", "Strip.json", replace(data, "\"TextureWidth\":8", "\"TextureWidth\":16"),
       "Baked/Strip.json: BakedBonesMap is 8 x 8 texels, the asset says 16 x 8"},
      {"more bones than were baked", "Strip.json", replace(data, "\"BoneCount\":3", "\"BoneCount\":4"),
       "Baked/Strip.json: BoneOffsetMatrices holds 3 matrices for 4 bones"},
      {"frames that do not add up", "Strip.json", replace(data, "\"TotalFrames\":5.0", "\"TotalFrames\":6.0"),
       "Baked/Strip.json: TotalFrames is 6"},
      {"a field of the wrong kind", "Strip.json", replace(data, "\"FPS\":20.0", "\"FPS\":\"fast\""),
       "Baked/Strip.json: field 'FPS'"},
      {"a texture cut short", "StripBones.bin", texture.substr(0, texture.size() - 10),
       "Baked/StripBones.bin: ends inside the texels"},
      {"a texture claiming a huge size", "StripBones.bin", patchU32(texture, 8, 1u << 20),
       "Baked/StripBones.bin: size 1048576 x 8"},
      {"a mesh cut short", "StripLOD0.mesh", mesh.substr(0, 40), "Baked/StripLOD0.mesh: ends inside"},
      {"a mesh index past its vertices", "StripLOD0.mesh", patchU32(mesh, mesh.size() - 4, 99),
       "Baked/StripLOD0.mesh: index 5 names vertex 99 of 6"},
      {"not a mesh at all", "StripLOD0.mesh", "hello", "Baked/StripLOD0.mesh: not a BHGM file"},
      {"a missing mesh", "StripLOD0.mesh", "", "GPUAnimationMeshLODSettings[0].LODMesh"},
  };
  for (const Case& c : cases) {
    // A fresh folder and store per case keep one case's damage out of the next.
    testing_support::TempDir dir;
    WriteAll(dir, good);
    if (c.bytes.empty()) {
      std::filesystem::remove(dir.Path() / "Baked" / c.file);
    } else {
      dir.Write("Baked/" + c.file, c.bytes);
    }
    engine::AssetStore assets(dir.Path());
    try {
      GPUAnimationBaker::LoadGPUAnimationData(assets, "Baked/Strip.json");
      // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test.
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const GPUAnimationDataError& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr(c.message)) << c.what;
    }
  }
}

TEST(GPUAnimationAssetFiles, AMeshNamingABoneThatWasNotBakedIsRefused) {
  std::vector<GPUAnimationFile> files = BakedFiles();
  // The cast is allowed because files itself is not const; edits through this reference reach the
  // set written below.
  GPUAnimationFile& meshFile = const_cast<GPUAnimationFile&>(FileEndingWith(files, "StripLOD0.mesh"));
  auto mesh = GPUAnimationBaker::DecodeBakedMesh(meshFile.Bytes, "mesh");
  std::vector<glm::vec4> bones = mesh->UVChannel(3);
  // The x of UV channel 3 holds a bone index, so vertex 4 now names a bone one past the last.
  bones[4].x = 3.0f;  // of 3 bones, 0..2
  mesh->SetUVChannel(3, bones);
  // Encoding the mesh again leaves a well-formed file. The fault shows only against the asset's
  // bone count, which is why the message names Strip.json and not the mesh.
  meshFile.Bytes = GPUAnimationBaker::EncodeBakedMesh(*mesh);
  testing_support::TempDir dir;
  WriteAll(dir, files);
  engine::AssetStore assets(dir.Path());
  try {
    GPUAnimationBaker::LoadGPUAnimationData(assets, "Baked/Strip");
    FAIL() << "loaded";
  } catch (const GPUAnimationDataError& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("Baked/Strip.json: GPUAnimationMeshLODSettings[0]: vertex 4 names bone 3"));
  }
}

}  // namespace
