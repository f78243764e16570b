/*
 * Reads the material that Collider2D::Material falls back on, plus two settings that alter no
 * geometry.
 */
#include "engine/physics2d/CompositeCollider2D.h"

#include "engine/scene/FieldReader.h"

namespace engine {

void CompositeCollider2D::BindFields(FieldReader& fields) {
  fields.Field("_material", _material);
  fields.Field("_generationType", _generationType);
  fields.Field("_geometryType", _geometryType);
}

}  // namespace engine
