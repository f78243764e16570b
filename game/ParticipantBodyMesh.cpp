#include "game/ParticipantBodyMesh.h"

#include <cmath>
#include <cstdint>
#include <glm/gtc/constants.hpp>
#include <vector>

namespace Game {

namespace {

constexpr float kHubRadius = 0.25f;
constexpr float kRimRadius = 0.4f;
constexpr float kToothRadius = 0.5f;

glm::vec3 OnCircle(float radius, float angle) {
  return {radius * std::cos(angle), radius * std::sin(angle), 0.0f};
}

// Triangles wind clockwise seen from +Z, which is counter-clockwise seen from the camera on -Z.
void AddTriangle(std::vector<std::uint32_t>& out, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  out.push_back(a);
  out.push_back(c);
  out.push_back(b);
}

}  // namespace

engine::Mesh BuildDrillBodyMesh(int teeth) {
  if (teeth < 3) teeth = 3;
  // Two rim points per tooth, so each tooth is a trapezoid standing on one rim segment.
  const int segments = teeth * 2;
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> rim;
  std::vector<std::uint32_t> hub;

  const std::uint32_t centre = 0;
  vertices.push_back(glm::vec3(0.0f));
  const float step = glm::two_pi<float>() / static_cast<float>(segments);
  const auto ring = [&](float radius) {
    const auto first = static_cast<std::uint32_t>(vertices.size());
    for (int i = 0; i < segments; ++i) vertices.push_back(OnCircle(radius, static_cast<float>(i) * step));
    return first;
  };
  const std::uint32_t hubRing = ring(kHubRadius);
  const std::uint32_t rimRing = ring(kRimRadius);

  const auto n = static_cast<std::uint32_t>(segments);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t j = (i + 1) % n;
    AddTriangle(hub, centre, hubRing + i, hubRing + j);
    AddTriangle(rim, hubRing + i, rimRing + i, rimRing + j);
    AddTriangle(rim, hubRing + i, rimRing + j, hubRing + j);
    if (i % 2 == 0) {
      // A tooth on every other rim segment; its tips sit a quarter segment in from the base corners,
      // so the teeth taper.
      const auto tipA = static_cast<std::uint32_t>(vertices.size());
      const auto tipB = tipA + 1;
      vertices.push_back(OnCircle(kToothRadius, (static_cast<float>(i) + 0.25f) * step));
      vertices.push_back(OnCircle(kToothRadius, (static_cast<float>(i) + 0.75f) * step));
      AddTriangle(rim, rimRing + i, tipA, tipB);
      AddTriangle(rim, rimRing + i, tipB, rimRing + j);
    }
  }

  const std::vector<glm::vec3> normals(vertices.size(), glm::vec3(0.0f, 0.0f, -1.0f));
  std::vector<glm::vec2> uvs;
  uvs.reserve(vertices.size());
  for (const glm::vec3& v : vertices) uvs.emplace_back(v.x + 0.5f, v.y + 0.5f);

  engine::Mesh mesh;
  mesh.SetVertices(vertices);
  mesh.SetNormals(normals);
  mesh.SetUVs(uvs);
  mesh.SetSubMeshCount(2);
  mesh.SetTriangles(rim, 0);
  mesh.SetTriangles(hub, 1);
  return mesh;
}

}  // namespace Game
