/*
 * These checks measure a mesh as a solid from its triangles alone. Volume and centroid sum signed
 * tetrahedra from the origin to the triangles; the solid check matches directed edges, compares
 * winding with normals and then asks the volume for its sign. A subMesh of -1 covers the whole
 * mesh.
 */
#include "MeshChecks.h"

#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <map>

namespace render_assets_test {

namespace {

using GridPoint = std::array<long long, 3>;

// Vertices split for different normals or uvs still meet here as one corner: 0.5 and 0.50003 both
// become 5000.
GridPoint Grid(const glm::vec3& p) {
  return {std::llround(p.x * 1e4), std::llround(p.y * 1e4), std::llround(p.z * 1e4)};
}

}  // namespace

double SignedVolume(const engine::Mesh& mesh, int subMesh) {
  const auto tris = mesh.Triangles(subMesh);
  const auto& v = mesh.Vertices();
  double volume = 0.0;
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    const glm::dvec3 a(v[tris[t]]), b(v[tris[t + 1]]), c(v[tris[t + 2]]);
    // Positive where the triangle faces away from the origin, negative where it faces it, so the
    // parts outside the solid cancel.
    volume += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return volume;
}

glm::dvec3 Centroid(const engine::Mesh& mesh, int subMesh) {
  const auto tris = mesh.Triangles(subMesh);
  const auto& v = mesh.Vertices();
  double volume = 0.0;
  glm::dvec3 moment(0.0);
  // Each triangle and the origin make a tetrahedron; signed volumes weigh their centres.
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    const glm::dvec3 a(v[tris[t]]), b(v[tris[t + 1]]), c(v[tris[t + 2]]);
    const double tetra = glm::dot(a, glm::cross(b, c)) / 6.0;
    volume += tetra;
    moment += tetra * (a + b + c) / 4.0;
  }
  // A flat or empty mesh has no volume to divide by, so it gets the origin.
  return volume != 0.0 ? moment / volume : glm::dvec3(0.0);
}

std::string SolidProblems(const engine::Mesh& mesh, int subMesh) {
  const auto tris = mesh.Triangles(subMesh);
  const auto& v = mesh.Vertices();
  const auto& n = mesh.Normals();
  if (tris.empty()) return "no triangles";
  if (n.size() != v.size()) return "no normals";
  std::map<std::pair<GridPoint, GridPoint>, int> edges;
  int badWinding = 0;
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    const glm::vec3 a = v[tris[t]], b = v[tris[t + 1]], c = v[tris[t + 2]];
    const glm::vec3 face = glm::cross(b - a, c - a);
    // A triangle without area has a zero cross product and counts as bad too.
    if (glm::dot(face, n[tris[t]] + n[tris[t + 1]] + n[tris[t + 2]]) <= 0.0f) ++badWinding;
    const GridPoint ga = Grid(a), gb = Grid(b), gc = Grid(c);
    ++edges[{ga, gb}];
    ++edges[{gb, gc}];
    ++edges[{gc, ga}];
  }
  int open = 0;
  for (const auto& [edge, count] : edges) {
    const auto reverse = edges.find({edge.second, edge.first});
    // A lone triangle gives three open edges, as none of its edges is run the other way.
    if (reverse == edges.end() || reverse->second != count) ++open;
  }
  std::string problems;
  if (badWinding > 0) problems += std::to_string(badWinding) + " triangles wound against their normals; ";
  if (open > 0) problems += std::to_string(open) + " edges without a matching reversed edge; ";
  if (SignedVolume(mesh, subMesh) <= 0.0) problems += "volume is not positive (faces point inward); ";
  return problems;
}

}  // namespace render_assets_test
