/*
 * Turns template JSON into scene objects, keeping creation, field binding and waking apart. Build
 * walks one file's nodes and re-enters InstantiateTree for nested templates, so a nested instance
 * is already bound when the enclosing file starts binding. Each file has its own list of binds,
 * while _toAwake and _depth are shared by all levels of nesting. Waking is left to the outermost
 * Instantiate call.
 */
#include "engine/scene/TemplateInstantiator.h"

#include <algorithm>
#include <array>

#include "engine/scene/Scene.h"

namespace engine {

namespace {
// Depth is counted from 0 and tested before it is raised, so a chain of 16 templates loads and the
// 17th throws.
constexpr int kMaxNesting = 16;

constexpr std::array<std::string_view, 10> kNodeKeys = {"name",  "tag",      "layer",      "active",   "position",
                                                        "rotation", "scale", "components", "children", "template"};

// An absent key returns the fallback. A present one is read over the local copy of it, and a
// reading error is rethrown as a TemplateError with the same message.
template <class V>
V ReadValue(const Json& node, const char* key, const std::string& where, V fallback) {
  auto it = node.find(key);
  if (it == node.end()) return fallback;
  try {
    JsonReader reader(Json::object(), "", where, UnknownMembers::Reject);
    reader.Read(*it, fallback, key);
  } catch (const JsonRecordError& e) {
    throw TemplateError(e.what());
  }
  return fallback;
}
}  // namespace

SceneObject& TemplateInstantiator::Instantiate(std::string_view path, Transform* parent) {
  // A call made while another tree is being built or bound is not outermost: its components stay
  // in _toAwake and are woken by the outer call.
  const bool outermost = _depth == 0;
  SceneObject& root = InstantiateTree(path, parent);
  if (outermost) {
    // Wake only once the whole tree, nested instances included, is built and bound.
    std::vector<Component*> toAwake;
    // Emptying the member first lets an Awake call back into this instantiator: _depth is 0 again
    // by then, so that call counts as outermost and wakes only its own components.
    toAwake.swap(_toAwake);
    // The id can still be looked up after an Awake has destroyed the root, when the reference can
    // no longer be used.
    const ObjectId rootId = root.Id();
    for (Component* c : toAwake) {
      if (!_scene.Find(rootId)) break;  // an Awake destroyed the whole instance
      if (c->IsDestroying()) continue;
      try {
        _scene.Awaken(*c);
      } catch (const AssetError&) {
        // A component that finds its configuration unusable refuses the template as a whole
        // (an entry component checking what several others were given): nothing half-woken is
        // left behind, as for a template that fails to bind.
        if (SceneObject* built = _scene.Find(rootId)) _scene.DestroyImmediate(*built);
        throw;
      }
    }
  }
  return root;
}

SceneObject& TemplateInstantiator::InstantiateTree(std::string_view path, Transform* parent) {
  if (_depth >= kMaxNesting) {
    throw TemplateError("template '" + std::string(path) + "': templates nest more than " +
                        std::to_string(kMaxNesting) + " deep (does one include itself?)");
  }
  const AssetStore& assets = _scene.GetRuntime().Assets;
  // Kept by reference because the pending binds point into this document until the bind loop has
  // run.
  const Json& json = assets.LoadJson(path);
  const std::string file = assets.DisplayName(path);
  if (!json.is_object()) throw TemplateError(file + ": a template must be a JSON object");

  ++_depth;
  std::vector<PendingBind> binds;
  // Marks where this tree's entries begin. If the enclosing tree had queued 3 components and this
  // one adds 2 before failing, the list is cut back to 3, so no pointer to a destroyed component
  // is left to wake.
  const size_t awakeMark = _toAwake.size();
  // Stays null if Build throws, since Build destroys the object it was making itself.
  SceneObject* root = nullptr;
  try {
    // Used only in error messages. A missing name is passed on as empty, and Build decides whether
    // the node needs one.
    const std::string rootName = ReadValue<std::string>(json, "name", file, "");
    root = &Build(json, file, rootName, parent, binds);
    const ComponentRegistry& registry = _scene.GetRuntime().Registry;
    // Runs after Build has returned, so a field can refer to an object that appears later in the
    // file. Components without "fields" are bound against an empty object and go through the same
    // checks.
    for (const PendingBind& bind : binds) {
      static const Json kNoFields = Json::object();
      FieldReader reader(bind.Fields ? *bind.Fields : kNoFields, bind.Context, *root, assets, registry);
      bind.Target->BindFields(reader);
      reader.CheckUnknown();
    }
  } catch (...) {
    --_depth;
    _toAwake.resize(awakeMark);
    if (root) _scene.DestroyImmediate(*root);
    throw;
  }
  --_depth;
  return *root;
}

// Writes only the keys that are present. For an instance this keeps the nested root's other
// values: a node giving just "position" leaves a scale of 2 set by the nested template untouched.
void TemplateInstantiator::ApplyPlacement(const Json& node, const std::string& where, SceneObject& object) {
  Transform& t = object.GetTransform();
  if (node.contains("tag")) object.SetTag(ReadValue<std::string>(node, "tag", where, ""));
  if (node.contains("layer")) object.SetLayer(ReadValue<int>(node, "layer", where, 0));
  if (node.contains("active")) object.SetActive(ReadValue<bool>(node, "active", where, true));
  if (node.contains("position")) t.SetLocalPosition(ReadValue<glm::vec3>(node, "position", where, glm::vec3(0.0f)));
  if (node.contains("rotation")) t.SetLocalEulerAngles(ReadValue<glm::vec3>(node, "rotation", where, glm::vec3(0.0f)));
  if (node.contains("scale")) t.SetLocalScale(ReadValue<glm::vec3>(node, "scale", where, glm::vec3(1.0f)));
}

// Recurses depth first, queueing an object's components before those of its children; binding and
// waking follow that order. The object path, such as "Level1/Field", serves only to locate errors.
SceneObject& TemplateInstantiator::Build(const Json& node, const std::string& file, const std::string& objectPath,
                                         Transform* parent, std::vector<PendingBind>& binds) {
  const std::string where = file + ": object '" + objectPath + "'";
  if (!node.is_object()) throw TemplateError(where + ": expected an object");
  // Rejecting unknown keys makes a misspelt "postion" fail loudly instead of leaving the object at
  // its default place.
  for (auto it = node.begin(); it != node.end(); ++it) {
    if (std::find(kNodeKeys.begin(), kNodeKeys.end(), it.key()) == kNodeKeys.end()) {
      throw TemplateError(where + ": unknown key '" + it.key() + "'");
    }
  }

  if (node.contains("template")) {
    const std::string nested = ReadValue<std::string>(node, "template", where, "");
    // Checked before the nested template is built, so there is nothing to undo here.
    if (node.contains("components") || node.contains("children")) {
      throw TemplateError(where + ": an instance of '" + nested + "' cannot add components or children");
    }
    SceneObject* instance = nullptr;
    // Each level puts its own file and object in front of the message, so the final text leads
    // from the outermost template down to the actual error.
    try {
      instance = &InstantiateTree(nested, parent);
    } catch (const AssetError& e) {
      throw TemplateError(where + ": " + e.what());
    }
    // The name is optional here: without it the instance keeps the name from its own template.
    if (node.contains("name")) instance->SetName(ReadValue<std::string>(node, "name", where, ""));
    ApplyPlacement(node, where, *instance);
    return *instance;
  }

  if (!node.contains("name")) throw TemplateError(where + ": missing \"name\"");
  SceneObject& object = _scene.CreateObject(ReadValue<std::string>(node, "name", where, ""), parent);
  // A failure below must not leave a half-built object (or its children) in the scene.
  try {
    // Applied before components and children exist, so with "active": false they are attached to
    // an already inactive object.
    ApplyPlacement(node, where, object);

    const ComponentRegistry& registry = _scene.GetRuntime().Registry;
    if (auto it = node.find("components"); it != node.end()) {
      if (!it->is_array()) throw TemplateError(where + ": \"components\" must be an array");
      for (const Json& entry : *it) {
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
          throw TemplateError(where + ": every component needs a \"type\" string");
        }
        const std::string type = entry["type"].get<std::string>();
        for (auto key = entry.begin(); key != entry.end(); ++key) {
          if (key.key() != "type" && key.key() != "fields") {
            throw TemplateError(where + ", component '" + type + "': unknown key '" + key.key() + "'");
          }
        }
        std::unique_ptr<Component> component = registry.Create(type);
        if (!component) throw TemplateError(where + ": unknown component type '" + type + "'");
        // Null means the entry has no "fields", which differs from a wrongly typed one; that is an
        // error.
        const Json* fields = nullptr;
        if (auto f = entry.find("fields"); f != entry.end()) {
          if (!f->is_object()) throw TemplateError(where + ", component '" + type + "': \"fields\" must be an object");
          fields = &*f;
        }
        // Attached without waking, because its fields are not bound yet and other objects in the
        // tree may still be missing.
        Component& attached = object.Attach(std::move(component), false);
        binds.push_back({&attached, fields, where + ", component '" + type + "'"});
        _toAwake.push_back(&attached);
      }
    }

    if (auto it = node.find("children"); it != node.end()) {
      if (!it->is_array()) throw TemplateError(where + ": \"children\" must be an array");
      for (const Json& child : *it) {
        // Only a label for the path, read before the child is validated. A nameless template
        // instance shows as "Level1/?", and a malformed child is reported by the Build call below.
        std::string childName = child.is_object() && child.contains("name") && child["name"].is_string()
                                    ? child["name"].get<std::string>()
                                    : std::string("?");
        Build(child, file, objectPath + "/" + childName, &object.GetTransform(), binds);
      }
    }
  } catch (...) {
    // Takes the children built so far with it. The rethrow makes each enclosing Build do the same,
    // and InstantiateTree then drops the queued component pointers.
    _scene.DestroyImmediate(object);
    throw;
  }
  return object;
}

}  // namespace engine
