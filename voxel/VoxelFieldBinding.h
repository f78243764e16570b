#pragma once

#include "engine/scene/FieldReader.h"
#include "voxel/VoxelAttributes.h"

namespace MeshVoxelization {

// Reads the plain values of a configuration record, one field each, through `fields`: the record's
// own list of fields (its Fields visitor), so a template may set any subset of them.
template <class R>
void BindPlainFields(engine::FieldReader& fields, R& record) {
  auto visit = [&fields](const char* name, auto& member) { fields.Field(name, member); };
  R::Fields(record, visit);
}

// The mesh attributes with their references: "PhysicsParent" (an object of the tree) and
// "Particle" (an object with a DestructibleVoxelParticle).
void BindMeshAttributes(engine::FieldReader& fields, DestructibleVoxelMeshAttributesBase& record);
// The skinned mesh's attributes: those above and its bone switches with "CriticalBones" (a list of
// objects of the tree).
void BindSkinnedMeshAttributes(engine::FieldReader& fields, DestructibleVoxelSkinnedMeshAttributes& record);

}  // namespace MeshVoxelization
