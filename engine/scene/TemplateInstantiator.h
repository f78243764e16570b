#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Json.h"
#include "engine/scene/FieldReader.h"

namespace engine {

class Scene;

// Builds a tree of scene objects from a template file:
//
//   { "name": "Level1", "tag": "", "layer": 0, "active": true,
//     "position": [0, 0, 0], "rotation": [0, 0, 0] (degrees), "scale": [1, 1, 1],
//     "components": [ { "type": "SampleLevel", "fields": { ... } } ],
//     "children": [ { "name": "Field", ... }, { "template": "Prefabs/Ship", "name": "Player" } ] }
//
// A child with "template" is an instance of another template; its own keys override the name,
// placement and active flag of that instance's root. Building runs in three passes: every object
// and component is made, then every component binds its fields (references may point anywhere in
// the tree, nested instances included), then every component wakes, in creation order. A template
// that fails leaves nothing behind and throws a TemplateError naming the file, object and field;
// so does a template whose component throws an AssetError (or TemplateError) from Awake.
class TemplateInstantiator {
 public:
  explicit TemplateInstantiator(Scene& scene) : _scene(scene) {}

  SceneObject& Instantiate(std::string_view path, Transform* parent);

 private:
  struct PendingBind {
    Component* Target;
    const Json* Fields;
    std::string Context;
  };

  SceneObject& InstantiateTree(std::string_view path, Transform* parent);
  SceneObject& Build(const Json& node, const std::string& file, const std::string& objectPath, Transform* parent,
                     std::vector<PendingBind>& binds);
  void ApplyPlacement(const Json& node, const std::string& where, SceneObject& object);

  Scene& _scene;
  std::vector<Component*> _toAwake;
  int _depth = 0;
};

}  // namespace engine
