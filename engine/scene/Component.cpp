/*
 * Reaches a component's scene and runtime through the object it is attached to, and passes an
 * enable or disable on to the scene's start pass and callback lists.
 */
#include "engine/scene/Component.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Transform& Component::GetTransform() const { return _object->GetTransform(); }
Scene& Component::GetScene() const { return _object->GetScene(); }
Runtime& Component::GetRuntime() const { return _object->GetScene().GetRuntime(); }
void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  if (!_object) return;
  Scene& scene = _object->GetScene();
  if (enabled) scene.StartMayBeDue(*this);
  // This asks IsActiveAndEnabled, so `_enabled` must already hold the new value.
  scene.RefreshCallbacks(*this);
  if (!_destroying) OnActiveAndEnabledMayHaveChanged();
}

bool Component::IsActiveAndEnabled() const { return _enabled && !_destroying && _object->IsActiveInHierarchy(); }

}  // namespace engine
