#pragma once

#include <glm/vec2.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "mine/Grid2D.h"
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
// identity; they belong to the grid given to Initialize (the container's), which outlives the
// controller, and a cell of another grid is ignored.
class MineBlockColliderController final : public engine::Component {
 public:
  // `grid` holds the cells the boxes are kept for.
  void Initialize(const GridData::Grid2D& grid);
  // Adds the cell's box with its centre `offset` (container space) and `size`; a cell that already
  // has one gets it moved and resized instead, so a cell never holds two boxes.
  void AddCollider(const GridData::GridCell2D& gridCell, glm::vec2 offset, glm::vec2 size);
  // Destroys the cell's box if it has one.
  void RemoveCollider(const GridData::GridCell2D& gridCell);
  // Destroys every box, in the grid's index order.
  void ResetStates();
  // The composite merges nothing; kept for callers that ask for it.
  void UpdateCompositeCollider() {}

  // The cell's box, or null.
  engine::BoxCollider2D* FindCollider(const GridData::GridCell2D& gridCell) const;
  int ColliderCount() const { return _colliderCount; }
  engine::SceneObject* ColliderObject() const { return _colliderObj; }

  void BindFields(engine::FieldReader& fields) override;
  void Awake() override;

 private:
  engine::CompositeCollider2D* _compositeCollider2D = nullptr;
  engine::SceneObject* _colliderObj = nullptr;
  const GridData::Grid2D* _grid = nullptr;
  // The box of each cell by the grid's index (null: none). Boxes are destroyed in index order on
  // every run, so contact exits are reported in the same order too.
  std::vector<engine::BoxCollider2D*> _colliderGrids;
  int _colliderCount = 0;
};

}  // namespace MineSytem
