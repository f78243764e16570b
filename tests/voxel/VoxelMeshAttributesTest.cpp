/*
 * Checks how the faces of a voxel become quads: their corners, normals, winding, indices, texture
 * coordinates and the marks that tell outer faces from inner ones. FaceGeneratorTest makes voxels
 * with a box collider and a mesh and enters them in a shared grid map. Generate passes that map on
 * with a table of neighbours for each direction, and the tests compare the arrays that come back.
 * Whether a neighbour belongs to the model depends on the map, so a voxel made without MakeVoxel
 * counts as foreign.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics3d/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "tests/support/TestWorld.h"
#include "voxel/VoxelMeshAttributes.h"

namespace {

using MeshVoxelization::NeighborVoxelsOf;
using MeshVoxelization::VoxelFaceDirection;
using MeshVoxelization::VoxelGridMap;
using MeshVoxelization::VoxelInnerFillMode;
using MeshVoxelization::VoxelMeshAttributes;

// A voxel object as the authoring step makes them: a grid cell and the list of open faces.
class GridVoxel final : public engine::Component {
 public:
  glm::ivec3 Grid{0};
  std::vector<VoxelFaceDirection> ApertureFaceDirections;
  glm::ivec3 GridIndices() const { return Grid; }
};

using Neighbors = std::map<VoxelFaceDirection, NeighborVoxelsOf<GridVoxel>>;

// The face order of the test that builds all six; NoNeighbors() also walks this list to give each
// direction an entry.
constexpr VoxelFaceDirection kAll[] = {VoxelFaceDirection::Front, VoxelFaceDirection::Back,
                                       VoxelFaceDirection::Left,  VoxelFaceDirection::Right,
                                       VoxelFaceDirection::Top,   VoxelFaceDirection::Bottom};

class FaceGeneratorTest : public ::testing::Test {
 protected:
  // A voxel at `position` with a cube collider of edge `size`, its object scaled by `scale`, and
  // a mesh whose texture coordinates are `uvs`.
  GridVoxel& MakeVoxel(glm::ivec3 grid, glm::vec3 position, float size = 1.0f, float scale = 1.0f,
                       std::vector<glm::vec2> uvs = {}) {
    engine::SceneObject& object = world.GetScene().CreateObject("Voxel");
    object.GetTransform().SetLocalPosition(position);
    object.GetTransform().SetLocalScale(glm::vec3(scale));
    // The voxel's edge is the collider size times the object's scale: size 1 at scale 2 gives an
    // edge of 2 and corners one unit from the centre.
    object.AddComponent<engine::BoxCollider>().SetSize(glm::vec3(size));
    auto mesh = std::make_unique<engine::Mesh>(engine::Mesh::Cube());
    // Without coordinates from the caller the cube keeps those it was made with.
    if (!uvs.empty()) mesh->SetUVs(uvs);
    object.AddComponent<engine::MeshFilter>().SetMesh(std::move(mesh));
    GridVoxel& voxel = object.AddComponent<GridVoxel>();
    voxel.Grid = grid;
    // This entry is what makes the voxel part of the model. A second voxel in the same cell would
    // replace the first.
    all[grid] = &voxel;
    return voxel;
  }
  // Each direction gets an entry with no neighbour in it. The entries have to exist, because a
  // direction missing from the table is refused as invalid.
  static Neighbors NoNeighbors() {
    Neighbors none;
    for (VoxelFaceDirection d : kAll) none[d] = {};
    return none;
  }
  // offset is added to the vertex numbers in Triangles, as needed when faces are appended to a
  // larger mesh, while positionOffset moves the vertices themselves.
  VoxelMeshAttributes Generate(const GridVoxel& voxel, const Neighbors& neighbors,
                               std::vector<VoxelFaceDirection> faces,
                               VoxelInnerFillMode mode = VoxelInnerFillMode::GlobalAndLocal, int offset = 0,
                               glm::vec3 positionOffset = glm::vec3(0.0f)) {
    return VoxelMeshAttributes::GenerateFromDirections(mode, voxel, neighbors, all, faces, offset, positionOffset);
  }

  testing_support::TestWorld world;
  VoxelGridMap<GridVoxel> all;
};

TEST_F(FaceGeneratorTest, FrontFaceOfAUnitVoxelAtTheOrigin) {
  const GridVoxel& voxel = MakeVoxel({0, 0, 0}, glm::vec3(0.0f));
  const VoxelMeshAttributes faces = Generate(voxel, NoNeighbors(), {VoxelFaceDirection::Front});
  // The corners run +x+y, -x+y, +x-y, -x-y, half an edge from the centre. 0.5 is exact in binary,
  // so plain equality will do.
  const std::vector<glm::vec3> vertices = {{0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}};
  EXPECT_EQ(faces.Vertices, vertices);
  EXPECT_EQ(faces.Normals, std::vector<glm::vec3>(4, glm::vec3(0, 0, 1)));
  // The two triangles share the edge between corners 1 and 2. For the first, the edges (-1, 0, 0)
  // and (0, -1, 0) have the cross product (0, 0, 1), which is the face normal.
  EXPECT_EQ(faces.Triangles, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
  EXPECT_EQ(faces.VertexCount(), 4);
  EXPECT_EQ(faces.TrianglesCont(), 2);
}

// Every face lies on its own plane of the cube, faces outward (its triangles wind counter-clockwise
// seen along the normal) and is numbered on from the offset.
TEST_F(FaceGeneratorTest, EveryDirectionBuildsAnOutwardQuadOnItsPlane) {
  // Position, scale, index offset and position offset all differ from their neutral values, so one
  // that was ignored would show up. The centre to expect is (2, 11, -3).
  const GridVoxel& voxel = MakeVoxel({0, 0, 0}, glm::vec3(2.0f, 1.0f, -3.0f), 1.0f, 2.0f);
  const std::vector<VoxelFaceDirection> faces(std::begin(kAll), std::end(kAll));
  const glm::vec3 offset(0.0f, 10.0f, 0.0f);
  const VoxelMeshAttributes mesh = Generate(voxel, NoNeighbors(), faces, VoxelInnerFillMode::OnlyGlobal, 100, offset);
  ASSERT_EQ(mesh.VertexCount(), 24);
  ASSERT_EQ(mesh.TrianglesCont(), 12);
  const glm::vec3 center = glm::vec3(2.0f, 1.0f, -3.0f) + offset;
  for (size_t k = 0; k < faces.size(); ++k) {
    // The grid step towards a neighbour has length 1 along one axis, so it doubles as the face
    // normal.
    const glm::vec3 normal = glm::vec3(MeshVoxelization::DirectionStep(faces[k]));
    for (size_t c = 0; c < 4; ++c) {
      EXPECT_EQ(mesh.Normals[4 * k + c], normal) << "face " << k;
      // Scale 2 with a collider of 1: half size 1, so every corner is one unit out on each axis.
      const glm::vec3 local = mesh.Vertices[4 * k + c] - center;
      // A dot product of 1 puts the corner on the face's plane. The sum of 3 then rules out a
      // corner that collapsed to the middle of the face, where the sum would be 1.
      EXPECT_FLOAT_EQ(glm::dot(local, normal), 1.0f) << "face " << k << " corner " << c;
      EXPECT_FLOAT_EQ(std::abs(local.x) + std::abs(local.y) + std::abs(local.z), 3.0f);
    }
    for (size_t t = 0; t < 2; ++t) {
      // Each face owns six indices, three to a triangle: face 2, triangle 1 starts at 15.
      const std::uint32_t* tri = &mesh.Triangles[6 * k + 3 * t];
      EXPECT_GE(tri[0], 100u);
      // The indices count from 100 but the returned vertices from 0, so the offset comes off
      // before the lookup.
      const glm::vec3 a = mesh.Vertices[tri[0] - 100], b = mesh.Vertices[tri[1] - 100], c = mesh.Vertices[tri[2] - 100];
      EXPECT_GT(glm::dot(glm::cross(b - a, c - a), normal), 0.0f) << "face " << k << " triangle " << t;
    }
  }
}

// Outer faces take the voxel mesh's coordinates by their position in the list of open faces (not
// by the direction's number) and are marked y = 3, 2; inner faces get (0, 0) and y = 1, 0.
TEST_F(FaceGeneratorTest, OuterAndInnerFacesAreMarkedApart) {
  std::vector<glm::vec2> uvs;
  // Each x is the coordinate's own index, so the result shows which entries were taken.
  for (int i = 0; i < 24; ++i) uvs.emplace_back(static_cast<float>(i), 0.5f);
  GridVoxel& voxel = MakeVoxel({0, 0, 0}, glm::vec3(0.0f), 1.0f, 1.0f, uvs);
  // The neighbour above is in the map but is not given as a local one, which makes it a voxel of
  // another part.
  GridVoxel& above = MakeVoxel({0, 1, 0}, glm::vec3(0.0f, 1.0f, 0.0f));
  Neighbors neighbors = NoNeighbors();
  neighbors[VoxelFaceDirection::Top] = {nullptr, &above};  // another part covers the top
  // Bottom is asked for first although kAll has it last, so getting coordinates 0 to 3 shows that
  // the place in the list decides.
  const VoxelMeshAttributes mesh = Generate(voxel, neighbors, {VoxelFaceDirection::Bottom, VoxelFaceDirection::Top},
                                            VoxelInnerFillMode::OnlyGlobal);

  const std::vector<glm::vec2> expectedUvs = {{0, 0.5f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_EQ(mesh.Uvs, expectedUvs);
  // Bottom has no neighbour and takes the outer marks 3 and 2; Top is covered and takes the inner
  // 1 and 0. In both, x is 0 and 1 across each pair of corners.
  const std::vector<glm::vec2> expectedMarks = {{0, 3}, {1, 3}, {0, 2}, {1, 2}, {0, 1}, {1, 1}, {0, 0}, {1, 0}};
  EXPECT_EQ(mesh.Uvs2, expectedMarks);
}

TEST_F(FaceGeneratorTest, FillModesDecideWhichFacesAreOuter) {
  GridVoxel& voxel = MakeVoxel({0, 0, 0}, glm::vec3(0.0f));
  GridVoxel& inModel = MakeVoxel({0, 0, 1}, glm::vec3(0.0f, 0.0f, 1.0f));
  // Made on the stack and not through MakeVoxel, so the map has no entry for it.
  GridVoxel stray;  // a neighbour that is no voxel of the model
  stray.Grid = {5, 5, 5};
  struct Case {
    const char* Name;
    VoxelInnerFillMode Mode;
    GridVoxel* Local;
    GridVoxel* Global;
    bool Outer;
  };
  // With GlobalAndLocal a face is outer when there is no neighbour, or when the neighbour is in
  // the model but in another part; a neighbour foreign to the model makes it inner. With
  // OnlyGlobal the local entry is ignored and any global neighbour makes the face inner.
  const Case cases[] = {
      {"no neighbour", VoxelInnerFillMode::GlobalAndLocal, nullptr, nullptr, true},
      {"neighbour in another part", VoxelInnerFillMode::GlobalAndLocal, nullptr, &inModel, true},
      {"neighbour in the same part", VoxelInnerFillMode::GlobalAndLocal, &inModel, &inModel, false},
      {"neighbour outside the model", VoxelInnerFillMode::GlobalAndLocal, nullptr, &stray, false},
      {"global only, none", VoxelInnerFillMode::OnlyGlobal, &inModel, nullptr, true},
      {"global only, another part", VoxelInnerFillMode::OnlyGlobal, nullptr, &inModel, false},
  };
  for (const Case& c : cases) {
    Neighbors neighbors = NoNeighbors();
    neighbors[VoxelFaceDirection::Front] = {c.Local, c.Global};
    const VoxelMeshAttributes mesh = Generate(voxel, neighbors, {VoxelFaceDirection::Front}, c.Mode);
    ASSERT_EQ(mesh.Uvs2.size(), 4u) << c.Name;
    // The first corner is enough to tell the two apart, since it carries the upper mark: 3 on an
    // outer face, 1 on an inner one.
    EXPECT_EQ(mesh.Uvs2[0].y, c.Outer ? 3.0f : 1.0f) << c.Name;
  }
}

TEST_F(FaceGeneratorTest, BadInputFailsTheWholeGeneration) {
  // Four coordinates are enough for one outer face and no more, which the last of the failing
  // calls relies on.
  GridVoxel& voxel = MakeVoxel({0, 0, 0}, glm::vec3(0.0f), 1.0f, 1.0f, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  Neighbors onlyFront;
  onlyFront[VoxelFaceDirection::Front] = {};
  try {
    // Front is in the table and Left is not, so one direction without an entry fails the call even
    // though the other could be built.
    Generate(voxel, onlyFront, {VoxelFaceDirection::Front, VoxelFaceDirection::Left});
    FAIL() << "a direction without neighbours entry was accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "invalid direction");
  }
  try {
    // The cast puts a value into the enum that matches none of its modes, which the language
    // permits for a scoped enum.
    Generate(voxel, onlyFront, {VoxelFaceDirection::Front}, static_cast<VoxelInnerFillMode>(7));
    FAIL() << "an unknown fill mode was accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "invalid fill mode.");
  }
  // Four coordinates serve the outer face at position 0 only.
  EXPECT_THROW(Generate(voxel, NoNeighbors(), {VoxelFaceDirection::Front, VoxelFaceDirection::Back}), std::out_of_range);

  // Asking for no faces is not an error and gives a mesh whose arrays are all empty.
  const VoxelMeshAttributes empty = Generate(voxel, NoNeighbors(), {});
  EXPECT_TRUE(empty.Vertices.empty() && empty.Uvs.empty() && empty.Uvs2.empty() && empty.Triangles.empty() &&
              empty.Normals.empty());
}

}  // namespace
