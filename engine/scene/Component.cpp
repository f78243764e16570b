#include "engine/scene/Component.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Transform& Component::GetTransform() const { return _object->GetTransform(); }
Scene& Component::GetScene() const { return _object->GetScene(); }
Runtime& Component::GetRuntime() const { return _object->GetScene().GetRuntime(); }
bool Component::IsActiveAndEnabled() const { return _enabled && !_destroying && _object->IsActiveInHierarchy(); }

}  // namespace engine
