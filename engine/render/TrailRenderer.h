#pragma once

#include <span>
#include <vector>

#include "engine/render/MaterialProperties.h"
#include "engine/scene/Component.h"

namespace engine {

class Material;

// A point the trail left behind, in world space, and how long ago.
struct TrailPoint {
  glm::vec3 Position{0.0f};
  float Age = 0.0f;
};

// A ribbon left behind by its object as it moves: drawn through the points its transform passed,
// facing the camera, from the object back to the oldest point.
//
// After each frame (LateUpdate, so it sees where the frame left the object) the points age by the
// frame's time, those older than Time() go, and the object's position becomes a new point when it
// lies at least MinVertexDistance() from the newest one (the first point is taken at once). The
// ribbon runs from the points to where the object is now. A point of age a is drawn
// WidthAt(a) wide in ColorAt(a): the start values when new, the end values as it expires, linearly
// between, so the trail narrows and fades (with EndColor's alpha, on a material of a transparent
// queue) towards its tail.
//
// Not emitting, it adds no points while the old ones age away. Disabled, or on an object made
// inactive, it forgets every point, so a part moved while hidden draws no streak from where it was.
// Trails cast and receive no shadows. The material is observed (its owner keeps it alive while the
// trail draws with it); without one the trail is not drawn. It draws with the material's program,
// its vertex colours multiplied by the material's _BaseColor as for meshes.
class TrailRenderer : public Component {
 public:
  Material* SharedMaterial() const { return _material; }
  void SetSharedMaterial(Material* material) { _material = material; }

  // How long a point lives, in seconds.
  float Time() const { return _time; }
  void SetTime(float seconds) { _time = seconds; }
  float StartWidth() const { return _startWidth; }
  void SetStartWidth(float width) { _startWidth = width; }
  float EndWidth() const { return _endWidth; }
  void SetEndWidth(float width) { _endWidth = width; }
  const Color& StartColor() const { return _startColor; }
  void SetStartColor(const Color& color) { _startColor = color; }
  const Color& EndColor() const { return _endColor; }
  void SetEndColor(const Color& color) { _endColor = color; }
  float MinVertexDistance() const { return _minVertexDistance; }
  void SetMinVertexDistance(float distance) { _minVertexDistance = distance; }
  bool Emitting() const { return _emitting; }
  void SetEmitting(bool emitting) { _emitting = emitting; }
  // Within a render queue, higher orders draw later.
  int SortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int order) { _sortingOrder = order; }

  // Forgets every point.
  void Clear() { _points.clear(); }
  // Oldest first.
  std::span<const TrailPoint> Points() const { return _points; }
  float WidthAt(float age) const;
  Color ColorAt(float age) const;

  // One step of `seconds` (what LateUpdate does with the frame's time): ages, drops and adds
  // points as described above.
  void Advance(float seconds);

  // Fields: "time", "startWidth", "endWidth", "minVertexDistance", "startColor", "endColor"
  // ([r, g, b, a]), "emitting", "sortingOrder".
  void BindFields(FieldReader& fields) override;
  // Joins and leaves the scene's RenderRegistry.
  void Awake() override;
  void OnDestroy() override;
  void LateUpdate() override;
  void OnActiveAndEnabledMayHaveChanged() override;

 private:
  Material* _material = nullptr;
  float _time = 5.0f;
  float _startWidth = 1.0f;
  float _endWidth = 1.0f;
  Color _startColor{1.0f};
  Color _endColor{1.0f};
  float _minVertexDistance = 0.1f;
  bool _emitting = true;
  int _sortingOrder = 0;
  std::vector<TrailPoint> _points;
};

}  // namespace engine
