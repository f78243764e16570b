/*
 * Keeps a map from grid cells to box colliders on one carrier object, adding, reshaping and
 * destroying boxes as callers ask. The map holds plain pointers, so a box must be destroyed
 * through RemoveCollider or ResetStates, or its entry would dangle. Initialize belongs before the
 * first AddCollider, because a box takes the composite's material only at its creation.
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

// Repeats the carrier fallback of Awake, so it also works when called before it. Without a
// composite on the carrier the boxes simply keep their own material.
void MineBlockColliderController::Initialize() {
  if (!_colliderObj) _colliderObj = &Object();
  if (!_compositeCollider2D) _compositeCollider2D = _colliderObj->GetComponent<engine::CompositeCollider2D>();
  if (_compositeCollider2D) {
    // The boxes work on their own; the composite only lends them its material.
    _compositeCollider2D->SetEnabled(false);
    _compositeCollider2D->SetGenerationType(engine::CompositeCollider2D::GenerationType::Manual);
    _compositeCollider2D->SetGeometryType(engine::CompositeCollider2D::GeometryType::Polygons);
  }
}

void MineBlockColliderController::AddCollider(const GridData::GridCell2D& gridCell, glm::vec2 offset,
                                              glm::vec2 size) {
  if (!_colliderObj) _colliderObj = &Object();
  // Lookup is by address: an equal copy of a cell would count as another cell and get a second
  // box.
  if (auto it = _colliderGrids.find(&gridCell); it != _colliderGrids.end()) {
    it->second->SetOffset(offset);
    it->second->SetSize(size);
    return;
  }
  auto& box = _colliderObj->AddComponent<engine::BoxCollider2D>(size, offset);
  if (_compositeCollider2D) box.SetMaterial(_compositeCollider2D->Material());
  _colliderGrids.emplace(&gridCell, &box);
}

void MineBlockColliderController::RemoveCollider(const GridData::GridCell2D& gridCell) {
  auto it = _colliderGrids.find(&gridCell);
  if (it == _colliderGrids.end()) return;
  // The box is destroyed before the erase, which invalidates the iterator that leads to it.
  GetScene().DestroyComponent(*it->second);
  _colliderGrids.erase(it);
}

void MineBlockColliderController::ResetStates() {
  for (auto& [cell, box] : _colliderGrids) GetScene().DestroyComponent(*box);
  // Cleared only after the loop; the cells can then receive new boxes through AddCollider.
  _colliderGrids.clear();
}

engine::BoxCollider2D* MineBlockColliderController::FindCollider(const GridData::GridCell2D& gridCell) const {
  auto it = _colliderGrids.find(&gridCell);
  return it == _colliderGrids.end() ? nullptr : it->second;
}

}  // namespace MineSytem
