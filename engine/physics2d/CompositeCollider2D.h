#pragma once

#include "engine/physics2d/PhysicsMaterial2D.h"
#include "engine/scene/Component.h"

namespace engine {

// Stands in for Unity's composite collider: it merges no geometry, it only carries the physics
// material that the box colliders under its body use when they have none of their own (a box
// reads it when it is added). The generation settings are kept for code that sets them.
class CompositeCollider2D final : public Component {
 public:
  enum class GenerationType { Synchronous = 0, Manual = 1 };
  enum class GeometryType { Outlines = 0, Polygons = 1 };

  const PhysicsMaterial2D& Material() const { return _material; }
  void SetMaterial(const PhysicsMaterial2D& material) { _material = material; }
  GenerationType Generation() const { return _generationType; }
  void SetGenerationType(GenerationType type) { _generationType = type; }
  GeometryType Geometry() const { return _geometryType; }
  void SetGeometryType(GeometryType type) { _geometryType = type; }
  // No geometry is merged; does nothing.
  void GenerateGeometry() {}

  void BindFields(FieldReader& fields) override;

 private:
  PhysicsMaterial2D _material;
  GenerationType _generationType = GenerationType::Synchronous;
  GeometryType _geometryType = GeometryType::Outlines;
};

}  // namespace engine
