/*
 * Builds and edits triangle geometry held in CPU lists. Positions come first: SetTriangles()
 * checks its indices against them, and SetVertices() also renews the bounds. The sub-meshes are
 * back-to-back ranges of one index list, and the calls that resize or replace one keep the later
 * ranges in step. Mutators end in Touch(), directly or through RecalculateBounds(), which gives
 * the mesh a new stamp from MeshVersion::Next(). Quad() and Cube() go through the same public
 * setters.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <stdexcept>
#include <string>

namespace engine {

// Points on a face count as inside, so a box of zero size still contains its own centre.
bool Bounds::Contains(const glm::vec3& p) const {
  const glm::vec3 lo = Min();
  const glm::vec3 hi = Max();
  return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

void Bounds::Encapsulate(const glm::vec3& p) {
  // Both corners are worked out before Center is written, since Min() and Max() read Center and
  // Extents together. A default box is a point at the origin, not an empty one: adding (4, 0, 0)
  // to it gives centre (2, 0, 0) and extents (2, 0, 0).
  const glm::vec3 lo = glm::min(Min(), p);
  const glm::vec3 hi = glm::max(Max(), p);
  Center = (lo + hi) * 0.5f;
  Extents = (hi - lo) * 0.5f;
}

std::uint64_t MeshVersion::Next() {
  // Atomic so that a mesh built on a worker thread (a test's, a tool's) still gets a stamp of its
  // own; uniqueness is all that is asked of it, so relaxed order will do.
  static std::atomic<std::uint64_t> counter{1};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

void Mesh::Clear() {
  _vertices.clear();
  _normals.clear();
  _uvs.clear();
  _colors.clear();
  _boneIndices.clear();
  _boneWeights.clear();
  // Stored apart from the weights, so it has to be reset with them or a cleared mesh would still
  // ask for skinning matrices.
  _boneCount = 0;
  for (auto& uvs : _uvChannels) uvs.clear();
  _indices.clear();
  _subMeshes.clear();
  _bounds = {};
  Touch();
}

void Mesh::SetVertices(std::span<const glm::vec3> vertices) {
  _vertices.assign(vertices.begin(), vertices.end());
  // Also does the Touch(), and overwrites bounds set by hand, so call SetBounds() after this.
  RecalculateBounds();
}

void Mesh::SetNormals(std::span<const glm::vec3> normals) {
  _normals.assign(normals.begin(), normals.end());
  Touch();
}

void Mesh::SetUVs(std::span<const glm::vec2> uvs) {
  _uvs.assign(uvs.begin(), uvs.end());
  Touch();
}

void Mesh::SetColors(std::span<const glm::vec4> colors) {
  _colors.assign(colors.begin(), colors.end());
  Touch();
}

void Mesh::SetBoneWeights(std::span<const glm::uvec4> indices, std::span<const glm::vec4> weights) {
  if (indices.size() != weights.size()) {
    throw std::invalid_argument("Mesh::SetBoneWeights: " + std::to_string(indices.size()) + " bone indices but " +
                                std::to_string(weights.size()) + " weights");
  }
  _boneIndices.assign(indices.begin(), indices.end());
  _boneWeights.assign(weights.begin(), weights.end());
  // Found afresh from the new lists, so it can go down as well as up. Slots without weight are
  // passed over: bones (2, 9, 0, 0) with weights (1, 0, 0, 0) give 3, not 10.
  _boneCount = 0;
  for (size_t v = 0; v < indices.size(); ++v) {
    for (int k = 0; k < 4; ++k) {
      if (weights[v][k] > 0.0f) _boneCount = std::max(_boneCount, static_cast<int>(indices[v][k]) + 1);
    }
  }
  Touch();
}

namespace {
void CheckChannel(int channel) {
  // Set 0 lives in _uvs, so sets 1 to 7 map to array slots 0 to 6, and both 0 and 8 throw.
  if (channel < 1 || channel >= Mesh::kUVChannels) {
    throw std::out_of_range("Mesh: texture-coordinate set " + std::to_string(channel) + " is not one of 1 to " +
                            std::to_string(Mesh::kUVChannels - 1));
  }
}
}  // namespace

void Mesh::SetUVChannel(int channel, std::span<const glm::vec4> uvs) {
  CheckChannel(channel);
  _uvChannels[channel - 1].assign(uvs.begin(), uvs.end());
  Touch();
}

const std::vector<glm::vec4>& Mesh::UVChannel(int channel) const {
  CheckChannel(channel);
  return _uvChannels[channel - 1];
}

// With ranges of 6 and 3 indices, a count of 1 cuts the index list to 6 entries, the start of the
// first dropped range.
void Mesh::SetSubMeshCount(int count) {
  if (count < 0) count = 0;
  const auto n = static_cast<size_t>(count);
  if (n < _subMeshes.size()) {
    // Sub-meshes are laid out in order, so dropping the tail drops the end of the index list.
    _indices.resize(_subMeshes[n].IndexStart);
    _subMeshes.resize(n);
  } else {
    // New ranges start at the end of the list, where SetTriangles() can insert without disturbing
    // the earlier ones.
    const auto end = static_cast<std::uint32_t>(_indices.size());
    _subMeshes.resize(n, SubMesh{end, 0});
  }
  Touch();
}

void Mesh::SetTriangles(std::span<const std::uint32_t> indices, int subMesh) {
  if (subMesh < 0) throw std::out_of_range("Mesh::SetTriangles: negative sub-mesh");
  if (indices.size() % 3 != 0) {
    throw std::invalid_argument("Mesh::SetTriangles: " + std::to_string(indices.size()) +
                                " indices is not a whole number of triangles");
  }
  // The checks run before anything is changed, so a call they reject leaves the mesh and its stamp
  // as they were.
  for (std::uint32_t i : indices) {
    if (i >= _vertices.size()) {
      throw std::out_of_range("Mesh::SetTriangles: index " + std::to_string(i) + " but only " +
                              std::to_string(_vertices.size()) + " vertices");
    }
  }
  if (static_cast<size_t>(subMesh) >= _subMeshes.size()) SetSubMeshCount(subMesh + 1);

  // One index list keeps the upload a single buffer; replacing a middle sub-mesh shifts the ranges
  // after it.
  SubMesh& target = _subMeshes[static_cast<size_t>(subMesh)];
  const auto first = _indices.begin() + target.IndexStart;
  _indices.erase(first, first + target.IndexCount);
  _indices.insert(_indices.begin() + target.IndexStart, indices.begin(), indices.end());
  const auto newCount = static_cast<std::uint32_t>(indices.size());
  // Signed, because a range may shrink. Replacing the first of two ranges {0, 6} and {6, 3} with 3
  // indices gives a shift of -3, and the second range becomes {3, 3}.
  const auto shift = static_cast<std::int64_t>(newCount) - static_cast<std::int64_t>(target.IndexCount);
  target.IndexCount = newCount;
  for (size_t s = static_cast<size_t>(subMesh) + 1; s < _subMeshes.size(); ++s) {
    _subMeshes[s].IndexStart = static_cast<std::uint32_t>(_subMeshes[s].IndexStart + shift);
  }
  Touch();
}

std::span<const std::uint32_t> Mesh::Triangles(int subMesh) const {
  // The result is a view into _indices, good only until the index list is next changed. A sub-mesh
  // past the end gives an empty view instead of an exception.
  if (subMesh < 0) return _indices;
  if (static_cast<size_t>(subMesh) >= _subMeshes.size()) return {};
  const SubMesh& s = _subMeshes[static_cast<size_t>(subMesh)];
  return std::span<const std::uint32_t>(_indices).subspan(s.IndexStart, s.IndexCount);
}

void Mesh::SetBounds(const Bounds& bounds) {
  _bounds = bounds;
  Touch();
}

void Mesh::RecalculateBounds() {
  if (_vertices.empty()) {
    _bounds = {};
  } else {
    // Starts from a real vertex, since starting from zero would pull the origin into the box.
    glm::vec3 lo = _vertices.front();
    glm::vec3 hi = lo;
    for (const glm::vec3& v : _vertices) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    _bounds = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
  }
  Touch();
}

void Mesh::RecalculateNormals() {
  std::vector<glm::vec3> normals(_vertices.size(), glm::vec3(0.0f));
  // Runs over the whole index list, so a vertex shared by two sub-meshes is smoothed across both.
  for (size_t t = 0; t + 2 < _indices.size(); t += 3) {
    const std::uint32_t a = _indices[t], b = _indices[t + 1], c = _indices[t + 2];
    // The unnormalised cross product weighs each face by its area.
    const glm::vec3 n = glm::cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (glm::vec3& n : normals) {
    const float len = glm::length(n);
    // A vertex in no triangle, or only in triangles without area, has nothing to normalise; it
    // keeps a zero normal instead of dividing by zero.
    n = len > 1e-12f ? n / len : glm::vec3(0.0f);
  }
  _normals = std::move(normals);
  Touch();
}

bool Mesh::IsConsistent() const {
  const size_t n = _vertices.size();
  auto fits = [n](size_t size) { return size == 0 || size == n; };
  // The weights stand for the bone indices too, as SetBoneWeights() accepts only lists of equal
  // length.
  if (!fits(_normals.size()) || !fits(_uvs.size()) || !fits(_colors.size()) || !fits(_boneWeights.size()))
    return false;
  for (const auto& uvs : _uvChannels) {
    if (!fits(uvs.size())) return false;
  }
  // Checked again here because SetVertices() may have shortened the positions after the triangles
  // were set.
  for (std::uint32_t i : _indices) {
    if (i >= n) return false;
  }
  return true;
}

Mesh Mesh::Quad(float size) {
  const float h = size * 0.5f;
  Mesh m;
  const glm::vec3 v[] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
  const glm::vec3 n[] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  const glm::vec2 uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Counter-clockwise seen from -Z.
  const std::uint32_t tris[] = {0, 2, 1, 0, 3, 2};
  m.SetVertices(v);
  m.SetNormals(n);
  m.SetUVs(uv);
  m.SetTriangles(tris);
  return m;
}

Mesh Mesh::Cube(float size) {
  const float h = size * 0.5f;
  Mesh m;
  std::vector<glm::vec3> v, n;
  std::vector<glm::vec2> uv;
  std::vector<std::uint32_t> tris;
  const glm::vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& normal : axes) {
    // Two axes spanning the face, ordered so that (u × w) = normal, which makes the faces wind
    // counter-clockwise seen from outside.
    const glm::vec3 u = std::abs(normal.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 w = glm::cross(normal, u);
    // Each face adds four vertices of its own, so its indices are offset by those already there:
    // 0, 4, 8 and so on, up to 24 vertices and 36 indices.
    const auto base = static_cast<std::uint32_t>(v.size());
    const glm::vec3 c = normal * h;
    v.push_back(c - u * h - w * h);
    v.push_back(c + u * h - w * h);
    v.push_back(c + u * h + w * h);
    v.push_back(c - u * h + w * h);
    for (int i = 0; i < 4; ++i) n.push_back(normal);
    uv.insert(uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    if (glm::dot(glm::cross(u, w), normal) > 0.0f) {
      tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    } else {
      tris.insert(tris.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
  }
  m.SetVertices(v);
  m.SetNormals(n);
  m.SetUVs(uv);
  m.SetTriangles(tris);
  return m;
}

}  // namespace engine
