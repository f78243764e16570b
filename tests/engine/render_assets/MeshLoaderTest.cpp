/*
 * Small OBJ texts are written to a temporary folder and loaded through an AssetStore, as one mesh
 * with sub-meshes or as one mesh per group. The tests pin how groups and materials divide the
 * faces, how corners become vertices, and which normals, uvs and colours survive. Bad input must
 * end in an AssetError from either loader. The cube test also proves the solid checks themselves,
 * on one mesh that passes and one that fails.
 */
#include <gtest/gtest.h>

#include "MeshChecks.h"
#include "engine/core/AssetStore.h"
#include "engine/render/assets/MeshLoader.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::AssetError;
using engine::AssetStore;
using engine::LoadMesh;
using engine::LoadMeshGroups;

// Two unit quads in two groups, written as quads, with normals and uvs on the first only.
constexpr const char* kTwoGroups = R"(# two groups
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
vn 0 0 -1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
g outer
f 1/1/1 4/4/1 3/3/1 2/2/1
g inner
f 5 6 7
f 5 7 8
)";

TEST(MeshLoaderTest, GroupsBecomeSubMeshesInFileOrder) {
  testing_support::TempDir dir;
  dir.Write("Meshes/Two.obj", kTwoGroups);
  const AssetStore assets(dir.Path());

  // The path has no extension here, yet it finds Two.obj.
  const auto mesh = LoadMesh(assets, "Meshes/Two");
  ASSERT_EQ(mesh->SubMeshCount(), 2);
  EXPECT_EQ(mesh->Triangles(0).size(), 6u) << "the quad of 'outer' is two triangles";
  EXPECT_EQ(mesh->Triangles(1).size(), 6u);
  EXPECT_TRUE(mesh->IsConsistent());
  for (std::uint32_t i : mesh->Triangles(0))
    EXPECT_LT(mesh->Vertices()[i].z, 0.5f) << "sub-mesh 0 is 'outer'";
  for (std::uint32_t i : mesh->Triangles(1)) EXPECT_GT(mesh->Vertices()[i].z, 0.5f);
  // Corners that agree are shared: the two triangles of 'inner' have six corners but need four
  // vertices, as 5 and 7 occur in both. With the four of 'outer' that makes eight.
  EXPECT_EQ(mesh->VertexCount(), 8);
  // Corners of 'inner' have no normals, so the whole mesh gets computed ones: the quad at z = 0
  // winds toward -z.
  ASSERT_EQ(mesh->Normals().size(), 8u);
  EXPECT_NEAR(mesh->Normals()[mesh->Triangles(0)[0]].z, -1.0f, 1e-5f);
  ASSERT_EQ(mesh->UVs().size(), 8u) << "uvs are kept when any corner has one";
  EXPECT_FLOAT_EQ(mesh->GetBounds().Size().z, 1.0f);
}

// A sub-mesh stands for a pair of group and material, numbered by first appearance. A usemtl line
// stays in force across a g line, so 'lid', which names no material, takes 'inner' from the face
// before it.
TEST(MeshLoaderTest, MaterialsSplitGroupsAndARepeatedGroupJoinsItsFirstSubMesh) {
  testing_support::TempDir dir;
  dir.Write("Meshes/Materials.obj", R"(
v 0 0 0
v 1 0 0
v 0 1 0
v 1 1 0
g body
usemtl outer
f 1 2 3
usemtl inner
f 2 4 3
g lid
f 1 3 2
g body
usemtl outer
f 3 2 1
)");
  const AssetStore assets(dir.Path());

  const auto mesh = LoadMesh(assets, "Meshes/Materials.obj");
  ASSERT_EQ(mesh->SubMeshCount(), 3) << "body/outer, body/inner, lid/inner";
  // Two faces of three corners each, although other sub-meshes were begun between them.
  EXPECT_EQ(mesh->Triangles(0).size(), 6u) << "the second body/outer face joins the first";
  EXPECT_EQ(mesh->Triangles(1).size(), 3u);
  EXPECT_EQ(mesh->Triangles(2).size(), 3u);
}

TEST(MeshLoaderTest, GroupsLoadAsSeparateMeshesWithOnlyTheirOwnVertices) {
  testing_support::TempDir dir;
  dir.Write("Meshes/Two.obj", kTwoGroups);
  const AssetStore assets(dir.Path());

  const auto pieces = LoadMeshGroups(assets, "Meshes/Two.obj");
  ASSERT_EQ(pieces.size(), 2u);
  // The file lists eight vertices for both groups. A piece keeps the four its own faces use, so
  // the corners of 'inner', 5 to 8 in the file, have to be renumbered within its mesh.
  EXPECT_EQ(pieces[0]->VertexCount(), 4);
  EXPECT_EQ(pieces[0]->SubMeshCount(), 1);
  EXPECT_NEAR(pieces[0]->GetBounds().Center.z, 0.0f, 1e-6f) << "coordinates are kept as written";
  EXPECT_NEAR(pieces[1]->GetBounds().Center.z, 1.0f, 1e-6f);
  EXPECT_TRUE(pieces[1]->IsConsistent());
}

TEST(MeshLoaderTest, AClosedCubeLoadsAsAClosedOutwardSolid) {
  // The checks the committed diggers go through, on a solid known to pass: a unit cube.
  testing_support::TempDir dir;
  dir.Write("Meshes/Cube.obj", R"(
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
f 1 4 3 2
f 5 6 7 8
f 1 2 6 5
f 2 3 7 6
f 3 4 8 7
f 4 1 5 8
)");
  const AssetStore assets(dir.Path());
  const auto cube = LoadMesh(assets, "Meshes/Cube.obj");
  // The file has no normals, so this passes only with the ones the loader computes. Each quad is
  // cut in two, and the cut itself pairs up because its two triangles run along it in opposite
  // directions.
  EXPECT_EQ(render_assets_test::SolidProblems(*cube), "");
  // The three faces through the origin add nothing to the sum, and the other three add a third
  // each.
  EXPECT_NEAR(render_assets_test::SignedVolume(*cube), 1.0, 1e-6);

  // One face turned inside out: the edges no longer pair up.
  dir.Write("Meshes/Broken.obj", R"(
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
f 1 2 3 4
f 5 6 7 8
f 1 2 6 5
f 2 3 7 6
f 3 4 8 7
f 4 1 5 8
)");
  // The turned face now runs 1 to 2, as its neighbour 1 2 6 5 does, and likewise on its other
  // three sides, so four edges lack a reverse. The volume would not show it: that face lies in the
  // plane of the origin and adds zero whichever way it winds.
  EXPECT_NE(render_assets_test::SolidProblems(*LoadMesh(assets, "Meshes/Broken.obj")), "");
}

TEST(MeshLoaderTest, MalformedFilesAreAssetErrorsNamingTheFile) {
  struct Case {
    const char* What;
    const char* File;
    const char* Text;
  };
  // OBJ indices count from 1, so with three vertices 1 to 3 are valid and both 0 and 9 fall
  // outside. 1e999 is far above the largest float, about 3.4e38.
  const Case cases[] = {
      {"empty file", "Meshes/Empty.obj", ""},
      {"vertices but no face", "Meshes/NoFace.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n"},
      {"index past the vertices", "Meshes/PastEnd.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"},
      {"quad with an index past the vertices", "Meshes/QuadPastEnd.obj",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 7\n"},
      {"index zero", "Meshes/Zero.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n"},
      {"normal index past the normals", "Meshes/BadNormal.obj",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//4\n"},
      {"coordinate too large for a float", "Meshes/Huge.obj", "v 0 0 0\nv 1 1e999 0\nv 0 1 0\nf 1 2 3\n"},
      {"binary junk", "Meshes/Junk.obj", "\x89PNG\r\n\x1a\n\x01\x02\x03"},
  };
  testing_support::TempDir dir;
  for (const Case& c : cases) dir.Write(c.File, c.Text);
  const AssetStore assets(dir.Path());

  for (const Case& c : cases) {
    // Both loaders must refuse every case, so neither entry point can skip a check that the other
    // makes.
    for (const bool asGroups : {false, true}) {
      try {
        if (asGroups) {
          LoadMeshGroups(assets, c.File);
        } else {
          LoadMesh(assets, c.File);
        }
        ADD_FAILURE() << c.What << ": loaded";
      } catch (const AssetError& e) {
        // The message must contain the path as it was asked for. An exception of another type is
        // not caught here and fails the test.
        EXPECT_NE(std::string(e.what()).find(c.File), std::string::npos) << c.What << ": " << e.what();
      }
    }
  }
  EXPECT_THROW(LoadMesh(assets, "Meshes/Missing.obj"), AssetError);
}

// Colours after the positions ride along (values as written, not clamped); a file where only some
// vertices have one gets none, rather than white made up for the others.
TEST(MeshLoaderTest, VertexColoursAreKeptWhenEveryVertexHasOne) {
  testing_support::TempDir dir;
  dir.Write("Meshes/Coloured.obj", "v 0 0 0 0 3 0\nv 1 0 0 1 3 0\nv 0 1 0 0 2 0\nf 1 2 3\n");
  dir.Write("Meshes/Partly.obj", "v 0 0 0 0 3 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const AssetStore assets(dir.Path());
  const auto coloured = LoadMesh(assets, "Meshes/Coloured");
  ASSERT_EQ(coloured->Colors().size(), 3u);
  // The file gives three colour components and alpha is filled in as 1. The green of 3 comes
  // through unclamped.
  EXPECT_EQ(coloured->Colors()[1], glm::vec4(1, 3, 0, 1));
  EXPECT_EQ(LoadMeshGroups(assets, "Meshes/Coloured").front()->Colors().size(), 3u);
  // One vertex of three has a colour, so the mesh loads but its colour list stays empty.
  EXPECT_TRUE(LoadMesh(assets, "Meshes/Partly")->Colors().empty());
  EXPECT_TRUE(LoadMesh(assets, "Meshes/Coloured")->IsConsistent());
}

}  // namespace
