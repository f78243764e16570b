// The generated assets as the game gets them from the assets folder: they load, and they have
// the shapes and looks the game relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "MeshChecks.h"
#include "engine/core/AssetStore.h"
#include "engine/render/assets/MeshLoader.h"
#include "engine/render/assets/TextureLoader.h"

namespace {

using engine::AssetStore;
using engine::Color32;
using engine::Texture2D;

glm::vec3 ToVec(Color32 c) {
  return glm::vec3(c.r, c.g, c.b) / 255.0f;
}
float Luma(const glm::vec3& c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

struct Region {
  int X0, Y0, X1, Y1;  // half-open
};

// The share of a region's texels that show `color`: about its hue and saturation (chromaticity)
// and not much darker. This is what a player tells blocks apart by at a glance.
float ColorShare(const Texture2D& t, const Region& r, const glm::vec3& color) {
  const glm::vec3 target = color / std::max(color.r + color.g + color.b, 1e-3f);
  int hits = 0;
  for (int y = r.Y0; y < r.Y1; ++y) {
    for (int x = r.X0; x < r.X1; ++x) {
      const glm::vec3 c = ToVec(t.GetPixel(x, y));
      const glm::vec3 chroma = c / std::max(c.r + c.g + c.b, 1e-3f);
      if (glm::distance(chroma, target) < 0.06f && Luma(c) > 0.55f * Luma(color)) ++hits;
    }
  }
  return static_cast<float>(hits) / static_cast<float>((r.X1 - r.X0) * (r.Y1 - r.Y0));
}

float MeanLuma(const Texture2D& t, const Region& r) {
  double sum = 0.0;
  for (int y = r.Y0; y < r.Y1; ++y) {
    for (int x = r.X0; x < r.X1; ++x) sum += Luma(ToVec(t.GetPixel(x, y)));
  }
  return static_cast<float>(sum / ((r.X1 - r.X0) * (r.Y1 - r.Y0)));
}

class CommittedAssetsTest : public ::testing::Test {
 protected:
  AssetStore _assets{engine::DefaultAssetRoot()};
};

struct BlockKind {
  int Level;
  glm::vec3 Color;
  bool IsFiller;
};

std::vector<BlockKind> KindsOf(const engine::Json& config) {
  std::vector<BlockKind> kinds;
  for (const auto& k : config.at("_mineBlockDataOrder")) {
    const auto& c = k.at("PrimaryColor");
    kinds.push_back({k.at("Level").get<int>(),
                     {c[0].get<float>(), c[1].get<float>(), c[2].get<float>()},
                     k.value("_appearanceMaxRate", 0.0f) >= 1.0f});
  }
  return kinds;
}

TEST_F(CommittedAssetsTest, BlockAtlasHasOneBandPerLevelEachShowingItsKindsColour) {
  const engine::Json& config = _assets.LoadJson("Config/MineBlock.json");
  const int levels = config.at("_mineBlockMaxLevel").get<int>();
  const auto atlas =
      engine::LoadTexture2D(_assets, "Textures/Mine/BlockAtlas.png", {engine::FilterMode::Point});
  const int band = atlas->Height();
  ASSERT_EQ(atlas->Width(), band * levels) << "square bands, one per level";
  ASSERT_GE(band, 32) << "big enough to read on a phone";

  const std::vector<BlockKind> kinds = KindsOf(config);
  for (const BlockKind& kind : kinds) {
    SCOPED_TRACE("level " + std::to_string(kind.Level));
    const Region own{(kind.Level - 1) * band, 0, kind.Level * band, band};
    const float share = ColorShare(*atlas, own, kind.Color);
    // The filler is the rock everything else sits in; ores cover a good part of their block.
    EXPECT_GT(share, kind.IsFiller ? 0.5f : 0.1f);
    for (const BlockKind& other : kinds) {
      if (other.Level == kind.Level || other.IsFiller) continue;
      const Region theirs{(other.Level - 1) * band, 0, other.Level * band, band};
      EXPECT_LT(ColorShare(*atlas, own, other.Color), ColorShare(*atlas, theirs, other.Color) / 3.0f)
          << "level " << other.Level << "'s colour shows in this band too";
    }
  }
}

TEST_F(CommittedAssetsTest, BackWallIsDarkerThanEveryBlockAndTiles) {
  const auto atlas = engine::LoadTexture2D(_assets, "Textures/Mine/BlockAtlas.png");
  const auto wall = engine::LoadTexture2D(_assets, "Textures/Mine/TunnelBackWall.png");
  const int band = atlas->Height();
  float darkestBlock = 1.0f;
  for (int x = 0; x < atlas->Width(); x += band)
    darkestBlock = std::min(darkestBlock, MeanLuma(*atlas, {x, 0, x + band, band}));
  const int w = wall->Width(), h = wall->Height();
  EXPECT_LT(MeanLuma(*wall, {0, 0, w, h}), darkestBlock * 0.6f) << "holes must read darker than rock";

  // Across the seam the texels change no more than between neighbours inside.
  auto columnStep = [&](int a, int b) {
    double sum = 0.0;
    for (int y = 0; y < h; ++y)
      sum += glm::distance(ToVec(wall->GetPixel(a, y)), ToVec(wall->GetPixel(b, y)));
    return sum / h;
  };
  auto rowStep = [&](int a, int b) {
    double sum = 0.0;
    for (int x = 0; x < w; ++x)
      sum += glm::distance(ToVec(wall->GetPixel(x, a)), ToVec(wall->GetPixel(x, b)));
    return sum / w;
  };
  double insideColumns = 0.0, insideRows = 0.0;
  for (int i = 0; i + 1 < w; ++i) insideColumns += columnStep(i, i + 1) / (w - 1);
  for (int i = 0; i + 1 < h; ++i) insideRows += rowStep(i, i + 1) / (h - 1);
  EXPECT_LT(columnStep(w - 1, 0), insideColumns * 2.0);
  EXPECT_LT(rowStep(h - 1, 0), insideRows * 2.0);
}

class DiggerMeshTest : public CommittedAssetsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DiggerMeshTest, BodyIsAUnitDiscOfOuterAndInnerSolidsFacingTheCamera) {
  const std::string path = std::string("Meshes/Diggers/") + GetParam() + ".obj";
  const auto body = engine::LoadMesh(_assets, path);
  ASSERT_EQ(body->SubMeshCount(), 2) << "outer and inner, for the body's two materials";
  EXPECT_EQ(render_assets_test::SolidProblems(*body, 0), "") << "outer";
  EXPECT_EQ(render_assets_test::SolidProblems(*body, 1), "") << "inner";

  // Spun about z through the origin: the body must reach radius 0.5 and balance on the axis, or
  // it wobbles (a three-bladed drill is not centred in its bounds, but its mass is on the axis).
  float reach = 0.0f;
  for (const glm::vec3& v : body->Vertices()) reach = std::max(reach, glm::length(glm::vec2(v)));
  EXPECT_NEAR(reach, 0.5f, 0.01f);
  const glm::dvec3 centroid = render_assets_test::Centroid(*body);
  EXPECT_NEAR(centroid.x, 0.0, 0.005);
  EXPECT_NEAR(centroid.y, 0.0, 0.005);
  EXPECT_LT(body->GetBounds().Size().z, 0.6f) << "a disc, not a ball";

  // The hub stands out toward the camera, which looks along +z from the -z side.
  float outerFront = 1.0f, innerFront = 1.0f;
  for (std::uint32_t i : body->Triangles(0)) outerFront = std::min(outerFront, body->Vertices()[i].z);
  for (std::uint32_t i : body->Triangles(1)) innerFront = std::min(innerFront, body->Vertices()[i].z);
  EXPECT_LT(innerFront, outerFront - 0.03f);
}

TEST_P(DiggerMeshTest, PiecesAreClosedSolidsThatTogetherMakeTheBody) {
  const std::string name = GetParam();
  const auto body = engine::LoadMesh(_assets, "Meshes/Diggers/" + name + ".obj");
  const auto pieces = engine::LoadMeshGroups(_assets, "Meshes/Diggers/" + name + "_pieces.obj");
  ASSERT_GE(pieces.size(), 6u);
  ASSERT_LE(pieces.size(), 12u);

  double total = 0.0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(render_assets_test::SolidProblems(*pieces[i]), "") << "piece " << i;
    const double volume = render_assets_test::SignedVolume(*pieces[i]);
    total += volume;
    for (const glm::vec3& v : pieces[i]->Vertices()) {
      EXPECT_LE(glm::length(glm::vec2(v)), 0.5f + 1e-4f) << "piece " << i << " reaches past the body";
    }
  }
  const double whole = render_assets_test::SignedVolume(*body);
  // Only the drill tips differ: the body's cone is twisted, the pieces' cuts are flat.
  EXPECT_NEAR(total, whole, whole * 0.03) << "pieces leave gaps or overlap";
  for (const auto& piece : pieces)
    EXPECT_LT(render_assets_test::SignedVolume(*piece), whole * 0.35) << "pieces are parts";
}

INSTANTIATE_TEST_SUITE_P(Diggers, DiggerMeshTest, ::testing::Values("Gear8", "Gear12", "Drill3", "Drill5"));

TEST_F(CommittedAssetsTest, InterfacePicturesAreShapesOnTransparency) {
  for (const char* name : {"Panel", "RetryIcon", "Completed", "Failed"}) {
    SCOPED_TRACE(name);
    const auto t = engine::LoadTexture2D(_assets, std::string("Textures/UI/") + name + ".png");
    int clear = 0, solid = 0;
    for (const Color32& c : t->Pixels()) {
      clear += c.a == 0;
      solid += c.a == 255;
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(solid, static_cast<int>(t->Pixels().size()) / 20);
  }
}

TEST_F(CommittedAssetsTest, TintedSpritesAreWhiteAndBannersHaveTheirOwnColours) {
  // UIImage multiplies a sprite by its colour: the panel and icon must be neutral to take any tint.
  for (const char* name : {"Textures/UI/Panel.png", "Textures/UI/RetryIcon.png"}) {
    const auto t = engine::LoadTexture2D(_assets, name);
    for (const Color32& c : t->Pixels()) {
      if (c.a < 255) continue;
      ASSERT_TRUE(c.r == c.g && c.g == c.b) << name << " has a coloured texel";
      ASSERT_GT(c.r, 150) << name << " has a dark solid texel";
    }
  }
  auto meanSolid = [&](const char* path) {
    const auto t = engine::LoadTexture2D(_assets, path);
    glm::dvec3 sum(0.0);
    int n = 0;
    for (const Color32& c : t->Pixels()) {
      if (c.a == 255 && Luma(ToVec(c)) > 0.4f) {
        sum += glm::dvec3(ToVec(c));
        ++n;
      }
    }
    return glm::vec3(sum / static_cast<double>(std::max(n, 1)));
  };
  const glm::vec3 completed = meanSolid("Textures/UI/Completed.png");
  const glm::vec3 failed = meanSolid("Textures/UI/Failed.png");
  EXPECT_GT(completed.g, completed.b + 0.25f) << "gold";
  EXPECT_GT(failed.r, failed.g + 0.25f) << "red";
}

}  // namespace
