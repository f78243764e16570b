/*
 * Tests the two per-cell surfaces of a mine container: the mask texture that shows holes and level
 * bands, and the box colliders of its blocks. The mask tests queue holes and levels, call Draw to
 * write them, then read the texels back and compare the texture's apply and upload counters. The
 * collider tests share a fixture that puts a composite and a controller on one scene object and
 * look boxes up by grid cell. The last test puts two masks on one texture and checks that each
 * stays inside its own region.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CompositeCollider2D.h"
#include "engine/render/Texture2D.h"
#include "mine/Grid2D.h"
#include "mine/MineBlockColliderController.h"
#include "mine/MineMaskTextureController.h"
#include "tests/mine/MineTestWorld.h"

namespace {

using engine::Color32;
using MineSytem::MineMaskTextureController;

// Texels lie row by row, so a cell's index is y * width + x: cell (2, 1) of an 8-wide mask is
// texel 10.
Color32 Texel(const MineMaskTextureController& mask, int index) {
  return mask.MaskTexture()->Pixels()[static_cast<size_t>(index)];
}

TEST(MineMaskTextureTest, AFreshMaskIsOpaqueBlackPointFilteredRock) {
  MineMaskTextureController mask;
  mask.Initialize(8, 8, 4);
  mask.Reset();
  ASSERT_EQ(mask.MaskTexture()->Width(), 8);
  ASSERT_EQ(mask.MaskTexture()->Height(), 8);
  EXPECT_EQ(mask.MaskTexture()->Filter(), engine::FilterMode::Point);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Texel(mask, i), Color32(0, 0, 0, 255)) << i;
  EXPECT_TRUE(mask.IsArea(7, 7));
  EXPECT_FALSE(mask.IsArea(8, 0));
  EXPECT_FALSE(mask.IsArea(0, -1));
}

// The green value is 255 / AtlasNum * (Level - 1), rounded. With four bands, level 2 gives 63.75,
// so 64, level 3 gives 127.5, so 128, and level 4 gives 191.25, so 191.
TEST(MineMaskTextureTest, LevelBandsRoundHalvesToEven) {
  struct Case {
    int AtlasNum, Level, G;
  };
  const Case cases[] = {{4, 1, 0},
                        {4, 2, 64},
                        {4, 3, 128},
                        {4, 4, 191},
                        {3, 2, 85},
                        {3, 3, 170},
                        {1, 1, 0},
                        // Out of the configured range: clamped to the nearest band, never wrapped.
                        {4, 0, 0},
                        {4, 9, 191}};
  for (const Case& c : cases) {
    // A new mask for each case keeps one band from showing up in the next. Cell (1, 1) of a 2 x 2
    // mask is texel 3.
    MineMaskTextureController mask;
    mask.Initialize(2, 2, c.AtlasNum);
    mask.Reset();
    mask.SetLevelPoint(1, 1, c.Level);
    mask.Draw();
    EXPECT_EQ(Texel(mask, 3), Color32(0, c.G, 0, 255)) << "atlas " << c.AtlasNum << " level " << c.Level;
  }
}

TEST(MineMaskTextureTest, HolesClearAlphaOnlyAndComeBeforeLevels) {
  MineMaskTextureController mask;
  mask.Initialize(8, 8, 4);
  mask.Reset();
  mask.SetLevelPoint(2, 1, 3);
  mask.Draw();
  ASSERT_EQ(Texel(mask, 10), Color32(0, 128, 0, 255));

  // The band was written by an earlier draw, so this one shows that a hole changes only alpha:
  // green stays 128.
  mask.AddMaskPoint(2, 1);
  mask.Draw();
  EXPECT_EQ(Texel(mask, 10), Color32(0, 128, 0, 0));
  EXPECT_EQ(Texel(mask, 11), Color32(0, 0, 0, 255));

  // Broken and re-levelled in one batch: the hole stays, the band changes. The later level for
  // the same texel wins.
  mask.AddMaskPoint(5, 5);
  mask.SetLevelPoint(5, 5, 2);
  mask.SetLevelPoint(5, 5, 4);
  mask.Draw();
  EXPECT_EQ(Texel(mask, 45), Color32(0, 191, 0, 0));

  // Outside the texture: ignored.
  mask.AddMaskPoint(8, 0);
  // The draw above emptied the queue, so a count of zero below means the out-of-range hole was
  // dropped rather than stored.
  mask.SetLevelPoint(-1, 0, 2);
  EXPECT_EQ(mask.PendingHoleCount(), 0);
}

TEST(MineMaskTextureTest, ChangesAreBatchedIntoOneUploadAndQuietDrawsUploadNothing) {
  MineMaskTextureController mask;
  mask.Initialize(8, 8, 4);
  mask.Reset();
  const engine::Texture2D& texture = *mask.MaskTexture();
  // Reset uploads too, so the baselines are taken after it and later checks compare differences.
  const auto applies = texture.ApplyCount();
  const auto version = texture.UploadVersion();

  mask.Draw();
  EXPECT_EQ(texture.ApplyCount(), applies);
  EXPECT_EQ(texture.UploadVersion(), version);

  for (int i = 0; i < 8; ++i) {
    mask.AddMaskPoint(i, 3);
    mask.SetLevelPoint(i, 4, 2);
  }
  EXPECT_EQ(texture.ApplyCount(), applies);  // queued, not yet written
  EXPECT_EQ(Texel(mask, 3 * 8).a, 255);
  mask.Draw();
  EXPECT_EQ(texture.ApplyCount(), applies + 1);
  EXPECT_EQ(texture.UploadVersion(), version + 1);
  mask.Draw();
  EXPECT_EQ(texture.ApplyCount(), applies + 1);

  // Fill uploads at once and leaves what is queued for the next draw.
  mask.AddMaskPoint(0, 0);
  mask.Reset();
  // One apply came from the batched draw and one from this Reset. The hole queued before the Reset
  // survives it and appears at the next Draw, so a reset alone does not discard pending changes.
  EXPECT_EQ(texture.ApplyCount(), applies + 2);
  EXPECT_EQ(Texel(mask, 0).a, 255);
  mask.Draw();
  EXPECT_EQ(Texel(mask, 0).a, 0);
}

class MineColliderTest : public ::testing::Test {
 protected:
  MineColliderTest() {
    mine_testing::RegisterAll(world.registry);
    grid.Initialize(4, 4);
    engine::SceneObject& object = world.GetScene().CreateObject("Colliders");
    composite = &object.AddComponent<engine::CompositeCollider2D>();
    composite->SetMaterial({0.0f, 0.25f});
    controller = &object.AddComponent<MineSytem::MineBlockColliderController>();
    controller->Initialize(grid);
  }
  // A removed box stays in the component list until a frame runs, so those being destroyed are
  // left out of the count.
  int LiveBoxes() const {
    int n = 0;
    for (const auto& c : controller->ColliderObject()->Components()) {
      if (dynamic_cast<engine::BoxCollider2D*>(c.get()) && !c->IsDestroying()) ++n;
    }
    return n;
  }

  testing_support::TestWorld world;
  GridData::Grid2D grid;
  engine::CompositeCollider2D* composite = nullptr;
  MineSytem::MineBlockColliderController* controller = nullptr;
};

TEST_F(MineColliderTest, OneBoxPerCellWithTheCompositesMaterial) {
  EXPECT_FALSE(composite->IsEnabled());
  controller->AddCollider(*grid.GetGridCell(1, 2), {1.5f, 2.5f}, {1, 1});
  controller->AddCollider(*grid.GetGridCell(1, 2), {1.5f, 2.5f}, {2, 2});  // same cell: resized, not doubled
  controller->AddCollider(*grid.GetGridCell(3, 0), {3.5f, 0.5f}, {1, 1});
  EXPECT_EQ(LiveBoxes(), 2);
  EXPECT_EQ(controller->ColliderCount(), 2);
  engine::BoxCollider2D* box = controller->FindCollider(*grid.GetGridCell(1, 2));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Offset(), glm::vec2(1.5f, 2.5f));
  EXPECT_EQ(box->Size(), glm::vec2(2, 2));
  EXPECT_EQ(box->Material(), (engine::PhysicsMaterial2D{0.0f, 0.25f}));

  controller->RemoveCollider(*grid.GetGridCell(0, 0));  // none there: nothing happens
  EXPECT_EQ(LiveBoxes(), 2);
  // A cell of another grid (a neighbour's, with the same coordinates) is not one of this grid's.
  GridData::Grid2D other;
  other.Initialize(4, 4);
  // Cells are told apart by object, not by coordinates: the other grid's (1, 2) neither finds nor
  // removes the box held for this grid's (1, 2).
  controller->AddCollider(*other.GetGridCell(3, 3), {3.5f, 3.5f}, {1, 1});
  controller->RemoveCollider(*other.GetGridCell(1, 2));
  EXPECT_EQ(LiveBoxes(), 2);
  EXPECT_EQ(controller->FindCollider(*other.GetGridCell(1, 2)), nullptr);
  controller->RemoveCollider(*grid.GetGridCell(1, 2));
  EXPECT_EQ(LiveBoxes(), 1);
  EXPECT_EQ(controller->FindCollider(*grid.GetGridCell(1, 2)), nullptr);

  controller->ResetStates();
  EXPECT_EQ(LiveBoxes(), 0);
  EXPECT_EQ(controller->ColliderCount(), 0);
  // ResetStates only marks the boxes for destruction; the frame takes them out of the list.
  world.Frames(1);
  EXPECT_TRUE(controller->ColliderObject()->Components().size() == 2u);  // composite and controller only
}

// Masks that share one texture (the field's) each write, fill and upload their own region only.
TEST(MineMaskTextureControllerTest, MasksSharingATextureKeepToTheirOwnRegion) {
  // The unusual fill colour marks texels no mask has written. Initialize leaves it in place, and
  // only Reset or Draw replaces it.
  engine::Texture2D shared(8, 4, engine::Color32(1, 2, 3, 4));
  MineSytem::MineMaskTextureController left, right;
  left.Initialize(4, 4, 4, shared, {0, 0});
  right.Initialize(4, 4, 4, shared, {4, 0});
  shared.Apply();
  // Taking the region also clears it, so this call discards the setup's changes and the next one
  // reports only what right.Reset() touched.
  shared.TakeUploadRegion();
  right.Reset();
  EXPECT_EQ(shared.GetPixel(3, 3), engine::Color32(1, 2, 3, 4)) << "the left half is not the right mask's";
  EXPECT_EQ(shared.GetPixel(4, 0), engine::Color32(0, 0, 0, 255));
  const engine::TextureRegion filled = shared.TakeUploadRegion();
  EXPECT_EQ((std::array<int, 4>{filled.X, filled.Y, filled.Width, filled.Height}),
            (std::array<int, 4>{4, 0, 4, 4}));

  // Points are local to the mask: (2, 1) plus the offset (4, 0) lands on shared texel (6, 1), and
  // the upload shrinks to that single texel.
  right.AddMaskPoint(2, 1);
  right.SetLevelPoint(2, 1, 3);
  right.Draw();
  EXPECT_EQ(right.Texel(2, 1), engine::Color32(0, 128, 0, 0));
  EXPECT_EQ(shared.GetPixel(6, 1), engine::Color32(0, 128, 0, 0));
  const engine::TextureRegion drawn = shared.TakeUploadRegion();
  EXPECT_EQ((std::array<int, 4>{drawn.X, drawn.Y, drawn.Width, drawn.Height}),
            (std::array<int, 4>{6, 1, 1, 1}));
  EXPECT_EQ(left.Texel(2, 1), engine::Color32(1, 2, 3, 4));

  MineSytem::MineMaskTextureController outside;
  // The region must fit the texture: offset 5 plus width 4 reaches 9, past the width of 8.
  EXPECT_THROW(outside.Initialize(4, 4, 4, shared, {5, 0}), std::invalid_argument);
}

}  // namespace
