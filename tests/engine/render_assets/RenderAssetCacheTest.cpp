/*
 * A RenderAssetCache over a temporary folder is asked for the same files in different ways, and
 * the tests compare the addresses it returns and its counts. Together they fix what makes two
 * requests the same asset: the file, whatever its spelling, plus the sampling settings for
 * textures. They also show that failures leave no entry behind.
 */
#include <gtest/gtest.h>

#include "engine/core/AssetStore.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/assets/RenderAssetCache.h"
#include "tests/support/TestWorld.h"
#include "tools/Image.h"

namespace {

using engine::AssetError;
using engine::AssetStore;
using engine::RenderAssetCache;

// Three groups of one triangle each: GetMesh makes one mesh with three sub-meshes of it,
// GetMeshGroups three meshes.
constexpr const char* kPieces = R"(
v 0 0 0
v 1 0 0
v 0 1 0
v 0 0 1
g piece_00
f 1 3 2
g piece_01
f 1 2 4
g piece_02
f 1 4 3
)";

class RenderAssetCacheTest : public ::testing::Test {
 protected:
  RenderAssetCacheTest() {
    _dir.Write("Textures/Panel.png", tools::Image(4, 2, glm::vec4(1.0f)).EncodePng(4));
    _dir.Write("Meshes/Body.obj", kPieces);
  }
  // The order of these members matters: the store is built from the folder's path and the cache
  // from the store.
  testing_support::TempDir _dir;
  AssetStore _assets{_dir.Path()};
  RenderAssetCache _cache{_assets};
};

TEST_F(RenderAssetCacheTest, EveryFileIsLoadedOnceWhateverItsSpelling) {
  const engine::Texture2D& panel = _cache.GetTexture("Textures/Panel.png");
  EXPECT_EQ(&_cache.GetTexture("Textures/Panel"), &panel);
  EXPECT_EQ(_cache.TextureCount(), 1);

  engine::Mesh& body = _cache.GetMesh("Meshes/Body");
  EXPECT_EQ(&_cache.GetMesh("Meshes/Body.obj"), &body);
  EXPECT_EQ(body.SubMeshCount(), 3);
  EXPECT_EQ(_cache.MeshCount(), 1);

  // A file changed on disk after loading is not read again: a run sees one version of each asset.
  _dir.Write("Textures/Panel.png", tools::Image(8, 8).EncodePng(4));
  // The new file is 8 wide, so a width of 4 shows the first load is still served.
  EXPECT_EQ(_cache.GetTexture("Textures/Panel.png").Width(), 4);
}

TEST_F(RenderAssetCacheTest, OtherSamplingSettingsGiveASecondTexture) {
  const engine::Texture2D& smooth = _cache.GetTexture("Textures/Panel.png");
  const engine::Texture2D& point = _cache.GetTexture("Textures/Panel.png", {engine::FilterMode::Point});
  EXPECT_NE(&smooth, &point);
  EXPECT_EQ(smooth.Filter(), engine::FilterMode::Bilinear);
  EXPECT_EQ(point.Filter(), engine::FilterMode::Point);
  EXPECT_EQ(&_cache.GetTexture("Textures/Panel", {engine::FilterMode::Point}), &point);
  EXPECT_EQ(_cache.TextureCount(), 2);
}

TEST_F(RenderAssetCacheTest, PiecesAreSeparateMeshesThatFiltersShare) {
  const auto pieces = _cache.GetMeshGroups("Meshes/Body.obj");
  ASSERT_EQ(pieces.size(), 3u);
  // The same data pointer means the list itself is cached, not just the meshes in it.
  EXPECT_EQ(pieces.data(), _cache.GetMeshGroups("Meshes/Body").data());
  for (engine::Mesh* piece : pieces) EXPECT_EQ(piece->SubMeshCount(), 1);

  // Two pieces shown by filters; editing one filter's mesh copies it and leaves the shared one.
  engine::MeshFilter a, b;
  a.SetSharedMesh(pieces[0]);
  b.SetSharedMesh(pieces[0]);
  const int before = pieces[0]->VertexCount();
  // GetMesh is the editing access: it gives this filter a copy, so Clear does not empty the mesh
  // that b still shows.
  a.GetMesh().Clear();
  EXPECT_EQ(pieces[0]->VertexCount(), before);
  EXPECT_EQ(b.SharedMesh(), pieces[0]);
}

TEST_F(RenderAssetCacheTest, AFailedLoadCachesNothingAndIsRetried) {
  EXPECT_THROW(_cache.GetTexture("Textures/Later.png"), AssetError);
  EXPECT_THROW(_cache.GetMesh("Meshes/Later.obj"), AssetError);
  EXPECT_THROW(_cache.GetMeshGroups("Meshes/Later.obj"), AssetError);
  EXPECT_EQ(_cache.TextureCount(), 0);
  EXPECT_EQ(_cache.MeshCount(), 0);
  EXPECT_EQ(_cache.MeshGroupsCount(), 0);

  _dir.Write("Textures/Later.png", tools::Image(2, 2).EncodePng(4));
  _dir.Write("Meshes/Later.obj", kPieces);
  // The path that failed above now loads, so the failure was not remembered.
  EXPECT_EQ(_cache.GetTexture("Textures/Later.png").Width(), 2);
  EXPECT_EQ(_cache.GetMeshGroups("Meshes/Later.obj").size(), 3u);
}

}  // namespace
