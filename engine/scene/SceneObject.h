#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;

using ObjectId = std::uint64_t;

// A named thing in the scene: a transform, a tag and layer, an active flag and components. Objects
// are made and destroyed only through their scene, which owns them; everyone else observes them
// and must not keep a pointer past their destruction (keep the Id and ask Scene::Find instead).
class SceneObject {
 public:
  SceneObject(Scene& scene, ObjectId id, std::string name);
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  ObjectId Id() const { return _id; }
  Scene& GetScene() const { return _scene; }
  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  const std::string& Tag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return _tag == tag; }
  int Layer() const { return _layer; }
  // Tells the object's components when the layer changes (the physics worlds filter by layer).
  void SetLayer(int layer);
  bool IsActiveSelf() const { return _active; }
  bool IsActiveInHierarchy() const;
  void SetActive(bool active);
  bool IsDestroying() const { return _destroying; }
  // Set by Scene::KeepAliveAcrossLoads on a root: scene loads leave it and its subtree alone.
  bool IsKeptAcrossLoads() const { return _keptAcrossLoads; }

  Transform& GetTransform() { return _transform; }
  const Transform& GetTransform() const { return _transform; }

  // Adds a component and calls its Awake at once.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    component->_frameCallbacks = FrameCallbacksOf<T>();
    T& ref = *component;
    Attach(std::move(component), true);
    return ref;
  }
  // Adds an already made component (taken to override every per-frame callback unless it came
  // from AddComponent or a ComponentRegistry factory, which know its type); with `awake` false the caller calls Awake later (templates
  // wake a whole tree once every field is bound).
  Component& Attach(std::unique_ptr<Component> component, bool awake);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : _components) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) return t;
    }
    return nullptr;
  }
  // Depth first over this object and its descendants; inactive ones included.
  template <class T>
  T* GetComponentInChildren() const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out) const;

  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

 private:
  friend class Scene;

  Scene& _scene;
  ObjectId _id;
  std::string _name;
  std::string _tag;
  int _layer = 0;
  bool _active = true;
  bool _destroying = false;
  bool _keptAcrossLoads = false;
  // IsActiveInHierarchy is asked for every component in every phase of every frame; the answer
  // is kept until anything in the scene is activated, deactivated or re-parented.
  mutable std::uint64_t _activeCacheGeneration = 0;
  mutable bool _activeInHierarchyCache = true;
  Transform _transform;
  std::vector<std::unique_ptr<Component>> _components;
};

template <class T>
T* SceneObject::GetComponentInChildren() const {
  if (T* own = GetComponent<T>()) return own;
  for (Transform* child : _transform.Children()) {
    if (T* found = child->Object().GetComponentInChildren<T>()) return found;
  }
  return nullptr;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const Transform* t = &_transform; t; t = t->Parent()) {
    if (T* found = t->Object().GetComponent<T>()) return found;
  }
  return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out) const {
  for (const auto& c : _components) {
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
  }
  for (Transform* child : _transform.Children()) child->Object().GetComponentsInChildren(out);
}

}  // namespace engine
