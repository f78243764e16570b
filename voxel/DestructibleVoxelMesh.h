#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "foundation/GameObjectPool.h"
#include "voxel/DamageData.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/VoxelAttributes.h"

namespace engine {
class Scene;
class SceneObject;
class Transform;
}  // namespace engine

namespace MeshVoxelization {

class DestructibleVoxelParticle;
class DestructibleVoxelParts;
struct DestructibleVoxelParticleParams;

// Where prepared models live under the assets folder: MeshVoxelization::DIR_NAME. (A namespace
// constant: a class of the namespace's own name would hide the namespace inside it.)
inline constexpr std::string_view DIR_NAME = "DestructibleVoxelMeshes";

// A whole destructible model: it finds and wires its parts, counts the voxels still attached,
// puts up dust where parts are hit or break off, and dies when too few voxels remain, flinging
// every remaining part. A prop (DestructibleVoxelStaticMesh) or a character
// (DestructibleVoxelSkinnedMesh) derives from it.
//
// Template fields: "_destructibleVoxelBoneSplitterLists" ([{"ConsiderBones": [refs]}]),
// "_destructibleVoxelPartsAttributes", "_destructibleVoxelMeshAttributesBase" (the records' plain
// values; their materials, particle and physics parent are given by code at run time),
// "_destructParticle" (a particle template, {"template": path}), "_vertexCount", "_partsCount".
//
// Re-entrancy: a part's break may break more parts (a bone breaking off, death) inside the
// handlers here; every step is safe to re-enter because a part breaks once and Dead runs once.
class DestructibleVoxelMesh : public engine::Component {
 public:
  DestructibleVoxelMesh();
  ~DestructibleVoxelMesh() override;

  // The model loaded from "DestructibleVoxelMeshes/" + `name`, instantiated under `parent`. A
  // name that leaves that folder (absolute, "..", empty) is refused; a missing, truncated or
  // inconsistent model throws engine::TemplateError naming the file and the entry, and leaves
  // nothing behind.
  static engine::SceneObject& InstantiateMesh(engine::Scene& scene, std::string_view name,
                                              engine::Transform* parent = nullptr);

  // Stores each record given (null leaves the present one).
  void Initialize(const DestructibleVoxelMeshAttributesBase* destructibleVoxelMeshAttributesBase,
                  const DestructibleVoxelPartsAttributes* destructibleVoxelPartsAttributes);
  void InitializeParts(const std::function<void(DestructibleVoxelParts&)>& executeEachParts = {});
  void CacheStats();

  virtual void Dead();
  virtual void EmitDeadParticle() {}
  virtual void TryDestructAllParts(DestructibleVoxelParts& parts, const DamageData* damageData) = 0;

  void DestructAllVoxelParts();
  void EmitDamageParticle(DestructibleVoxelParts& parts, const DamageData* damageData = nullptr);
  void EmitParticle(const DestructibleVoxelParticleParams& particleParams, float shapeRadius);
  // A flying part joined this model: it counts as alive again (the start count stays).
  void JoinParts(DestructibleVoxelParts& parts);

  void OnDamagedVoxelPartsHandler(DestructibleVoxelParts& parts, const DamageData* damageData);
  void OnDestructedVoxelPartsHandler(DestructibleVoxelParts& parts, const DamageData* damageData);

  float VoxelPartsRate() const {
    return _defaultVoxelsCount > 0
               ? static_cast<float>(_aliveVoxelsCount) / static_cast<float>(_defaultVoxelsCount)
               : 0.0f;
  }
  const std::vector<DestructibleVoxelParts*>& VoxelParts() const { return _voxelParts; }
  const std::vector<DestructibleVoxelParts*>& AliveVoxelParts() const { return _aliveVoxelParts; }
  bool IsDead() const { return _isDead; }
  int DefaultVoxelsCount() const { return _defaultVoxelsCount; }
  int AliveVoxelsCount() const { return _aliveVoxelsCount; }
  int AliveVoxelPartsCount() const { return _aliveVoxelPartsCount; }
  int CachedVertexCount() const { return _vertexCount; }
  int CachedPartsCount() const { return _partsCount; }
  const DestructibleVoxelMeshAttributesBase& MeshAttributes() const {
    return _destructibleVoxelMeshAttributesBase;
  }
  const DestructibleVoxelPartsAttributes& PartsAttributes() const {
    return _destructibleVoxelPartsAttributes;
  }
  Utilities::GameObjectPool<DestructibleVoxelParticle>* ParticlesPool() const { return _particlesPool.get(); }
  void SetDestructParticle(engine::TemplateRef particle) { _destructParticle = std::move(particle); }

  engine::Event<DestructibleVoxelMesh&> OnDead;
  engine::Event<DestructibleVoxelParts&> OnDestructedParts;

  void BindFields(engine::FieldReader& fields) override;

 protected:
  // The parts below this object, skipping inactive objects, in hierarchy order.
  std::vector<DestructibleVoxelParts*> FindParts() const;
  // The particle template a pool is made of: the attributes' when set, else `_destructParticle`.
  engine::TemplateRef ParticleTemplate() const;

  std::vector<DestructibleVoxelBoneSplitterList> _destructibleVoxelBoneSplitterLists;
  DestructibleVoxelPartsAttributes _destructibleVoxelPartsAttributes;
  engine::TemplateRef _destructParticle;
  int _vertexCount = 0;
  int _partsCount = 0;
  int _defaultVoxelsCount = 0;
  int _aliveVoxelsCount = 0;
  int _aliveVoxelPartsCount = 0;
  DestructibleVoxelMeshAttributesBase _destructibleVoxelMeshAttributesBase;
  std::vector<DestructibleVoxelParts*> _voxelParts;
  std::vector<DestructibleVoxelParts*> _aliveVoxelParts;
  int _currentCheckSameLinePartsIndex = 0;
  bool _isDead = false;
  std::unique_ptr<Utilities::GameObjectPool<DestructibleVoxelParticle>> _particlesPool;

 private:
  std::vector<engine::EventSubscription> _partsSubscriptions;
};

}  // namespace MeshVoxelization
