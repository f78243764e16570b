#include "tools/MeshVoxelizer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <stdexcept>
#include <string>
#include <tuple>

namespace tools {

namespace {

// Projections of the triangle's corners on `axis` against the box's radius on it.
bool SeparatedOn(const glm::vec3& axis, const glm::vec3& halfSize, const glm::vec3& v0, const glm::vec3& v1,
                 const glm::vec3& v2) {
  const float p0 = glm::dot(v0, axis);
  const float p1 = glm::dot(v1, axis);
  const float p2 = glm::dot(v2, axis);
  const float radius = halfSize.x * std::abs(axis.x) + halfSize.y * std::abs(axis.y) + halfSize.z * std::abs(axis.z);
  return std::min({p0, p1, p2}) > radius || std::max({p0, p1, p2}) < -radius;
}

// Barycentric weights of the point of the triangle's plane nearest `p`, clamped into the triangle.
// Only texture coordinates are read through it, so the clamp need not be the exact nearest point.
glm::vec3 ClampedBarycentric(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d00 = glm::dot(ab, ab), d01 = glm::dot(ab, ac), d11 = glm::dot(ac, ac);
  const float d20 = glm::dot(ap, ab), d21 = glm::dot(ap, ac);
  const float denominator = d00 * d11 - d01 * d01;
  if (denominator <= 0.0f) return {1.0f, 0.0f, 0.0f};
  float v = (d11 * d20 - d01 * d21) / denominator;
  float w = (d00 * d21 - d01 * d20) / denominator;
  v = std::clamp(v, 0.0f, 1.0f);
  w = std::clamp(w, 0.0f, 1.0f);
  if (v + w > 1.0f) {
    const float sum = v + w;
    v /= sum;
    w /= sum;
  }
  return {1.0f - v - w, v, w};
}

float DistanceToTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  const glm::vec3 weights = ClampedBarycentric(p, a, b, c);
  return glm::length(p - (a * weights.x + b * weights.y + c * weights.z));
}

struct Touch {
  float Distance;
  std::uint32_t Triangle;
};

}  // namespace

bool TriangleOverlapsBox(const glm::vec3& center, const glm::vec3& halfSize, const glm::vec3& a, const glm::vec3& b,
                         const glm::vec3& c) {
  const glm::vec3 v0 = a - center, v1 = b - center, v2 = c - center;
  // The box's own axes: the triangle's bounds against the box.
  for (int axis = 0; axis < 3; ++axis) {
    if (std::min({v0[axis], v1[axis], v2[axis]}) > halfSize[axis] ||
        std::max({v0[axis], v1[axis], v2[axis]}) < -halfSize[axis]) {
      return false;
    }
  }
  const glm::vec3 edges[3] = {v1 - v0, v2 - v1, v0 - v2};
  // The triangle's plane.
  const glm::vec3 normal = glm::cross(edges[0], edges[1]);
  if (SeparatedOn(normal, halfSize, v0, v1, v2)) return false;
  // Edge against box axis: a parallel pair gives a zero axis, which separates nothing.
  const glm::vec3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const glm::vec3& edge : edges) {
    for (const glm::vec3& unit : units) {
      const glm::vec3 axis = glm::cross(unit, edge);
      if (glm::dot(axis, axis) <= 1e-12f) continue;
      if (SeparatedOn(axis, halfSize, v0, v1, v2)) return false;
    }
  }
  return true;
}

VoxelizedMesh VoxelizeMesh(const VoxelSourceMesh& mesh, float voxelSize) {
  if (!(voxelSize > 0.0f)) throw std::invalid_argument("voxel size must be positive");
  if (mesh.UVs.size() != mesh.Positions.size())
    throw std::invalid_argument("source mesh needs one texture coordinate a vertex");
  if (!mesh.Bones.empty() && mesh.Bones.size() != mesh.Positions.size())
    throw std::invalid_argument("source mesh needs no bones or one bone a vertex");
  if (mesh.Indices.size() % 3 != 0) throw std::invalid_argument("source mesh indices are not triangles");
  for (const std::uint32_t index : mesh.Indices) {
    if (index >= mesh.Positions.size())
      throw std::invalid_argument("source mesh index " + std::to_string(index) + " names no vertex");
  }
  VoxelizedMesh result;
  result.VoxelSize = voxelSize;
  if (mesh.Indices.empty()) return result;

  // The grid covers the mesh with two cells of margin all round (a face lying on a cell boundary
  // touches the cell beyond it), so the outer layer is empty and "outside" is one connected shell
  // the fill can start from.
  glm::vec3 low = mesh.Positions[mesh.Indices[0]];
  glm::vec3 high = low;
  for (const std::uint32_t index : mesh.Indices) {
    low = glm::min(low, mesh.Positions[index]);
    high = glm::max(high, mesh.Positions[index]);
  }
  const glm::ivec3 first = glm::ivec3(glm::floor(low / voxelSize)) - 2;
  const glm::ivec3 last = glm::ivec3(glm::floor(high / voxelSize)) + 2;
  const glm::ivec3 size = last - first + 1;
  const size_t cellCount = static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * static_cast<size_t>(size.z);
  auto indexOf = [&](const glm::ivec3& g) {
    const glm::ivec3 r = g - first;
    return (static_cast<size_t>(r.z) * static_cast<size_t>(size.y) + static_cast<size_t>(r.y)) *
               static_cast<size_t>(size.x) +
           static_cast<size_t>(r.x);
  };
  auto centerOf = [&](const glm::ivec3& g) { return (glm::vec3(g) + 0.5f) * voxelSize; };
  // Overlaps are tested against cells nudged by a thousandth of a voxel, so a face lying exactly
  // on a cell boundary (a box whose size is a whole number of voxels) marks one layer of cells,
  // not the two on either side of it.
  const glm::vec3 nudge(voxelSize * 1e-3f);

  std::vector<std::vector<Touch>> touches(cellCount);
  const glm::vec3 half(voxelSize * 0.5f);
  for (std::uint32_t t = 0; t * 3 < mesh.Indices.size(); ++t) {
    const glm::vec3& a = mesh.Positions[mesh.Indices[t * 3]];
    const glm::vec3& b = mesh.Positions[mesh.Indices[t * 3 + 1]];
    const glm::vec3& c = mesh.Positions[mesh.Indices[t * 3 + 2]];
    if (glm::dot(glm::cross(b - a, c - a), glm::cross(b - a, c - a)) <= 0.0f) continue;  // no area, no surface
    const glm::ivec3 from = glm::ivec3(glm::floor(glm::min(a, glm::min(b, c)) / voxelSize)) - 1;
    const glm::ivec3 to = glm::ivec3(glm::floor(glm::max(a, glm::max(b, c)) / voxelSize)) + 1;
    for (int z = from.z; z <= to.z; ++z) {
      for (int y = from.y; y <= to.y; ++y) {
        for (int x = from.x; x <= to.x; ++x) {
          const glm::ivec3 g(x, y, z);
          const glm::vec3 centre = centerOf(g) + nudge;
          if (TriangleOverlapsBox(centre, half, a, b, c))
            touches[indexOf(g)].push_back({DistanceToTriangle(centre, a, b, c), t});
        }
      }
    }
  }

  enum class Kind : std::uint8_t { Unknown, Surface, Outside };
  std::vector<Kind> kind(cellCount, Kind::Unknown);
  std::vector<VoxelCell> cells(cellCount);
  for (size_t i = 0; i < cellCount; ++i) {
    if (touches[i].empty()) continue;
    kind[i] = Kind::Surface;
    std::vector<Touch>& list = touches[i];
    std::sort(list.begin(), list.end(), [](const Touch& l, const Touch& r) {
      return std::tie(l.Distance, l.Triangle) < std::tie(r.Distance, r.Triangle);
    });
    VoxelCell& cell = cells[i];
    cell.IsSurface = true;
    const size_t rz = i / (static_cast<size_t>(size.x) * static_cast<size_t>(size.y));
    const size_t ry = (i / static_cast<size_t>(size.x)) % static_cast<size_t>(size.y);
    const size_t rx = i % static_cast<size_t>(size.x);
    cell.Grid = first + glm::ivec3(static_cast<int>(rx), static_cast<int>(ry), static_cast<int>(rz));
    cell.Center = centerOf(cell.Grid);
    for (const Touch& touch : list) {
      const std::uint32_t* corner = &mesh.Indices[touch.Triangle * 3];
      const glm::vec3 w = ClampedBarycentric(cell.Center, mesh.Positions[corner[0]], mesh.Positions[corner[1]],
                                             mesh.Positions[corner[2]]);
      const glm::vec2 &t0 = mesh.UVs[corner[0]], &t1 = mesh.UVs[corner[1]], &t2 = mesh.UVs[corner[2]];
      // A flat-coloured triangle keeps its coordinate exactly, so equal colours stay equal.
      const glm::vec2 uv = t0 == t1 && t1 == t2 ? t0 : t0 * w.x + t1 * w.y + t2 * w.z;
      if (std::find(cell.UVs.begin(), cell.UVs.end(), uv) == cell.UVs.end()) cell.UVs.push_back(uv);
    }
    if (!mesh.Bones.empty()) {
      const std::uint32_t* corner = &mesh.Indices[list.front().Triangle * 3];
      std::uint32_t nearest = corner[0];
      for (int k = 1; k < 3; ++k) {
        if (glm::length(mesh.Positions[corner[k]] - cell.Center) < glm::length(mesh.Positions[nearest] - cell.Center))
          nearest = corner[k];
      }
      cell.Bone = mesh.Bones[nearest];
    }
  }

  // Outside: every empty cell reachable from the margin through empty cells, six ways.
  const glm::ivec3 steps[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  auto inGrid = [&](const glm::ivec3& g) { return glm::all(glm::greaterThanEqual(g, first)) && glm::all(glm::lessThanEqual(g, last)); };
  std::deque<glm::ivec3> open;
  open.push_back(first);
  kind[indexOf(first)] = Kind::Outside;
  while (!open.empty()) {
    const glm::ivec3 g = open.front();
    open.pop_front();
    for (const glm::ivec3& step : steps) {
      const glm::ivec3 n = g + step;
      if (!inGrid(n) || kind[indexOf(n)] != Kind::Unknown) continue;
      kind[indexOf(n)] = Kind::Outside;
      open.push_back(n);
    }
  }

  // Inside cells take what the nearest surface cell knows, spreading inward layer by layer from
  // the surface in grid order, so the result does not depend on anything but the mesh.
  std::vector<bool> filled(cellCount, false);
  for (int z = first.z; z <= last.z; ++z) {
    for (int y = first.y; y <= last.y; ++y) {
      for (int x = first.x; x <= last.x; ++x) {
        const size_t i = indexOf({x, y, z});
        if (kind[i] == Kind::Surface) {
          filled[i] = true;
          open.push_back({x, y, z});
        }
      }
    }
  }
  while (!open.empty()) {
    const glm::ivec3 g = open.front();
    open.pop_front();
    for (const glm::ivec3& step : steps) {
      const glm::ivec3 n = g + step;
      if (!inGrid(n)) continue;
      const size_t i = indexOf(n);
      if (kind[i] != Kind::Unknown || filled[i]) continue;
      filled[i] = true;
      VoxelCell& cell = cells[i];
      cell.Grid = n;
      cell.Center = centerOf(n);
      cell.UVs = cells[indexOf(g)].UVs;
      cell.Bone = cells[indexOf(g)].Bone;
      open.push_back(n);
    }
  }

  for (int x = first.x; x <= last.x; ++x) {
    for (int y = first.y; y <= last.y; ++y) {
      for (int z = first.z; z <= last.z; ++z) {
        const size_t i = indexOf({x, y, z});
        if (filled[i]) result.Voxels.push_back(std::move(cells[i]));
      }
    }
  }
  return result;
}

}  // namespace tools
