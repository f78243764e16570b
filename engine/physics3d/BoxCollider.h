#pragma once

#include <glm/vec3.hpp>

#include "engine/physics3d/Collider.h"

namespace engine {

// A box of `Size` (object-local units, scaled with the object) centred on `Center`.
class BoxCollider : public Collider {
 public:
  BoxCollider();
  ~BoxCollider() override;

  const glm::vec3& Size() const { return _size; }
  void SetSize(const glm::vec3& size);

  void BindFields(FieldReader& fields) override;

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;

 private:
  glm::vec3 _size{1.0f};
};

}  // namespace engine
