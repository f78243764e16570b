#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Scene.h"

namespace Utilities {

// The most instances a pool may make: pools create every instance up front, so a designer's
// value above it is refused at load rather than instantiated.
inline constexpr int kMaxPoolSize = 1024;

// A fixed set of clones of one template under a common parent, handed out in a strict cycle, so
// effects and pop-ups that appear many times a second are never made or destroyed during play.
//
// The template is a prefab path (engine::TemplateRef): each clone is Scene::Instantiate of it, and
// the pooled item is the first T found on the clone's root or below it (GetComponentInChildren).
// A template without a T is a configuration error: it is logged, the clone is destroyed and the
// pool is left one short.
//
// Ownership: the clones and the root object belong to the scene; the pool observes them. It must
// not be used once its scene or root is gone, nor picked from after DestroyObjects (the list still
// holds the destroyed items). Destroying the pool object itself destroys nothing in the scene:
// DestroyPool does. Not copyable (two pools would cycle one set of items independently).
template <class T>
class GameObjectPool {
 public:
  using OnCreated = std::function<void(T&)>;

  // Makes the root object under `parentTransform` (the scene root when null) with an identity
  // local placement, then `poolNum` clones. `scene` must outlive the pool; `parentTransform`, if
  // given, must belong to it. A template that cannot be instantiated throws engine::TemplateError.
  GameObjectPool(engine::Scene& scene, engine::TemplateRef spawnObject, int poolNum,
                 engine::Transform* parentTransform = nullptr, OnCreated onCreated = {})
      : _scene(scene),
        _onCreated(std::move(onCreated)),
        _spawnObject(std::move(spawnObject)),
        _poolNum(poolNum) {
    _rootObj = &_scene.CreateObject("Pool(" + _spawnObject.Path + ")");
    engine::Transform& root = _rootObj->GetTransform();
    root.SetParent(parentTransform, false);
    root.SetLocalScale(glm::vec3(1.0f));
    root.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    root.SetLocalPosition(glm::vec3(0.0f));
    SpawnObjects(poolNum);
  }
  GameObjectPool(const GameObjectPool&) = delete;
  GameObjectPool& operator=(const GameObjectPool&) = delete;

  // Adds `num` clones at the end of the list. Clones keep the template's world placement, and the
  // pool does not hide them: the onCreated callback or the item does (BubbleTooltip::Initialize).
  void SpawnObjects(int num) {
    for (int i = 0; i < num; ++i) {
      engine::SceneObject& clone = _scene.Instantiate(_spawnObject.Path);
      clone.GetTransform().SetParent(&_rootObj->GetTransform(), true);
      T* item = clone.template GetComponentInChildren<T>();
      if (!item) {
        engine::Log::Error("[GameObjectPool.SpawnObjects] template '" + _spawnObject.Path +
                           "' has no component of the pooled type");
        _scene.DestroyImmediate(clone);
        continue;
      }
      _poolObjects.push_back(item);
      if (_onCreated) _onCreated(*item);
    }
  }

  // The next item in the cycle, in use or not (the oldest use is taken over); null when empty.
  T* PickObject() {
    if (_poolObjects.empty()) return nullptr;
    T* item = _poolObjects[static_cast<size_t>(_currentPickIndex)];
    Advance();
    return item;
  }

  // The first item whose object is inactive among the next `iterateNum` of the cycle; null when
  // all of those were active. The pick index moves on by the number of items looked at.
  T* PickObjectIterate(int iterateNum = 16) {
    if (_poolObjects.empty()) return nullptr;
    for (int i = 0; i < iterateNum; ++i) {
      T* item = _poolObjects[static_cast<size_t>(_currentPickIndex)];
      Advance();
      if (!item->Object().IsActiveSelf()) return item;
    }
    return nullptr;
  }

  // Calls func(item, index) for every item in creation order.
  void Batch(const std::function<void(T&, int)>& func) {
    for (size_t i = 0; i < _poolObjects.size(); ++i) func(*_poolObjects[i], static_cast<int>(i));
  }

  // Destroys every object directly under the root, at the end of the frame.
  void DestroyObjects() {
    for (engine::Transform* child : _rootObj->GetTransform().Children()) _scene.Destroy(child->Object());
  }
  // Destroys the root and every clone with it, at the end of the frame.
  void DestroyPool() { _scene.Destroy(*_rootObj); }

  const std::vector<T*>& PoolObjects() const { return _poolObjects; }
  engine::SceneObject& RootObj() const { return *_rootObj; }
  int PoolNum() const { return _poolNum; }

 private:
  void Advance() { _currentPickIndex = (_currentPickIndex + 1) % static_cast<int>(_poolObjects.size()); }

  engine::Scene& _scene;
  OnCreated _onCreated;
  engine::SceneObject* _rootObj = nullptr;
  engine::TemplateRef _spawnObject;
  int _poolNum;
  int _currentPickIndex = 0;
  std::vector<T*> _poolObjects;
};

}  // namespace Utilities
