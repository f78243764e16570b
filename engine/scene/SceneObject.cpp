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
  component->_object = this;
  _components.push_back(std::move(component));
  Component& attached = *_components.back();
  _scene.Register(attached);
  if (awake) _scene.Awaken(attached);
  return attached;
}

}  // namespace engine
