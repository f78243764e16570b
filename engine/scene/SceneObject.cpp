#include "engine/scene/SceneObject.h"

#include "engine/scene/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, ObjectId id, std::string name)
    : _scene(scene), _id(id), _name(std::move(name)), _transform(*this) {}

SceneObject::~SceneObject() = default;

bool SceneObject::IsActiveInHierarchy() const {
  for (const Transform* t = &_transform; t; t = t->Parent()) {
    if (!t->Object()._active) return false;
  }
  return true;
}

Component& SceneObject::Attach(std::unique_ptr<Component> component, bool awake) {
  Component& ref = *component;
  ref._object = this;
  _components.push_back(std::move(component));
  _scene.Register(ref);
  if (awake) _scene.Awaken(ref);
  return ref;
}

}  // namespace engine
