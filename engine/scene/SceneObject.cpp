/*
 * Keeps an object's active flag, layer and components in step with its scene, whose generation
 * number dates each cached activity answer.
 */
#include "engine/scene/SceneObject.h"

#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, ObjectId id, std::string name)
    : _scene(scene), _id(id), _name(std::move(name)), _transform(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
  if (_active == active) return;
  const bool wasActive = IsActiveInHierarchy();
  _active = active;
  // Without this bump the check below would return the answer just cached for wasActive and miss
  // the change.
  _scene.InvalidateActiveCache();
  // Below an object whose own answer did not change, no answer changes.
  if (IsActiveInHierarchy() != wasActive) _scene.RefreshCallbacksBelow(*this);
}

void SceneObject::SetLayer(int layer) {
  if (_layer == layer) return;
  _layer = layer;
  for (const auto& component : _components) component->OnLayerChanged();
}

bool SceneObject::IsActiveInHierarchy() const {
  const std::uint64_t generation = _scene.ActiveGeneration();
  // The cache starts at generation 0 and the scene at 1, so the first call computes.
  if (_activeCacheGeneration != generation) {
    const Transform* parent = _transform.Parent();
    _activeInHierarchyCache = _active && (!parent || parent->Object().IsActiveInHierarchy());
    _activeCacheGeneration = generation;
  }
  return _activeInHierarchyCache;
}

Component& SceneObject::Attach(std::unique_ptr<Component> component, bool awake) {
  component->_object = this;
  _components.push_back(std::move(component));
  // Refers to the component, not its vector slot, so it stays valid if waking it attaches others.
  Component& attached = *_components.back();
  _scene.Register(attached);
  if (awake) _scene.Awaken(attached);
  return attached;
}

}  // namespace engine
