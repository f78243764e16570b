#pragma once

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tools {

// Collects flat-shaded faces in named groups and writes them as Wavefront OBJ text.
//
// Positions are snapped to the 0.0001 grid the file is written with before anything else, so a
// corner computed twice the same way is one vertex and faces that meet share exact corners (the
// loader and the tests can then check the solids are closed). Faces that the snapping leaves
// without area are dropped. Each polygon is oriented so that its normal points along `outward`;
// callers say which side is outside instead of minding winding order.
class ObjMeshBuilder {
 public:
  // Faces added from now on belong to `name` (an OBJ "g" line).
  void BeginGroup(std::string name);

  // A planar (or nearly planar) convex polygon, fanned from its first corner. Its normal is the
  // polygon's average (Newell) normal, so a slightly twisted quad still shades as one face.
  void AddPolygon(std::span<const glm::vec3> corners, const glm::vec3& outward);

  int GroupCount() const { return static_cast<int>(_groups.size()); }
  int TriangleCount() const;

  // The file: a comment line, then positions, normals, and each group's faces.
  std::string ToObj(const std::string& comment) const;

 private:
  using GridPoint = std::array<std::int64_t, 3>;
  struct Corner {
    std::uint32_t Position;
    std::uint32_t Normal;
  };
  struct Group {
    std::string Name;
    std::vector<std::array<Corner, 3>> Triangles;
  };

  std::uint32_t PositionIndex(const glm::vec3& p);
  std::uint32_t NormalIndex(const glm::vec3& n);

  std::vector<Group> _groups;
  std::vector<GridPoint> _positions;
  std::map<GridPoint, std::uint32_t> _positionIndex;
  std::vector<GridPoint> _normals;
  std::map<GridPoint, std::uint32_t> _normalIndex;
};

}  // namespace tools
