#include "tools/DiggerMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "tools/Noise.h"
#include "tools/ObjMeshBuilder.h"

namespace tools {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTurn = 2.0f * kPi;

// Half the ring's thickness, and the chamfer round its front edge.
constexpr float kHalfThickness = 0.12f;
constexpr float kChamfer = 0.03f;

// A corner of an outline seen from the spin axis. The direction is computed once and shared by
// everything built on the corner, so that a piece and its neighbour (and the body) put the corner
// at exactly the same place.
struct PolarPoint {
  float Angle;  // increasing along an outline; may pass 2π in a wedge that wraps
  float Radius;
  glm::vec2 Dir;
};

PolarPoint Polar(float angle, float radius) {
  return {angle, radius, {std::cos(angle), std::sin(angle)}};
}

// A step of the solid's profile from its back toward the camera: the outline pulled in by Inset,
// at depth Z, turned by Twist radians.
struct Ring {
  float Inset;
  float Z;
  float Twist = 0.0f;
};

// A solid of revolution-like shape: an outline swept from the back through the rings, between
// InnerRadius (0: down to the axis) and the outline. Either the whole turn, or a wedge from the
// outline's first corner to its last, closed by flat cut faces.
struct PolarSolid {
  std::vector<PolarPoint> Outline;
  bool FullTurn = true;
  float InnerRadius = 0.0f;
  std::vector<Ring> Rings;  // Rings.front() is the back (Inset 0)
};

glm::vec3 RingPoint(const PolarSolid& solid, const PolarPoint& p, const Ring& ring) {
  const float r = std::max(p.Radius - ring.Inset, solid.InnerRadius);
  if (r <= 0.0f) return {0.0f, 0.0f, ring.Z};
  const glm::vec2 dir =
      ring.Twist == 0.0f ? p.Dir : glm::vec2(std::cos(p.Angle + ring.Twist), std::sin(p.Angle + ring.Twist));
  return {dir.x * r, dir.y * r, ring.Z};
}

glm::vec3 InnerPoint(const PolarSolid& solid, const PolarPoint& p, float z) {
  if (solid.InnerRadius <= 0.0f) return {0.0f, 0.0f, z};
  return {p.Dir.x * solid.InnerRadius, p.Dir.y * solid.InnerRadius, z};
}

void AddSolid(ObjMeshBuilder& mesh, const PolarSolid& solid) {
  const std::vector<PolarPoint>& outline = solid.Outline;
  const size_t n = outline.size();
  const size_t segments = solid.FullTurn ? n : n - 1;
  const float backZ = solid.Rings.front().Z;
  const float frontZ = solid.Rings.back().Z;
  const glm::vec3 back(0, 0, 1), front(0, 0, -1);

  for (size_t i = 0; i < segments; ++i) {
    const PolarPoint& a = outline[i];
    const PolarPoint& b = outline[(i + 1) % n];
    // Outward in the plane: the edge turned clockwise, since outlines run counter-clockwise.
    const glm::vec2 edge = b.Radius * b.Dir - a.Radius * a.Dir;
    const glm::vec3 edgeOut = glm::normalize(glm::vec3(edge.y, -edge.x, 0.0f));

    const glm::vec3 backCap[] = {InnerPoint(solid, a, backZ), InnerPoint(solid, b, backZ),
                                 RingPoint(solid, b, solid.Rings.front()),
                                 RingPoint(solid, a, solid.Rings.front())};
    mesh.AddPolygon(backCap, back);

    for (size_t k = 0; k + 1 < solid.Rings.size(); ++k) {
      const Ring& r0 = solid.Rings[k];
      const Ring& r1 = solid.Rings[k + 1];
      const glm::vec3 strip[] = {RingPoint(solid, a, r0), RingPoint(solid, b, r0), RingPoint(solid, b, r1),
                                 RingPoint(solid, a, r1)};
      // In the (radius, z) plane the step runs (-inset change, z change); outward is that turned
      // away from the axis.
      const float dRadius = -(r1.Inset - r0.Inset);
      const float dZ = r1.Z - r0.Z;
      mesh.AddPolygon(strip, edgeOut * -dZ + glm::vec3(0, 0, dRadius));
    }

    const glm::vec3 frontCap[] = {RingPoint(solid, a, solid.Rings.back()),
                                  RingPoint(solid, b, solid.Rings.back()), InnerPoint(solid, b, frontZ),
                                  InnerPoint(solid, a, frontZ)};
    mesh.AddPolygon(frontCap, front);

    if (solid.InnerRadius > 0.0f) {
      const glm::vec3 wall[] = {InnerPoint(solid, a, backZ), InnerPoint(solid, b, backZ),
                                InnerPoint(solid, b, frontZ), InnerPoint(solid, a, frontZ)};
      mesh.AddPolygon(wall, -edgeOut);
    }
  }

  if (solid.FullTurn) return;
  // Cut faces: the profile at the wedge's two ends.
  for (const PolarPoint* end : {&outline.front(), &outline.back()}) {
    std::vector<glm::vec3> cut;
    cut.push_back(InnerPoint(solid, *end, backZ));
    for (const Ring& ring : solid.Rings) cut.push_back(RingPoint(solid, *end, ring));
    cut.push_back(InnerPoint(solid, *end, frontZ));
    const glm::vec3 tangent(-end->Dir.y, end->Dir.x, 0.0f);
    mesh.AddPolygon(cut, end == &outline.front() ? -tangent : tangent);
  }
}

// Where the ray from the axis along `dir` leaves a closed outline.
float RadiusAt(const std::vector<PolarPoint>& outline, const glm::vec2& dir) {
  for (size_t i = 0; i < outline.size(); ++i) {
    const glm::vec2 p = outline[i].Radius * outline[i].Dir;
    const glm::vec2 q = outline[(i + 1) % outline.size()].Radius * outline[(i + 1) % outline.size()].Dir;
    const glm::vec2 e = q - p;
    const float denom = dir.x * e.y - dir.y * e.x;
    if (std::abs(denom) < 1e-12f) continue;
    const float s = (p.x * dir.y - p.y * dir.x) / denom;  // along the edge
    const float t = (p.x * e.y - p.y * e.x) / denom;      // along the ray
    if (s >= -1e-6f && s <= 1.0f + 1e-6f && t > 0.0f) return t;
  }
  return 0.0f;
}

// The wedges of a closed outline between consecutive cut angles (sorted, within one turn).
std::vector<std::vector<PolarPoint>> CutOutline(const std::vector<PolarPoint>& outline,
                                                const std::vector<float>& cuts) {
  std::vector<PolarPoint> cutPoints;
  for (float angle : cuts) {
    PolarPoint p = Polar(angle, 0.0f);
    p.Radius = RadiusAt(outline, p.Dir);
    cutPoints.push_back(p);
  }
  std::vector<std::vector<PolarPoint>> wedges;
  for (size_t j = 0; j < cuts.size(); ++j) {
    const PolarPoint& from = cutPoints[j];
    PolarPoint to = cutPoints[(j + 1) % cuts.size()];
    if (j + 1 == cuts.size()) to.Angle += kTurn;
    std::vector<PolarPoint> wedge{from};
    // Corners strictly inside the wedge, taken from the outline's own turn and the next.
    for (int lap = 0; lap < 2; ++lap) {
      for (const PolarPoint& p : outline) {
        PolarPoint q = p;
        q.Angle += kTurn * static_cast<float>(lap);
        if (q.Angle > from.Angle + 1e-5f && q.Angle < to.Angle - 1e-5f) wedge.push_back(q);
      }
    }
    wedge.push_back(to);
    wedges.push_back(std::move(wedge));
  }
  return wedges;
}

// Cut angles spread round the turn with a fixed jitter, kept off the outline's corners so that no
// wedge starts with a sliver.
std::vector<float> CutAngles(int count, float offset, std::uint32_t seed,
                             const std::vector<PolarPoint>& outline) {
  std::vector<float> cuts;
  const float step = kTurn / static_cast<float>(count);
  for (int j = 0; j < count; ++j) {
    float a =
        offset + step * (static_cast<float>(j) + 0.5f * (Hash01(seed, static_cast<std::uint32_t>(j)) - 0.5f));
    a = std::fmod(a + kTurn, kTurn);
    for (int tries = 0; tries < 8; ++tries) {
      const bool nearCorner = std::any_of(outline.begin(), outline.end(), [&](const PolarPoint& p) {
        const float d = std::abs(std::remainder(p.Angle - a, kTurn));
        return d < 0.012f;
      });
      if (!nearCorner) break;
      a += 0.025f;
    }
    cuts.push_back(a);
  }
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

// Trapezoid teeth. `fine` adds a corner in the middle of each land for the larger teeth of a
// gear with few of them, where a single chord would show.
std::vector<PolarPoint> GearOutline(int teeth, float rootRadius, float tipRadius, bool fine) {
  // Fractions of one tooth's period: root land, flank, tip land, flank, root land.
  std::vector<PolarPoint> outline;
  const float period = kTurn / static_cast<float>(teeth);
  for (int t = 0; t < teeth; ++t) {
    const float start = period * static_cast<float>(t);
    auto add = [&](float f, float r) { outline.push_back(Polar(start + f * period, r)); };
    add(0.0f, rootRadius);
    if (fine) add(0.12f, rootRadius);
    add(0.24f, rootRadius);
    add(0.36f, tipRadius);
    if (fine) add(0.5f, tipRadius);
    add(0.64f, tipRadius);
    add(0.76f, rootRadius);
    if (fine) add(0.88f, rootRadius);
  }
  return outline;
}

// Swept blades: the radius climbs over most of each period and drops steeply to the next blade.
std::vector<PolarPoint> BladeOutline(int blades, float lowRadius, float highRadius, int risePoints) {
  std::vector<PolarPoint> outline;
  const float period = kTurn / static_cast<float>(blades);
  const float rise = 0.86f;
  for (int b = 0; b < blades; ++b) {
    for (int i = 0; i < risePoints; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(risePoints - 1);
      outline.push_back(Polar(period * (static_cast<float>(b) + rise * f),
                              lowRadius + (highRadius - lowRadius) * std::pow(f, 0.75f)));
    }
  }
  return outline;
}

std::vector<PolarPoint> CircleOutline(int sides, float radius, float phase) {
  std::vector<PolarPoint> outline;
  for (int i = 0; i < sides; ++i)
    outline.push_back(Polar(phase + kTurn * static_cast<float>(i) / static_cast<float>(sides), radius));
  return outline;
}

struct DiggerDesign {
  std::string Name;
  std::vector<PolarPoint> RingOutline;
  std::vector<PolarPoint> HubOutline;
  std::vector<Ring> HubRings;  // with twist only where the pieces may simplify it
  int RingPieces;
  int HubPieces;
};

// The distance from the axis to the nearest edge of a closed outline.
float Apothem(const std::vector<PolarPoint>& outline) {
  float nearest = outline.front().Radius;
  for (size_t i = 0; i < outline.size(); ++i) {
    const glm::vec2 p = outline[i].Radius * outline[i].Dir;
    const glm::vec2 q = outline[(i + 1) % outline.size()].Radius * outline[(i + 1) % outline.size()].Dir;
    const glm::vec2 e = q - p;
    nearest = std::min(nearest, std::abs(p.x * e.y - p.y * e.x) / glm::length(e));
  }
  return nearest;
}

PolarSolid RingSolid(const DiggerDesign& d) {
  PolarSolid s;
  s.Outline = d.RingOutline;
  // Tucked under the hub so that no gap shows between the hub's edges and the ring's inner edge.
  s.InnerRadius = Apothem(d.HubOutline) - 0.02f;
  s.Rings = {{0.0f, kHalfThickness}, {0.0f, -kHalfThickness + kChamfer}, {kChamfer, -kHalfThickness}};
  return s;
}

PolarSolid HubSolid(const DiggerDesign& d) {
  PolarSolid s;
  s.Outline = d.HubOutline;
  s.Rings = d.HubRings;
  return s;
}

// A flat-topped hub standing `height` proud of the ring, with a chamfered edge.
std::vector<Ring> CapHub(float height) {
  const float c = kChamfer * 0.8f;
  return {{0.0f, kHalfThickness}, {0.0f, -kHalfThickness - height + c}, {c, -kHalfThickness - height}};
}

// A pointed drill tip: a short collar, then a cone to the point, its facets turned for a spiral.
std::vector<Ring> ConeHub(float radius, float collar, float height, float twist) {
  return {{0.0f, kHalfThickness},
          {0.0f, -kHalfThickness - collar},
          {radius * 0.45f, -kHalfThickness - collar - height * 0.55f, twist},
          {radius, -kHalfThickness - collar - height, twist * 2.0f}};
}

std::vector<DiggerDesign> Designs() {
  std::vector<DiggerDesign> designs;
  designs.push_back(
      {"Gear8", GearOutline(8, 0.39f, 0.5f, true), CircleOutline(24, 0.2f, 0.0f), CapHub(0.06f), 7, 3});
  designs.push_back({"Gear12", GearOutline(12, 0.425f, 0.5f, false), CircleOutline(6, 0.22f, kPi / 6.0f),
                     CapHub(0.05f), 8, 2});
  designs.push_back({"Drill3", BladeOutline(3, 0.3f, 0.5f, 10), CircleOutline(6, 0.25f, 0.0f),
                     ConeHub(0.25f, 0.02f, 0.22f, 0.35f), 6, 3});
  designs.push_back({"Drill5", BladeOutline(5, 0.36f, 0.5f, 7), CircleOutline(8, 0.23f, 0.0f),
                     ConeHub(0.23f, 0.05f, 0.16f, 0.3f), 7, 3});
  return designs;
}

}  // namespace

std::vector<DiggerMesh> BuildDiggerMeshes() {
  std::vector<DiggerMesh> meshes;
  std::uint32_t seed = 1;
  for (const DiggerDesign& design : Designs()) {
    DiggerMesh out;
    out.Name = design.Name;

    ObjMeshBuilder body;
    body.BeginGroup("outer");
    AddSolid(body, RingSolid(design));
    body.BeginGroup("inner");
    AddSolid(body, HubSolid(design));
    out.BodyObj = body.ToObj(
        design.Name + " digger body, groups outer and inner. Written by tools/asset_tools; do not edit.");

    ObjMeshBuilder pieces;
    int index = 0;
    auto addWedges = [&](PolarSolid whole, int count, float offset) {
      // Pieces keep the twist-free profile: a flat cut through a twisted cone would not be flat.
      for (Ring& ring : whole.Rings) ring.Twist = 0.0f;
      const std::vector<float> cuts = CutAngles(count, offset, seed++, whole.Outline);
      for (const std::vector<PolarPoint>& wedge : CutOutline(whole.Outline, cuts)) {
        char name[16];
        std::snprintf(name, sizeof name, "piece_%02d", index++);
        pieces.BeginGroup(name);
        PolarSolid piece = whole;
        piece.Outline = wedge;
        piece.FullTurn = false;
        AddSolid(pieces, piece);
      }
    };
    addWedges(RingSolid(design), design.RingPieces, 0.3f);
    addWedges(HubSolid(design), design.HubPieces, 1.1f);
    out.PieceCount = index;
    out.PiecesObj = pieces.ToObj(design.Name +
                                 " fracture pieces in body coordinates, one group each. Written by "
                                 "tools/asset_tools; do not edit.");
    meshes.push_back(std::move(out));
  }
  return meshes;
}

}  // namespace tools
