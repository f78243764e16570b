#include "tools/MineTextures.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tools/Noise.h"

namespace tools {

namespace {

constexpr float kPi = 3.14159265358979f;

std::vector<BlockBand> StockBands() {
  return {{1, {0.46f, 0.37f, 0.29f}, BlockLook::Rock},
          {2, {0.95f, 0.72f, 0.18f}, BlockLook::Nugget},
          {3, {0.25f, 0.85f, 0.95f}, BlockLook::Crystal},
          {4, {0.85f, 0.25f, 0.85f}, BlockLook::Gem}};
}

glm::vec3 ReadColor(const nlohmann::json& kind, const std::string& source) {
  const auto it = kind.find("PrimaryColor");
  if (it == kind.end()) return glm::vec3(0.5f);
  if (!it->is_array() || it->size() < 3)
    throw std::runtime_error(source + ": PrimaryColor: expected [r, g, b, a]");
  return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

float Luma(const glm::vec3& c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

float SmoothStep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Light from the top left and toward the viewer, in picture space (x right, y down, z out).
const glm::vec3 kLight = glm::normalize(glm::vec3(-0.55f, -0.65f, 0.9f));

// The rock all bands share, with the band's own tint: pebbles with cracks between them and grain.
glm::vec3 RockTexel(const glm::vec3& rock, int x, int y, int size, std::uint32_t seed) {
  const glm::vec2 p((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                    (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
  const CellularSample pebble = TileableCellular(p * 4.0f, 4, seed);
  float shade = 0.86f + 0.26f * Hash01(pebble.CellId);
  // Pebbles are lit as low domes: lighter toward the light, darker at the cracks.
  shade *= 0.70f + 0.30f * SmoothStep(0.0f, 0.12f, pebble.F2 - pebble.F1);
  shade *= 0.84f + 0.32f * TileableFbm(p * 8.0f, 8, 3, seed + 11u);
  if (Hash01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed + 5u) > 0.965f)
    shade *= 1.18f;
  return rock * shade;
}

// The block frame: a light bevel on the top and left edges, a dark one on the bottom and right,
// and a one-texel dark joint, so neighbouring cells read as separate blocks.
glm::vec3 Bevel(const glm::vec3& color, int x, int y, int size) {
  const float cx = static_cast<float>(x) + 0.5f;
  const float cy = static_cast<float>(y) + 0.5f;
  const float s = static_cast<float>(size);
  const float left = cx, top = cy, right = s - cx, bottom = s - cy;
  const float nearest = std::min({left, top, right, bottom});
  if (nearest < 1.0f) return color * 0.45f;
  const float width = static_cast<float>(size) * 0.085f;
  if (nearest >= width) return color;
  const float t = 1.0f - (nearest - 1.0f) / (width - 1.0f);
  const bool lit = nearest == left || nearest == top;
  return lit ? glm::mix(color, color * 1.4f + glm::vec3(0.05f), t * 0.85f) : color * (1.0f - 0.42f * t);
}

struct Feature {
  glm::vec2 Center;
  float Radius;
  float Angle;
  std::uint32_t Seed;
};

// Feature centres kept off the bevel so that no feature crosses a tile edge.
std::vector<Feature> PlaceFeatures(int count, float minRadius, float maxRadius, int size,
                                   std::uint32_t seed) {
  std::vector<Feature> features;
  const float margin = static_cast<float>(size) * 0.1f;
  for (std::uint32_t attempt = 0; static_cast<int>(features.size()) < count && attempt < 400; ++attempt) {
    const float r = minRadius + (maxRadius - minRadius) * Hash01(seed, attempt, 1u);
    const float lo = margin + r;
    const float hi = static_cast<float>(size) - margin - r;
    const glm::vec2 c(lo + (hi - lo) * Hash01(seed, attempt, 2u), lo + (hi - lo) * Hash01(seed, attempt, 3u));
    const bool overlaps = std::any_of(features.begin(), features.end(), [&](const Feature& f) {
      return glm::distance(f.Center, c) < (f.Radius + r) * 0.95f;
    });
    if (!overlaps) features.push_back({c, r, 2.0f * kPi * Hash01(seed, attempt, 4u), Hash(seed, attempt)});
  }
  return features;
}

// Round, lumpy ore lit as a dome, with a dark rim and a drop shadow on the rock.
void PaintNuggets(Image& band, const BlockBand& kind, int size, std::uint32_t seed, int count) {
  const std::vector<Feature> nuggets =
      PlaceFeatures(count, static_cast<float>(size) * 0.09f, static_cast<float>(size) * 0.15f, size, seed);
  const glm::vec3 halfway = glm::normalize(kLight + glm::vec3(0, 0, 1));
  for (const Feature& n : nuggets) {
    const float p1 = 2.0f * kPi * Hash01(n.Seed, 1u);
    const float p2 = 2.0f * kPi * Hash01(n.Seed, 2u);
    auto radiusAt = [&](float angle) {
      return n.Radius * (1.0f + 0.16f * std::sin(3.0f * angle + p1) + 0.08f * std::sin(5.0f * angle + p2));
    };
    const int x0 = static_cast<int>(n.Center.x - n.Radius * 1.5f) - 2;
    const int x1 = static_cast<int>(n.Center.x + n.Radius * 1.5f) + 3;
    for (int y = static_cast<int>(n.Center.y - n.Radius * 1.5f) - 2;
         y <= static_cast<int>(n.Center.y + n.Radius * 1.5f) + 3; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        // Shadow first, offset away from the light.
        const glm::vec2 s = p - n.Center - glm::vec2(1.6f, 1.8f);
        const float sr = radiusAt(std::atan2(s.y, s.x)) + 1.0f;
        const float shadow = std::clamp(sr - glm::length(s), 0.0f, 1.0f);
        band.Blend(x, y, glm::vec4(0, 0, 0, 0.55f), shadow);

        const glm::vec2 o = p - n.Center;
        const float r = radiusAt(std::atan2(o.y, o.x));
        const float d = glm::length(o);
        const float coverage = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
        if (coverage <= 0.0f) continue;
        const float q = std::min(d / r, 0.999f);
        const glm::vec3 normal(o.x / r, o.y / r, std::sqrt(1.0f - q * q));
        const float lambert = std::max(0.0f, glm::dot(glm::normalize(normal), kLight));
        const float specular = std::pow(std::max(0.0f, glm::dot(glm::normalize(normal), halfway)), 28.0f);
        glm::vec3 c = kind.Color * (0.42f + 0.78f * lambert) + glm::vec3(0.75f * specular);
        c *= 0.9f + 0.2f * Hash01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), n.Seed);
        if (q > 0.82f) c = glm::mix(c, kind.Color * 0.35f, (q - 0.82f) / 0.18f);
        band.Blend(x, y, glm::vec4(c, 1.0f), coverage);
      }
    }
  }
}

// Brilliant-cut gems seen from above: a flat table and eight crown facets shaded by the way they
// face, a dark girdle, and a sparkle.
void PaintGems(Image& band, const BlockBand& kind, int size, std::uint32_t seed, int count) {
  const std::vector<Feature> gems =
      PlaceFeatures(count, static_cast<float>(size) * 0.13f, static_cast<float>(size) * 0.19f, size, seed);
  const float sector = 2.0f * kPi / 8.0f;
  for (const Feature& g : gems) {
    // Distance to an octagon's edge, measured as a fraction of its apothem.
    auto octagon = [&](glm::vec2 o) {
      const float a = std::atan2(o.y, o.x) - g.Angle;
      const float local = std::fmod(std::fmod(a, sector) + sector, sector) - sector * 0.5f;
      return glm::length(o) * std::cos(local);
    };
    const int reach = static_cast<int>(g.Radius * 1.4f) + 3;
    for (int y = static_cast<int>(g.Center.y) - reach; y <= static_cast<int>(g.Center.y) + reach; ++y) {
      for (int x = static_cast<int>(g.Center.x) - reach; x <= static_cast<int>(g.Center.x) + reach; ++x) {
        const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        const float shadowEdge = octagon(p - g.Center - glm::vec2(1.8f, 2.0f));
        band.Blend(x, y, glm::vec4(0, 0, 0, 0.6f), std::clamp(g.Radius + 1.0f - shadowEdge, 0.0f, 1.0f));

        const glm::vec2 o = p - g.Center;
        const float edge = octagon(o);
        const float coverage = std::clamp(g.Radius - edge + 0.5f, 0.0f, 1.0f);
        if (coverage <= 0.0f) continue;
        glm::vec3 c;
        if (edge < g.Radius * 0.5f) {
          c = kind.Color * 1.05f + glm::vec3(0.12f);
        } else {
          // Each crown facet tilts outward along its sector's middle direction.
          const float a = std::atan2(o.y, o.x) - g.Angle;
          const float facet = std::floor(a / sector) * sector + sector * 0.5f + g.Angle;
          const glm::vec3 n = glm::normalize(glm::vec3(std::cos(facet) * 0.8f, std::sin(facet) * 0.8f, 0.6f));
          c = kind.Color * (0.35f + 0.9f * std::max(0.0f, glm::dot(n, kLight)));
        }
        if (edge > g.Radius - 1.3f) c = kind.Color * 0.3f;
        band.Blend(x, y, glm::vec4(glm::min(c, glm::vec3(1.0f)), 1.0f), coverage);
      }
    }
    // A four-pointed sparkle on the lit shoulder.
    const glm::vec2 star = g.Center + glm::vec2(-0.45f, -0.45f) * g.Radius;
    const float arm = g.Radius * 0.55f;
    for (int y = static_cast<int>(star.y - arm) - 1; y <= static_cast<int>(star.y + arm) + 1; ++y) {
      for (int x = static_cast<int>(star.x - arm) - 1; x <= static_cast<int>(star.x + arm) + 1; ++x) {
        const glm::vec2 o =
            glm::abs(glm::vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - star);
        const float along = std::max(o.x, o.y);
        const float across = std::min(o.x, o.y);
        const float width = 1.2f * (1.0f - along / arm);
        band.Blend(x, y, glm::vec4(1.0f), std::clamp(width - across + 0.5f, 0.0f, 1.0f) * 0.95f);
      }
    }
  }
}

// A cluster of pointed hexagonal prisms growing up out of the rock: three facets each (lit, face,
// shaded), a pale edge highlight, and a glow on the rock around them.
void PaintCrystals(Image& band, const BlockBand& kind, int size, std::uint32_t seed) {
  const float s = static_cast<float>(size);
  struct Prism {
    glm::vec2 Base;
    float Angle;
    float Length;
    float HalfWidth;
  };
  std::vector<Prism> prisms;
  const int count = 4;
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<std::uint32_t>(i);
    const float spread = (static_cast<float>(i) - 1.5f) / 1.5f;
    prisms.push_back({{s * (0.5f + 0.2f * spread + 0.05f * (Hash01(seed, k, 1u) - 0.5f)), s * 0.8f},
                      -kPi * 0.5f + spread * 0.55f + 0.15f * (Hash01(seed, k, 2u) - 0.5f),
                      s * (0.42f + 0.16f * Hash01(seed, k, 3u)) * (i == 1 || i == 2 ? 1.15f : 0.8f),
                      s * (0.075f + 0.03f * Hash01(seed, k, 4u))});
  }
  // Tall middle prisms last: they stand in front.
  std::stable_sort(prisms.begin(), prisms.end(),
                   [](const Prism& a, const Prism& b) { return a.Length < b.Length; });

  // Glow, so a recovery block reads from afar even where its crystals are small.
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      const float d = glm::distance(p, glm::vec2(s * 0.5f, s * 0.58f)) / (s * 0.5f);
      band.Blend(x, y, glm::vec4(kind.Color, 1.0f), 0.38f * std::max(0.0f, 1.0f - d));
    }
  }
  for (const Prism& prism : prisms) {
    const glm::vec2 axis(std::cos(prism.Angle), std::sin(prism.Angle));
    const glm::vec2 side(-axis.y, axis.x);
    const float tip = prism.HalfWidth * 1.6f;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const glm::vec2 o =
            glm::vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - prism.Base;
        const float u = glm::dot(o, axis);
        const float v = glm::dot(o, side);
        // Inside: across the width, above the base, below the pointed tip.
        const float inside = std::min({prism.HalfWidth - std::abs(v), u + prism.HalfWidth * 0.3f,
                                       (prism.Length - u) - tip * std::abs(v) / prism.HalfWidth});
        const float coverage = std::clamp(inside + 0.5f, 0.0f, 1.0f);
        if (coverage <= 0.0f) continue;
        // Facets: which third of the width, and whether in the tip.
        const float third = v / prism.HalfWidth;
        const bool inTip = u > prism.Length - tip;
        float shade = third < -0.34f ? 1.25f : (third > 0.34f ? 0.62f : 0.92f);
        if (inTip) shade *= third < 0.0f ? 1.12f : 0.9f;
        // The lit side of the prism is the one facing the light's x.
        if (side.x < 0.0f) shade = 1.87f - shade;
        glm::vec3 c = kind.Color * shade + glm::vec3(0.06f);
        if (std::abs(third + 0.34f) < 0.12f && !inTip) c = glm::mix(c, glm::vec3(1.0f), 0.65f);
        if (inside < 1.2f) c = kind.Color * 0.32f;
        band.Blend(x, y, glm::vec4(glm::min(c, glm::vec3(1.0f)), 1.0f), coverage);
      }
    }
  }
}

}  // namespace

BlockAtlasPlan PlanBlockAtlas(const std::string& configJson, const std::string& source) {
  BlockAtlasPlan plan;
  if (configJson.empty()) {
    plan.Bands = StockBands();
    plan.RockColor = plan.Bands.front().Color;
    return plan;
  }
  nlohmann::json config;
  try {
    config = nlohmann::json::parse(configJson);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(source + ": " + e.what());
  }
  plan.FromConfig = true;
  const int maxLevel = config.value("_mineBlockMaxLevel", 1);
  if (maxLevel < 1) throw std::runtime_error(source + ": _mineBlockMaxLevel: must be at least 1");
  const nlohmann::json kinds = config.value("_mineBlockDataOrder", nlohmann::json::array());

  // The kind with the smallest top appearance rate among the score kinds is the rarest.
  struct Kind {
    int Level;
    int ResourceType;
    float MaxRate;
    glm::vec3 Color;
  };
  std::vector<Kind> read;
  for (const nlohmann::json& kind : kinds) {
    read.push_back({kind.value("Level", 0), kind.value("ResourceType", 0),
                    kind.value("_appearanceMaxRate", 0.0f), ReadColor(kind, source)});
  }
  const Kind* filler = nullptr;
  for (const Kind& k : read) {
    if (k.MaxRate >= 1.0f) {
      filler = &k;
      break;
    }
  }
  if (filler == nullptr && !read.empty()) filler = &read.front();
  plan.RockColor = filler ? filler->Color : glm::vec3(0.46f, 0.37f, 0.29f);
  const Kind* rarest = nullptr;
  int scoreOres = 0;
  for (const Kind& k : read) {
    if (&k == filler || k.ResourceType != 2) continue;
    ++scoreOres;
    if (rarest == nullptr || k.MaxRate < rarest->MaxRate) rarest = &k;
  }

  for (int level = 1; level <= maxLevel; ++level) {
    const auto found =
        std::find_if(read.begin(), read.end(), [&](const Kind& k) { return k.Level == level; });
    BlockBand band{level, plan.RockColor * (1.0f - 0.08f * static_cast<float>(level - 1)), BlockLook::Rock};
    if (found != read.end()) {
      band.Color = found->Color;
      if (&*found == filler || found->ResourceType == 0) {
        band.Look = BlockLook::Rock;
      } else if (found->ResourceType == 1) {
        band.Look = BlockLook::Crystal;
      } else {
        band.Look = (scoreOres > 1 && &*found == rarest) ? BlockLook::Gem : BlockLook::Nugget;
      }
    }
    plan.Bands.push_back(band);
  }
  return plan;
}

Image PaintBlockAtlas(const BlockAtlasPlan& plan, int bandSize) {
  const int n = static_cast<int>(plan.Bands.size());
  Image atlas(bandSize * n, bandSize);
  for (int b = 0; b < n; ++b) {
    const BlockBand& kind = plan.Bands[static_cast<size_t>(b)];
    const auto seed = static_cast<std::uint32_t>(1000 + 17 * kind.Level);
    // Ores sit in the common rock, tinted toward them and darker so that the ore stands out; plain
    // rock of a level without its own kind keeps its colour.
    glm::vec3 rock = kind.Color;
    if (kind.Look == BlockLook::Nugget) rock = glm::mix(plan.RockColor, kind.Color, 0.18f) * 0.92f;
    if (kind.Look == BlockLook::Gem) rock = glm::mix(plan.RockColor, kind.Color, 0.22f) * 0.72f;
    if (kind.Look == BlockLook::Crystal)
      rock = glm::mix(plan.RockColor * 0.6f, glm::vec3(0.22f, 0.26f, 0.32f), 0.55f);
    // Plain rock of a dark colour still needs contrast against the far wall behind holes.
    if (kind.Look == BlockLook::Rock && Luma(rock) < 0.3f) rock *= 0.3f / std::max(Luma(rock), 0.01f);

    Image band(bandSize, bandSize);
    for (int y = 0; y < bandSize; ++y) {
      for (int x = 0; x < bandSize; ++x)
        band.At(x, y) = glm::vec4(RockTexel(rock, x, y, bandSize, seed), 1.0f);
    }
    switch (kind.Look) {
      case BlockLook::Rock:
        break;
      case BlockLook::Nugget:
        PaintNuggets(band, kind, bandSize, seed, 5);
        break;
      case BlockLook::Gem:
        PaintGems(band, kind, bandSize, seed, 3);
        break;
      case BlockLook::Crystal:
        PaintCrystals(band, kind, bandSize, seed);
        break;
    }
    for (int y = 0; y < bandSize; ++y) {
      for (int x = 0; x < bandSize; ++x) {
        const glm::vec3 framed = Bevel(glm::vec3(band.At(x, y)), x, y, bandSize);
        atlas.At(b * bandSize + x, y) = glm::vec4(glm::min(framed, glm::vec3(1.0f)), 1.0f);
      }
    }
  }
  return atlas;
}

Image PaintTunnelBackWall(const glm::vec3& rockColor, int size) {
  // The rock's hue, much darker and half desaturated.
  const glm::vec3 base = glm::mix(rockColor, glm::vec3(Luma(rockColor)), 0.5f) * 0.42f;
  Image wall(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const glm::vec2 p((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                        (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
      const CellularSample stone = TileableCellular(p * 5.0f, 5, 77u);
      float shade = 0.85f + 0.2f * Hash01(stone.CellId);
      shade *= 0.72f + 0.28f * SmoothStep(0.0f, 0.18f, stone.F2 - stone.F1);
      shade *= 0.85f + 0.3f * TileableFbm(p * 4.0f, 4, 3, 91u);
      wall.At(x, y) = glm::vec4(base * shade, 1.0f);
    }
  }
  return wall;
}

}  // namespace tools
