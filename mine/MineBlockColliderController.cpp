/*
 * Keeps the box colliders of one container in a list parallel to its grid's cells, so adding,
 * removing and finding a box are index lookups. Initialize comes first: until it has set the grid,
 * these calls do nothing or return null. The count moves with the list, and equals the number of
 * filled slots.
 */
#include "mine/MineBlockColliderController.h"

#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CompositeCollider2D.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace MineSytem {

void MineBlockColliderController::BindFields(engine::FieldReader& fields) {
  fields.Ref("_compositeCollider2D", _compositeCollider2D);
  fields.Ref("_colliderObj", _colliderObj);
}

void MineBlockColliderController::Awake() {
  if (!_colliderObj) _colliderObj = &Object();
}

void MineBlockColliderController::Initialize(const GridData::Grid2D& grid) {
  // Repeats the fallback of Awake, so the carrier is also known when this runs before it.
  if (!_colliderObj) _colliderObj = &Object();
  if (!_compositeCollider2D) _compositeCollider2D = _colliderObj->GetComponent<engine::CompositeCollider2D>();
  if (_compositeCollider2D) {
    // The boxes work on their own; the composite only lends them its material.
    _compositeCollider2D->SetEnabled(false);
    _compositeCollider2D->SetGenerationType(engine::CompositeCollider2D::GenerationType::Manual);
    _compositeCollider2D->SetGeometryType(engine::CompositeCollider2D::GeometryType::Polygons);
  }
  // Must precede the assign below, which overwrites the pointers: boxes of an earlier grid would
  // stay on the carrier with nothing left to find them by.
  ResetStates();
  _grid = &grid;
  _colliderGrids.assign(static_cast<size_t>(grid.GridCellCount()), nullptr);
}

void MineBlockColliderController::AddCollider(const GridData::GridCell2D& gridCell, glm::vec2 offset,
                                              glm::vec2 size) {
  const int index = _grid ? _grid->IndexOf(gridCell) : -1;
  if (index < 0) return;
  if (!_colliderObj) _colliderObj = &Object();
  engine::BoxCollider2D*& slot = _colliderGrids[static_cast<size_t>(index)];
  // Adding the same cell twice leaves one box and a count of 1; the box keeps the material it got
  // when made.
  if (slot) {
    slot->SetOffset(offset);
    slot->SetSize(size);
    return;
  }
  auto& box = _colliderObj->AddComponent<engine::BoxCollider2D>(size, offset);
  if (_compositeCollider2D) box.SetMaterial(_compositeCollider2D->Material());
  slot = &box;
  ++_colliderCount;
}

void MineBlockColliderController::RemoveCollider(const GridData::GridCell2D& gridCell) {
  const int index = _grid ? _grid->IndexOf(gridCell) : -1;
  if (index < 0) return;
  engine::BoxCollider2D*& slot = _colliderGrids[static_cast<size_t>(index)];
  if (!slot) return;
  GetScene().DestroyComponent(*slot);
  // An empty slot makes the next AddCollider create a new box instead of resizing a destroyed one.
  slot = nullptr;
  --_colliderCount;
}

void MineBlockColliderController::ResetStates() {
  // Also covers the first Initialize, when there are no slots yet.
  if (_colliderCount == 0) return;
  for (engine::BoxCollider2D*& box : _colliderGrids) {
    if (!box) continue;
    GetScene().DestroyComponent(*box);
    box = nullptr;
  }
  _colliderCount = 0;
}

engine::BoxCollider2D* MineBlockColliderController::FindCollider(const GridData::GridCell2D& gridCell) const {
  const int index = _grid ? _grid->IndexOf(gridCell) : -1;
  return index < 0 ? nullptr : _colliderGrids[static_cast<size_t>(index)];
}

}  // namespace MineSytem
