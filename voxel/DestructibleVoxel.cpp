/*
 * Switches a single voxel between resting in its model and moving as a body of its own. Prepare or
 * the template supplies the components, and Awake settles the mesh and passes the voxel's texture
 * coordinate to the shader. ManualStart then stores the attributes and puts the physics to rest,
 * and Destruct later reads those attributes to find the new parent.
 */
#include "voxel/DestructibleVoxel.h"

#include <glm/vec4.hpp>

#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace MeshVoxelization {

engine::Material* DestructibleVoxel::Material() const {
  return _meshRenderer ? _meshRenderer->SharedMaterial() : nullptr;
}

engine::Mesh* DestructibleVoxel::Mesh() const {
  return _meshFilter ? _meshFilter->SharedMesh() : nullptr;
}

// Fills only the null references, so those set by a template or an earlier call stay. What the
// object lacks remains null, which is why the callers test each pointer before use.
void DestructibleVoxel::TakeComponents() {
  if (!_meshFilter) _meshFilter = Object().GetComponent<engine::MeshFilter>();
  if (!_meshRenderer) _meshRenderer = Object().GetComponent<engine::MeshRenderer>();
  if (!_rigidbody) _rigidbody = Object().GetComponent<engine::Rigidbody>();
  if (!_boxCollider) _boxCollider = Object().GetComponent<engine::BoxCollider>();
}

void DestructibleVoxel::Awake() {
  TakeComponents();
  if (_meshFilter) {
    // A template gives the cube as its filter's primitive; code that prepared the voxel gives it
    // as `_voxelMesh`. Either way both name the same mesh afterwards.
    if (_voxelMesh) {
      _meshFilter->SetSharedMesh(_voxelMesh);
    } else {
      _voxelMesh = _meshFilter->SharedMesh();
    }
  }
  if (_meshRenderer) {
    engine::MaterialPropertyBlock block;
    // Starts from the renderer's current block, so that other properties already in it are kept
    // when the block is set back.
    _meshRenderer->GetPropertyBlock(block);
    // Only the first coordinate is shown, and an empty list gives (0, 0). With UVs (0.25, 0.5) and
    // (0.75, 0.5) the shader gets (0.25, 0.5, 0, 0).
    const glm::vec2 uv = _voxel.UVs.empty() ? glm::vec2(0.0f) : _voxel.UVs.front();
    block.SetVector("_VoxelUV", glm::vec4(uv.x, uv.y, 0.0f, 0.0f));
    _meshRenderer->SetPropertyBlock(block);
  }
}

void DestructibleVoxel::Prepare(const MeshVoxelization::Voxel& voxel, engine::Mesh* voxelMesh,
                                engine::Material* material) {
  _voxel = voxel;
  _voxelMesh = voxelMesh;
  TakeComponents();
  // Only the two physics components are created on demand. A missing filter or renderer is left
  // out, and its mesh or material is then not applied.
  if (!_boxCollider) _boxCollider = &Object().AddComponent<engine::BoxCollider>();
  if (!_rigidbody) _rigidbody = &Object().AddComponent<engine::Rigidbody>();
  if (_meshFilter && _voxelMesh) _meshFilter->SetSharedMesh(_voxelMesh);
  if (_meshRenderer) _meshRenderer->SetSharedMaterial(material);
}

// Has to run before Destruct, which takes the parent from the attributes stored here.
void DestructibleVoxel::ManualStart(const DestructibleVoxelAttributes& destructibleVoxelAttributes) {
  _destructibleVoxelAttributes = destructibleVoxelAttributes;
  EnabledPhysics(false);
}

void DestructibleVoxel::EnabledPhysics(bool enabled) {
  if (_rigidbody) {
    _rigidbody->SetUseGravity(enabled);
    _rigidbody->SetIsKinematic(!enabled);
  }
  if (_boxCollider) _boxCollider->SetIsTrigger(!enabled);
}

void DestructibleVoxel::Destruct() {
  Object().SetTag("Untagged");
  EnabledPhysics(true);
  GetTransform().SetParent(_destructibleVoxelAttributes.PhysicsParent, true);
}

void DestructibleVoxel::BindFields(engine::FieldReader& fields) {
  fields.Field("_voxel", _voxel);
  fields.Ref("_meshFilter", _meshFilter);
  fields.Ref("_meshRenderer", _meshRenderer);
  fields.Ref("_rigidbody", _rigidbody);
  fields.Ref("_boxCollider", _boxCollider);
  fields.Field("ApertureFaceDirections", ApertureFaceDirections);
}

}  // namespace MeshVoxelization
