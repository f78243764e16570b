#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "voxel/VoxelAttributes.h"

namespace engine {
class BoxCollider;
class Material;
class Mesh;
class MeshFilter;
class MeshRenderer;
class Rigidbody;
}  // namespace engine

namespace MeshVoxelization {

// One voxel of a prepared model: its cell in the model's grid and the texture coordinates the
// voxelizer cut it from, the cube it draws, and its own physics body for when it is knocked loose
// on its own (parts, not voxels, are what normally breaks off).
//
// Template fields: "_voxel" ({"GridIndices": [x, y, z], "UVs": [[u, v], ...]}), "_meshFilter",
// "_meshRenderer", "_rigidbody", "_boxCollider" (references to components of the voxel's object;
// taken from the object when left out), "ApertureFaceDirections" (face numbers, see
// VoxelFaceDirection). The references are observers of components on the same object.
class DestructibleVoxel : public engine::Component {
 public:
  // The faces of this voxel that are open (drawn).
  std::vector<VoxelFaceDirection> ApertureFaceDirections;

  engine::Mesh* VoxelMesh() const { return _voxelMesh; }
  const MeshVoxelization::Voxel& Voxel() const { return _voxel; }
  engine::BoxCollider* Collider() const { return _boxCollider; }
  // The renderer's shared material, or null.
  engine::Material* Material() const;
  engine::Rigidbody* RigidBody() const { return _rigidbody; }
  // The mesh holder's shared mesh, or null.
  engine::Mesh* Mesh() const;
  glm::ivec3 GridIndices() const { return _voxel.GridIndices; }
  const DestructibleVoxelAttributes& Attributes() const { return _destructibleVoxelAttributes; }

  // Authoring: stores the record and mesh, takes the missing components from the object (adding a
  // box collider and a rigid body when it has none) and gives the renderer `material`. `voxelMesh`
  // and `material` are observers that must outlive the voxel.
  void Prepare(const MeshVoxelization::Voxel& voxel, engine::Mesh* voxelMesh, engine::Material* material);
  void ManualStart(const DestructibleVoxelAttributes& destructibleVoxelAttributes);
  // Gravity and a solid collider when enabled; kinematic with a trigger collider when not.
  void EnabledPhysics(bool enabled);
  // Knocks the voxel loose under the attributes' PhysicsParent.
  void Destruct();

  // Draws `_voxelMesh` (or, when none is set, the mesh its filter already holds) and tells the
  // shader which texel of the model's texture this voxel shows ("_VoxelUV").
  void Awake() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  void TakeComponents();

  MeshVoxelization::Voxel _voxel;
  engine::MeshFilter* _meshFilter = nullptr;
  engine::MeshRenderer* _meshRenderer = nullptr;
  engine::Rigidbody* _rigidbody = nullptr;
  engine::BoxCollider* _boxCollider = nullptr;
  engine::Mesh* _voxelMesh = nullptr;
  DestructibleVoxelAttributes _destructibleVoxelAttributes;
};

}  // namespace MeshVoxelization
