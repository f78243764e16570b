#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "tests/mine/MineTestWorld.h"

namespace {

using mine_testing::MineTestWorld;
using MineSytem::MineContainer;
using Type = MineSytem::MineContainer::MineBlockType;

std::set<std::pair<int, int>> ProxyCells(const MineContainer& c) {
  std::set<std::pair<int, int>> cells;
  for (const auto& block : c.CurrentMineBlockEntityProxies())
    cells.insert({block.GridCell2D().X, block.GridCell2D().Y});
  return cells;
}

engine::Color32 MaskTexel(const MineContainer& c, int x, int y) {
  return c.Cover().MaskController().Texel(x, y);
}

// Every exposed block has one collider at its centre, nothing else has one, and the wall mesh has
// four faces per exposed block.
void ExpectWallsMatchBlocks(const MineContainer& c) {
  int proxies = 0;
  for (const auto& cell : c.Grid2D().GridCells()) {
    ASSERT_NE(c.GetMineBlock(cell), nullptr);
    const Type type = *c.GetMineBlockType(cell);
    const engine::BoxCollider2D* box = c.Colliders().FindCollider(cell);
    if (type == Type::EntityProxy) {
      ++proxies;
      ASSERT_NE(box, nullptr) << cell.X << "," << cell.Y;
      EXPECT_EQ(box->Offset(), c.GetGridCellLocalPosition(cell, true));
      EXPECT_EQ(box->Size(), c.CellSize());
    } else {
      EXPECT_EQ(box, nullptr) << cell.X << "," << cell.Y;
    }
  }
  EXPECT_EQ(c.CurrentMineBlockEntityProxies().size(), proxies);
  EXPECT_EQ(MineTestWorld::LiveBoxes(c), proxies);
  EXPECT_EQ(c.Colliders().ColliderCount(), proxies);
  EXPECT_EQ(c.WallMesh()->VertexCount(), 16 * proxies);
  EXPECT_EQ(c.WallMesh()->Triangles().size(), static_cast<size_t>(24 * proxies));
}

class MineContainerTest : public ::testing::Test {
 protected:
  MineTestWorld mine;
  engine::LogCapture log;
};

TEST_F(MineContainerTest, AFreshFieldIsSolidRockExposedOnlyOnItsOuterBorder) {
  const MineContainer& corner = mine.Container(0, 0);
  std::set<std::pair<int, int>> border;
  for (int i = 0; i < 8; ++i) {
    border.insert({i, 0});
    border.insert({0, i});
  }
  EXPECT_EQ(ProxyCells(corner), border);  // 16 - 1 = 15 blocks
  EXPECT_EQ(corner.CurrentMineBlockEntities().size(), 64);
  EXPECT_TRUE(ProxyCells(mine.Container(1, 1)).empty());
  EXPECT_EQ(ProxyCells(mine.Container(3, 2)).size(), 8u);

  // Levels are queued while the rock is laid and drawn by the first update.
  mine.manager->ManualUpdate();
  int exposed = 0;
  for (const MineContainer* c : mine.manager->MineContainers()) {
    exposed += c->CurrentMineBlockEntityProxies().size();
    ExpectWallsMatchBlocks(*c);
    // The face is solid, each texel in its block's level band.
    for (const auto& block : c->CurrentMineBlockEntities()) {
      const auto t = MaskTexel(*c, block.GridCell2D().X, block.GridCell2D().Y);
      EXPECT_EQ(t.a, 255);
      EXPECT_EQ(t.g, c->Cover().MaskController().LevelBand(block.Level()));
    }
  }
  EXPECT_EQ(exposed, 4 * 32 - 4);
}

TEST_F(MineContainerTest, BreakingABuriedBlockCutsAHoleAndExposesItsNeighbours) {
  MineContainer& c = mine.Container(1, 1);
  const auto& cell = MineTestWorld::Cell(c, 3, 3);
  const auto* block = static_cast<const MineSytem::MineBlockEntity*>(c.GetMineBlock(cell));
  const MineSytem::MineBlockData kind = block->InitialMineBlockData();
  ASSERT_TRUE(MineTestWorld::Mark(c, 3, 3));

  // Two-phase: nothing changes until the container's update.
  EXPECT_EQ(MineTestWorld::Type(c, 3, 3), Type::EntityVirtual);
  const auto rebuilds = c.WallMeshRebuildCount();
  const auto uploads = c.Cover().MaskTexture()->ApplyCount();

  const auto& info = c.ManualUpdate();
  ASSERT_EQ(info.BrokenMineInfos.size(), 1u);
  const MineSytem::BrokenMineInfo& broken = info.BrokenMineInfos[0];
  EXPECT_EQ(broken.WorldPosition, glm::vec3(8 + 3.5f, 8 + 3.5f, 0));
  EXPECT_EQ(broken.InitialMineBlockData.Level, kind.Level);
  EXPECT_EQ(broken.InitialMineBlockData.Score, kind.Score);
  EXPECT_EQ(broken.Score, 1);
  EXPECT_FALSE(broken.IsRare);
  EXPECT_EQ(broken.NeedsBreakCauser.WorldPosition, broken.WorldPosition);

  EXPECT_EQ(MineTestWorld::Type(c, 3, 3), Type::Limit);
  EXPECT_EQ(MaskTexel(c, 3, 3).a, 0);
  EXPECT_EQ(ProxyCells(c), (std::set<std::pair<int, int>>{{3, 4}, {4, 3}, {3, 2}, {2, 3}}));
  ExpectWallsMatchBlocks(c);
  EXPECT_EQ(c.WallMeshRebuildCount(), rebuilds + 1);
  EXPECT_EQ(c.Cover().MaskTexture()->ApplyCount(), uploads + 1);

  // The next update has nothing to do.
  EXPECT_TRUE(c.ManualUpdate().BrokenMineInfos.empty());
  EXPECT_EQ(c.WallMeshRebuildCount(), rebuilds + 1);
  EXPECT_EQ(c.Cover().MaskTexture()->ApplyCount(), uploads + 1);
}

// Each side shows its band's rim along the edge it shares with the face: its near edge has the face's
// edge texels, and it reaches only an eighth into the band, where no ore is painted.
TEST_F(MineContainerTest, TheWallMeshGivesEveryExposedBlockFourFacesInItsAtlasBand) {
  MineContainer& c = mine.Container(1, 1);
  ASSERT_TRUE(MineTestWorld::Mark(c, 3, 3));
  c.ManualUpdate();
  // The first exposed block in cell order is (3, 2): centre (3.5, 2.5), half size 0.5.
  const auto& first = *c.CurrentMineBlockEntityProxies().begin();
  ASSERT_EQ(first.GridCell2D().X, 3);
  ASSERT_EQ(first.GridCell2D().Y, 2);
  const engine::Mesh& mesh = *c.WallMesh();
  const glm::vec3 expected[16] = {
      {3, 2, .5f},  {3, 3, .5f},  {3, 2, -.5f}, {3, 3, -.5f},  // left
      {3, 3, -.5f}, {3, 3, .5f},  {4, 3, -.5f}, {4, 3, .5f},   // top
      {3, 2, .5f},  {3, 2, -.5f}, {4, 2, .5f},  {4, 2, -.5f},  // bottom
      {4, 2, -.5f}, {4, 3, -.5f}, {4, 2, .5f},  {4, 3, .5f},   // right
  };
  const glm::vec3 normals[4] = {{-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}};
  const auto u = [&](float a) { return (static_cast<float>(first.Level() - 1) + a) / 3.0f; };
  const glm::vec2 uvs[16] = {
      {u(.125f), 0}, {u(.125f), 1}, {u(0), 0}, {u(0), 1},          // left: u from the band's left
      {u(0), 1}, {u(0), .875f}, {u(1), 1}, {u(1), .875f},          // top: v from the band's top
      {u(0), .125f}, {u(0), 0}, {u(1), .125f}, {u(1), 0},          // bottom: v from its bottom
      {u(1), 0}, {u(1), 1}, {u(.875f), 0}, {u(.875f), 1},          // right: u from its right
  };
  for (int v = 0; v < 16; ++v) {
    EXPECT_EQ(mesh.Vertices()[static_cast<size_t>(v)], expected[v]) << v;
    EXPECT_EQ(mesh.Normals()[static_cast<size_t>(v)], normals[v / 4]) << v;
    const glm::vec2 uv = mesh.UVs()[static_cast<size_t>(v)];
    EXPECT_NEAR(uv.x, uvs[v].x, 1e-6f) << v;
    EXPECT_NEAR(uv.y, uvs[v].y, 1e-6f) << v;
  }
  const std::uint32_t tris[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(mesh.Triangles()[static_cast<size_t>(i)], tris[i]) << i;
  EXPECT_TRUE(mesh.IsConsistent());
}

TEST_F(MineContainerTest, BreaksOnAContainerEdgeExposeBlocksOfTheNeighbour) {
  struct Case {
    int X, Y;              // broken cell of container (1, 1)
    glm::ivec2 Neighbour;  // container that gets an exposed block
    int NX, NY;            // its cell
  };
  const Case cases[] = {
      {3, 7, {1, 2}, 3, 0},  // top row -> bottom row of the container above
      {0, 3, {0, 1}, 7, 3},  // left column -> right column of the container to the left
      {7, 5, {2, 1}, 0, 5},  // right column -> left column of the container to the right
      {2, 0, {1, 0}, 2, 7},  // bottom row -> top row of the container below
  };
  for (const Case& k : cases) {
    MineTestWorld fresh;
    MineContainer& c = fresh.Container(1, 1);
    MineContainer& n = fresh.Container(k.Neighbour.x, k.Neighbour.y);
    ASSERT_EQ(MineTestWorld::Type(n, k.NX, k.NY), Type::EntityVirtual);
    n.WallMesh();
    const auto revision = n.WallRevision();
    const auto rebuilds = n.WallMeshRebuildCount();
    ASSERT_TRUE(MineTestWorld::Mark(c, k.X, k.Y));
    fresh.manager->ManualUpdate();
    EXPECT_EQ(MineTestWorld::Type(n, k.NX, k.NY), Type::EntityProxy) << k.X << "," << k.Y;
    ASSERT_NE(n.Colliders().FindCollider(MineTestWorld::Cell(n, k.NX, k.NY)), nullptr);
    // The neighbour's walls show the new block in the same frame, whether it updates before or
    // after the container that broke, and are built once.
    EXPECT_EQ(n.WallRevision(), revision + 1) << k.X << "," << k.Y;
    ExpectWallsMatchBlocks(n);
    fresh.manager->ManualUpdate();
    ExpectWallsMatchBlocks(n);
    EXPECT_EQ(n.WallMeshRebuildCount(), rebuilds + 1) << k.X << "," << k.Y;
  }
}

TEST_F(MineContainerTest, BlocksMarkedInOneFrameBreakInOneUpdateWithOneRebuild) {
  MineContainer& c = mine.Container(1, 2);
  c.WallMesh();
  const auto revision = c.WallRevision();
  const auto rebuilds = c.WallMeshRebuildCount();
  // Two far apart, and two adjacent ones that expose each other while the update runs.
  for (auto [x, y] : {std::pair{1, 1}, std::pair{6, 6}, std::pair{3, 4}, std::pair{4, 4}}) {
    ASSERT_TRUE(MineTestWorld::Mark(c, x, y));
  }
  const auto& info = c.ManualUpdate();
  ASSERT_EQ(info.BrokenMineInfos.size(), 4u);
  // Reported in cell order.
  EXPECT_EQ(info.BrokenMineInfos[0].WorldPosition, glm::vec3(8 + 1.5f, 16 + 1.5f, 0));
  EXPECT_EQ(info.BrokenMineInfos[1].WorldPosition, glm::vec3(8 + 3.5f, 16 + 4.5f, 0));
  EXPECT_EQ(info.BrokenMineInfos[2].WorldPosition, glm::vec3(8 + 4.5f, 16 + 4.5f, 0));
  EXPECT_EQ(info.BrokenMineInfos[3].WorldPosition, glm::vec3(8 + 6.5f, 16 + 6.5f, 0));
  EXPECT_EQ(c.WallRevision(), revision + 1);
  EXPECT_EQ(c.WallMeshRebuildCount(), rebuilds) << "nothing read the walls yet";
  ExpectWallsMatchBlocks(c);
  c.WallMesh();
  EXPECT_EQ(c.WallMeshRebuildCount(), rebuilds + 1);
  for (auto [x, y] : {std::pair{1, 1}, std::pair{6, 6}, std::pair{3, 4}, std::pair{4, 4}}) {
    EXPECT_EQ(MineTestWorld::Type(c, x, y), Type::Limit) << x << "," << y;
    EXPECT_EQ(MaskTexel(c, x, y).a, 0);
  }
  // No wall is left between the two adjacent holes.
  EXPECT_EQ(ProxyCells(c).count({3, 4}) + ProxyCells(c).count({4, 4}), 0u);
  EXPECT_EQ(ProxyCells(c).size(), 4u + 4u + 6u);
  ExpectWallsMatchBlocks(c);
}

TEST_F(MineContainerTest, AMarkSurvivesExposureByANeighbourThatUpdatedFirst) {
  // (0, 1) updates before (1, 1). Its break exposes (1, 1)'s already marked block (0, 3), whose
  // digger was paid when it marked it: the block must still break in this frame.
  MineContainer& left = mine.Container(0, 1);
  MineContainer& right = mine.Container(1, 1);
  ASSERT_TRUE(MineTestWorld::Mark(right, 0, 3));
  ASSERT_TRUE(MineTestWorld::Mark(left, 7, 3));
  const auto& info = mine.manager->ManualUpdate();
  EXPECT_EQ(info.ContainerBrokenMineInfoList[4].BrokenMineInfoList.size(), 1u);
  EXPECT_EQ(info.ContainerBrokenMineInfoList[5].BrokenMineInfoList.size(), 1u);
  EXPECT_EQ(MineTestWorld::Type(right, 0, 3), Type::Limit);
  EXPECT_EQ(MineTestWorld::Type(left, 7, 3), Type::Limit);
}

TEST_F(MineContainerTest, DamageTakenWhileBuriedIsLostWhenTheBlockIsExposed) {
  MineContainer& c = mine.Container(2, 2);
  const auto& cell = MineTestWorld::Cell(c, 5, 5);
  auto info = c.ApplyDamageMineBlock(cell, 60, {}, nullptr);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->IsNeedsBreak);
  ASSERT_TRUE(MineTestWorld::Mark(c, 5, 4));
  c.ManualUpdate();
  ASSERT_EQ(MineTestWorld::Type(c, 5, 5), Type::EntityProxy);
  const auto* exposed = static_cast<const MineSytem::MineBlockEntity*>(c.GetMineBlock(cell));
  EXPECT_EQ(exposed->HitPoint(), exposed->InitialMineBlockData().HitPoint);
  EXPECT_FALSE(exposed->IsNeedsBreak());
}

TEST_F(MineContainerTest, EmptyCellsForeignCellsAndBadTypesChangeNothing) {
  MineContainer& c = mine.Container(1, 1);
  ASSERT_TRUE(MineTestWorld::Mark(c, 2, 2));
  c.ManualUpdate();
  const auto& hole = MineTestWorld::Cell(c, 2, 2);
  EXPECT_FALSE(c.ApplyDamageMineBlock(hole, INT_MAX, {}, nullptr));
  // A cell of another container, even at the same coordinates, is not this container's.
  const auto& foreign = MineTestWorld::Cell(mine.Container(2, 1), 5, 5);
  EXPECT_FALSE(c.ApplyDamageMineBlock(foreign, INT_MAX, {}, nullptr));
  EXPECT_FALSE(c.TryReplaceNearestBlock(foreign));
  EXPECT_EQ(MineTestWorld::Type(mine.Container(2, 1), 5, 5), Type::EntityVirtual);

  const auto kind = mine.manager->Configuration().GetMineBlockDataByLevel(1);
  log.Clear();
  c.SetGridCellToMineBlock(Type::EntityProxy, hole, kind);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "mine block has been limit type."));
  EXPECT_EQ(MineTestWorld::Type(c, 2, 2), Type::Limit);

  const auto& solid = MineTestWorld::Cell(c, 6, 6);
  EXPECT_THROW(c.SetGridCellToMineBlock(static_cast<Type>(7), solid, kind), std::invalid_argument);
  EXPECT_EQ(MineTestWorld::Type(c, 6, 6), Type::EntityVirtual);

  // Burying an exposed block again takes its wall collider away.
  c.SetGridCellToMineBlock(Type::EntityVirtual, MineTestWorld::Cell(c, 2, 3), kind);
  c.ManualUpdate();
  ExpectWallsMatchBlocks(c);
}

TEST_F(MineContainerTest, RegenerationRestoresSolidRockAndForgetsPendingMarks) {
  MineContainer& c = mine.Container(1, 1);
  ASSERT_TRUE(MineTestWorld::Mark(c, 4, 4));
  c.ManualUpdate();
  ASSERT_TRUE(MineTestWorld::Mark(c, 1, 1));  // marked, then regenerated before its update
  const auto regenerations = c.RegenerationCount();
  c.ResetState(false);
  EXPECT_EQ(c.RegenerationCount(), regenerations + 1);
  EXPECT_EQ(c.CurrentMineBlockEntities().size(), 64);
  EXPECT_TRUE(ProxyCells(c).empty());
  EXPECT_TRUE(c.ManualUpdate().BrokenMineInfos.empty());
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(MaskTexel(c, x, y).a, 255);
  }
  mine.world->Frames(1);  // destroyed colliders go at the end of the frame
  ExpectWallsMatchBlocks(c);
}

}  // namespace
