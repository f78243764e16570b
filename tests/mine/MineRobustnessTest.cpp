#include <gtest/gtest.h>

#include <climits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "tests/mine/MineTestWorld.h"

namespace {

using mine_testing::MineTestWorld;
using MineSytem::MineContainer;
using Type = MineSytem::MineContainer::MineBlockType;

// The container invariants: one occupant per cell, counts that agree, one box per exposed block
// at its centre and none elsewhere.
void ExpectConsistent(const MineContainer& c, bool collidersFlushed) {
  int proxies = 0, solid = 0;
  for (const auto& cell : c.Grid2D().GridCells()) {
    const auto* block = c.GetMineBlock(cell);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(&block->GridCell2D(), &cell);
    const Type type = *c.GetMineBlockType(cell);
    solid += type != Type::Limit;
    proxies += type == Type::EntityProxy;
    const engine::BoxCollider2D* box = c.Colliders().FindCollider(cell);
    ASSERT_EQ(box != nullptr, type == Type::EntityProxy)
        << c.Object().Name() << " " << cell.X << "," << cell.Y;
    if (box) {
      ASSERT_FALSE(box->IsDestroying());
      ASSERT_EQ(box->Offset(), c.GetGridCellLocalPosition(cell, true));
    }
  }
  ASSERT_EQ(c.CurrentMineBlockEntities().size(), solid);
  ASSERT_EQ(c.CurrentMineBlockEntityProxies().size(), proxies);
  ASSERT_EQ(c.Colliders().ColliderCount(), proxies);
  if (collidersFlushed) {
    ASSERT_EQ(MineTestWorld::LiveBoxes(c), proxies);
  }
}

// Random digging, direct damage, foreign cells and shifts on every axis, frame after frame, with
// the physics stepping: nothing may break the invariants or crash.
TEST(MineRobustnessTest, AnySequenceOfDamageBreaksAndShiftsKeepsTheFieldConsistent) {
  MineTestWorld::Options options;
  options.Config = mine_testing::TestConfig(5, 6, 1, 2, 0.75f);  // C = 5, L = 2, K = 1: shifts of 2
  MineTestWorld mine(options);
  engine::LogCapture log;  // keeps the expected warnings out of the output
  MineSytem::InfiniteMineManager& m = *mine.manager;
  engine::Random random(20240611);
  const glm::vec2 all = m.AllContainerSize();
  MineSytem::MineBlocksInRange inRange;
  int broken = 0, shifts = 0;

  for (int frame = 0; frame < 240; ++frame) {
    // Diggers: break everything in a random circle, as the level does.
    for (int d = 0; d < 3; ++d) {
      const glm::vec3 p(random.Range(-2.0f, all.x + 2.0f), random.Range(-2.0f, all.y + 2.0f), 0.0f);
      m.GetMineBlockEntitiesInRange(p, random.Range(0.0f, 3.0f), random.Range(0, 2) == 1, inRange);
      for (const auto& entry : inRange) {
        for (MineSytem::MineBlockEntity* block : entry.MineBlocks) {
          entry.MineContainer->ApplyDamageMineBlock(block->GridCell2D(), INT_MAX, p, nullptr);
        }
      }
    }
    // Odd hits: partial damage, cells of other containers, replacements by hand.
    MineContainer& a = *m.MineContainers()[static_cast<size_t>(random.Range(0, 25))];
    MineContainer& b = *m.MineContainers()[static_cast<size_t>(random.Range(0, 25))];
    const auto& cell = *a.Grid2D().GetGridCell(random.Range(0, 6), random.Range(0, 6));
    b.ApplyDamageMineBlock(cell, random.Range(-50, 150), {}, nullptr);
    if (random.Range(0, 10) == 0) {
      a.SetGridCellToMineBlock(static_cast<Type>(random.Range(0, 3)), cell,
                               m.Configuration().GetMineBlockDataByLevel(random.Range(1, 4)));
    }
    if (random.Range(0, 20) == 0) a.TryReplaceNearestBlock(*b.Grid2D().GetGridCell(random.Range(0, 6), 0));

    for (const auto& container : m.ManualUpdate().ContainerBrokenMineInfoList) {
      broken += static_cast<int>(container.BrokenMineInfoList.size());
    }
    // The player's box, now and then over one or more edges.
    const float cx = random.Range(0.0f, all.x), cy = random.Range(0.0f, all.y),
                half = random.Range(0.5f, 12.0f);
    m.CheckIsOverEdgeLimitMinX(cx - half);
    m.CheckIsOverEdgeLimitMinY(cy - half);
    m.CheckIsOverEdgeLimitMaxX(cx + half);
    m.CheckIsOverEdgeLimitMaxY(cy + half);
    if (m.IsNeedsReset() && random.Range(0, 3) == 0) {
      m.ResetState();
      ++shifts;
    }
    for (const MineContainer* c : m.MineContainers()) ExpectConsistent(*c, false);
    mine.world->Frames(1);
    for (const MineContainer* c : m.MineContainers()) ExpectConsistent(*c, true);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(broken, 100);
  EXPECT_GT(shifts, 5);

  // Once every regeneration is done and a quiet update has drawn everything, face, mesh and blocks
  // agree: holes exactly where cells are empty, level bands where blocks stand.
  while (!m.NeedsDelayResetMineContainers().empty()) m.ManualUpdate();
  m.ManualUpdate();
  for (const MineContainer* c : m.MineContainers()) {
    const MineSytem::MineMaskTextureController& mask = c->Cover().MaskController();
    for (const auto& cell : c->Grid2D().GridCells()) {
      const engine::Color32 t = mask.Texel(cell.X, cell.Y);
      const auto* block = c->GetMineBlock(cell);
      if (*c->GetMineBlockType(cell) == Type::Limit) {
        EXPECT_EQ(t.a, 0);
      } else {
        EXPECT_EQ(t.a, 255);
        EXPECT_EQ(t.g, c->Cover().MaskController().LevelBand(
                           static_cast<const MineSytem::MineBlockEntity*>(block)->Level()));
      }
    }
    EXPECT_EQ(c->WallMesh()->VertexCount(), 16 * c->CurrentMineBlockEntityProxies().size());
  }
}

}  // namespace
