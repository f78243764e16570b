/*
 * Turns polygons into indexed triangles and prints them as text. Each corner is snapped to an
 * integer grid and looked up in a table shared by all groups, then the polygon is oriented, given
 * one normal and fanned into the group begun last. The tables keep the order of first use, so the
 * same calls in the same order give the same text.
 */
#include "tools/ObjMeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <stdexcept>

namespace tools {

namespace {

// Both grids must match the digit counts ToObj passes to AppendFixed: 10000 goes with 4 and 1000
// with 3.
constexpr double kPositionGrid = 10000.0;  // four decimals
constexpr double kNormalGrid = 1000.0;     // three decimals

// Works in double and rounds to the nearest step: 1.23456 on the position grid becomes 12346,
// later printed as 1.2346.
std::int64_t Snap(float v, double grid) {
  return std::llround(static_cast<double>(v) * grid);
}

glm::vec3 FromGrid(const std::array<std::int64_t, 3>& g, double grid) {
  return {static_cast<float>(static_cast<double>(g[0]) / grid),
          static_cast<float>(static_cast<double>(g[1]) / grid),
          static_cast<float>(static_cast<double>(g[2]) / grid)};
}

// Grid values as decimals with exactly `decimals` digits, without the "-0" a float print would
// give, so equal points always read the same.
void AppendFixed(std::string& out, std::int64_t value, int decimals) {
  // The sign is handled apart because the whole part alone can lose it: -5 with four decimals has
  // whole part 0 and must read -0.0005.
  const bool negative = value < 0;
  std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s%llu.%0*llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / scale), decimals,
                static_cast<unsigned long long>(magnitude % scale));
  out += buffer;
}

}  // namespace

void ObjMeshBuilder::BeginGroup(std::string name) {
  _groups.push_back({std::move(name), {}});
}

std::uint32_t ObjMeshBuilder::PositionIndex(const glm::vec3& p) {
  const GridPoint g{Snap(p.x, kPositionGrid), Snap(p.y, kPositionGrid), Snap(p.z, kPositionGrid)};
  // The table size is the index a new point will get. For a known point emplace changes nothing
  // and the earlier index comes back.
  auto [it, isNew] = _positionIndex.emplace(g, static_cast<std::uint32_t>(_positions.size()));
  if (isNew) _positions.push_back(g);
  return it->second;
}

std::uint32_t ObjMeshBuilder::NormalIndex(const glm::vec3& n) {
  const GridPoint g{Snap(n.x, kNormalGrid), Snap(n.y, kNormalGrid), Snap(n.z, kNormalGrid)};
  auto [it, isNew] = _normalIndex.emplace(g, static_cast<std::uint32_t>(_normals.size()));
  if (isNew) _normals.push_back(g);
  return it->second;
}

void ObjMeshBuilder::AddPolygon(std::span<const glm::vec3> corners, const glm::vec3& outward) {
  if (_groups.empty()) throw std::logic_error("ObjMeshBuilder::AddPolygon: no group begun");
  if (corners.size() < 3) return;
  std::vector<std::uint32_t> indices;
  std::vector<glm::vec3> snapped;
  for (const glm::vec3& c : corners) {
    const std::uint32_t index = PositionIndex(c);
    // Corners that snap together (a wedge's edge on the axis) leave the polygon with fewer.
    if (!indices.empty() && (indices.back() == index || indices.front() == index)) continue;
    indices.push_back(index);
    // The normal and the area tests use the snapped corners, so they describe the face as it is
    // written and not as it was passed in.
    snapped.push_back(FromGrid(_positions[index], kPositionGrid));
  }
  if (indices.size() < 3) return;

  // The length of this sum is twice the polygon's area: a unit square in the xy plane gives (0, 0,
  // 2) or its negative. Corners all on one line give about zero and are dropped below.
  glm::vec3 newell(0.0f);
  for (size_t i = 0; i < snapped.size(); ++i) {
    const glm::vec3& a = snapped[i];
    const glm::vec3& b = snapped[(i + 1) % snapped.size()];
    newell += glm::vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
  }
  if (glm::length(newell) < 1e-9f) return;
  glm::vec3 normal = glm::normalize(newell);
  if (glm::dot(normal, outward) < 0.0f) {
    // The first corner stays in place as the fan's origin, so 0 1 2 3 becomes 0 3 2 1. Both lists
    // must be turned together, since the fan reads them by the same position.
    std::reverse(indices.begin() + 1, indices.end());
    std::reverse(snapped.begin() + 1, snapped.end());
    normal = -normal;
  }
  const std::uint32_t n = NormalIndex(normal);
  // A quad gives the triangles 0 1 2 and 0 2 3. One whose corners lie in a line is skipped without
  // losing the others.
  for (size_t i = 1; i + 1 < indices.size(); ++i) {
    const glm::vec3 area = glm::cross(snapped[i] - snapped[0], snapped[i + 1] - snapped[0]);
    if (glm::length(area) < 1e-10f) continue;
    _groups.back().Triangles.push_back(
        {Corner{indices[0], n}, Corner{indices[i], n}, Corner{indices[i + 1], n}});
  }
}

int ObjMeshBuilder::TriangleCount() const {
  size_t count = 0;
  for (const Group& g : _groups) count += g.Triangles.size();
  return static_cast<int>(count);
}

std::string ObjMeshBuilder::ToObj(const std::string& comment) const {
  std::string out = "# " + comment + "\n";
  for (const GridPoint& p : _positions) {
    out += "v ";
    AppendFixed(out, p[0], 4);
    out += ' ';
    AppendFixed(out, p[1], 4);
    out += ' ';
    AppendFixed(out, p[2], 4);
    out += '\n';
  }
  for (const GridPoint& n : _normals) {
    out += "vn ";
    AppendFixed(out, n[0], 3);
    out += ' ';
    AppendFixed(out, n[1], 3);
    out += ' ';
    AppendFixed(out, n[2], 3);
    out += '\n';
  }
  for (const Group& g : _groups) {
    // A group without triangles gets no line here, though GroupCount still counts it.
    if (g.Triangles.empty()) continue;
    out += "g " + g.Name + "\n";
    for (const auto& t : g.Triangles) {
      out += 'f';
      // OBJ counts from 1 and the empty middle field means no texture coordinate: position 0 with
      // normal 2 reads 1//3.
      for (const Corner& c : t)
        out += ' ' + std::to_string(c.Position + 1) + "//" + std::to_string(c.Normal + 1);
      out += '\n';
    }
  }
  return out;
}

}  // namespace tools
