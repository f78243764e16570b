#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "foundation/GameObjectPool.h"
#include "foundation/ParticleController.h"

namespace Game {

// A scene component owning a pool of particle effects, made when Initialize is called.
//
// Template fields: "_poolNum", "_particleControllerPrefab" ({"template": path}), "_poolParent".
class ParticlePool : public engine::Component {
 public:
  void Initialize();
  void AddSpawnObjects(int num);
  Utilities::GameObjectPool<Utilities::ParticleController>* Pool() const { return _pool.get(); }

  void BindFields(engine::FieldReader& fields) override;

 private:
  int _poolNum = 5;
  engine::TemplateRef _particleControllerPrefab;
  engine::Transform* _poolParent = nullptr;
  std::unique_ptr<Utilities::GameObjectPool<Utilities::ParticleController>> _pool;
};

}  // namespace Game
