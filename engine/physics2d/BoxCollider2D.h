#pragma once

#include <glm/vec2.hpp>

#include "engine/physics2d/Collider2D.h"

namespace engine {

// A box of `Size` centred at `Offset` in the object's local space; scaled and rotated with it.
class BoxCollider2D final : public Collider2D {
 public:
  BoxCollider2D() = default;
  explicit BoxCollider2D(glm::vec2 size, glm::vec2 offset = glm::vec2(0.0f)) : _size(size) { _offset = offset; }

  glm::vec2 Size() const { return _size; }
  void SetSize(glm::vec2 size);

  void BindFields(FieldReader& fields) override;

 protected:
  void BuildShape(const Affine2D& toBody, b2PolygonShape& shape) const override;

 private:
  glm::vec2 _size{1.0f, 1.0f};
};

}  // namespace engine
