/*
 * Creates a pool of particle effects on request and lets it grow up to the shared size limit.
 */
#include "voxel/ParticlePool.h"

#include <algorithm>

namespace Game {

void ParticlePool::Initialize() {
  if (!_particleControllerPrefab.IsSet()) return;
  _pool = std::make_unique<Utilities::GameObjectPool<Utilities::ParticleController>>(
      GetScene(), _particleControllerPrefab, _poolNum, _poolParent);
}

void ParticlePool::AddSpawnObjects(int num) {
  if (!_pool) return;
  const int room = Utilities::kMaxPoolSize - static_cast<int>(_pool->PoolObjects().size());
  // With 3 places left, a request for 10 spawns 3. Raising a negative room to 0 keeps the bounds
  // in the order std::clamp requires.
  _pool->SpawnObjects(std::clamp(num, 0, std::max(room, 0)));
}

void ParticlePool::BindFields(engine::FieldReader& fields) {
  fields.Field("_poolNum", _poolNum, 0, Utilities::kMaxPoolSize);
  fields.Template("_particleControllerPrefab", _particleControllerPrefab);
  fields.Ref("_poolParent", _poolParent);
}

}  // namespace Game
