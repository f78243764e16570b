#pragma once

#include <span>
#include <vector>

#include "engine/render/MaterialProperties.h"
#include "engine/scene/Component.h"

namespace engine {

class Material;

// A polyline drawn as a ribbon facing the camera, through Positions() in order: in world space, or
// in the object's space (following its transform) when not UseWorldSpace. Width and colour run
// from the start values at the first point to the end values at the last, by the fraction of the
// line's length travelled (by point index when the line has no length). Fewer than two points
// draw nothing.
//
// Lines cast and receive no shadows. The material is observed (its owner keeps it alive while the
// line draws with it); without one the line is not drawn. It draws with the material's program,
// its vertex colours multiplied by the material's _BaseColor as for meshes.
class LineRenderer : public Component {
 public:
  Material* SharedMaterial() const { return _material; }
  void SetSharedMaterial(Material* material) { _material = material; }

  std::span<const glm::vec3> Positions() const { return _positions; }
  void SetPositions(std::span<const glm::vec3> positions) {
    _positions.assign(positions.begin(), positions.end());
  }
  int PositionCount() const { return static_cast<int>(_positions.size()); }
  // Writes of an index out of range are ignored.
  void SetPosition(int index, const glm::vec3& position);
  // Point `index` in world space (clamped to the list; the object's position for an empty line).
  glm::vec3 WorldPosition(int index) const;

  bool UseWorldSpace() const { return _useWorldSpace; }
  void SetUseWorldSpace(bool world) { _useWorldSpace = world; }
  float StartWidth() const { return _startWidth; }
  void SetStartWidth(float width) { _startWidth = width; }
  float EndWidth() const { return _endWidth; }
  void SetEndWidth(float width) { _endWidth = width; }
  const Color& StartColor() const { return _startColor; }
  void SetStartColor(const Color& color) { _startColor = color; }
  const Color& EndColor() const { return _endColor; }
  void SetEndColor(const Color& color) { _endColor = color; }
  // Within a render queue, higher orders draw later.
  int SortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int order) { _sortingOrder = order; }

  // Fields: "positions" ([[x, y, z], …]), "useWorldSpace", "startWidth", "endWidth",
  // "startColor", "endColor" ([r, g, b, a]), "sortingOrder".
  void BindFields(FieldReader& fields) override;
  // Joins and leaves the scene's RenderRegistry.
  void Awake() override;
  void OnDestroy() override;

 private:
  Material* _material = nullptr;
  std::vector<glm::vec3> _positions;
  bool _useWorldSpace = true;
  float _startWidth = 0.1f;
  float _endWidth = 0.1f;
  Color _startColor{1.0f};
  Color _endColor{1.0f};
  int _sortingOrder = 0;
};

}  // namespace engine
