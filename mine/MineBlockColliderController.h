#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <map>

#include "engine/scene/Component.h"
#include "mine/GridCell2D.h"

namespace engine {
class BoxCollider2D;
class CompositeCollider2D;
class SceneObject;
}  // namespace engine

namespace MineSytem {

// The walls diggers bump into: one 2D box per exposed block of a container, all on one carrier
// object (one static body for the container, so moving the container moves every box at once).
// The boxes share the physics material of the container's composite collider, which merges no
// geometry here.
//
// Template fields: "_compositeCollider2D" (carries the material; else the one on the carrier, if
// any), "_colliderObj" (the carrier; the controller's own object when not set). Cells are observers keyed by
// identity; they belong to the container's grid.
class MineBlockColliderController final : public engine::Component {
 public:
  void Initialize();
  // Adds the cell's box with its centre `offset` (container space) and `size`; a cell that already
  // has one gets it moved and resized instead, so a cell never holds two boxes.
  void AddCollider(const GridData::GridCell2D& gridCell, glm::vec2 offset, glm::vec2 size);
  // Destroys the cell's box if it has one.
  void RemoveCollider(const GridData::GridCell2D& gridCell);
  // Destroys every box.
  void ResetStates();
  // The composite merges nothing; kept for callers that ask for it.
  void UpdateCompositeCollider() {}

  // The cell's box, or null.
  engine::BoxCollider2D* FindCollider(const GridData::GridCell2D& gridCell) const;
  int ColliderCount() const { return static_cast<int>(_colliderGrids.size()); }
  engine::SceneObject* ColliderObject() const { return _colliderObj; }

  void BindFields(engine::FieldReader& fields) override;
  void Awake() override;

 private:
  engine::CompositeCollider2D* _compositeCollider2D = nullptr;
  engine::SceneObject* _colliderObj = nullptr;
  // Ordered by cell address, which is the grid's index order: boxes are destroyed in the same
  // order on every run, so contact exits are reported in the same order too.
  std::map<const GridData::GridCell2D*, engine::BoxCollider2D*, std::less<>> _colliderGrids;
};

}  // namespace MineSytem
