#pragma once

#include <functional>
#include <fmt/format.h>
#include <string>
#include <type_traits>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/AssetStore.h"
#include "engine/core/Json.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneObject.h"

namespace engine {

// A template, a scene template or a configuration asset that does not fit what reads it. The
// message names the file, the object, the component and the field.
class TemplateError : public AssetError {
 public:
  using AssetError::AssetError;
};

// A reference to a template to instantiate later (a prefab): its asset path, checked when bound.
struct TemplateRef {
  std::string Path;
  bool IsSet() const { return !Path.empty(); }
};

// A text asset read when the field is bound: its path and its whole text.
struct TextAssetRef {
  std::string Path;
  std::string Text;
  bool IsSet() const { return !Path.empty(); }
};

// What a component's BindFields reads its values through. Every method leaves the field as it is
// when the template does not set it. Values in the template:
//   plain values and records   "speed": 2.5, "color": [1, 0, 0, 1], "list": {"Levels": [...]}
//   an object of the same tree {"ref": "Systems/LevelManager"} (path of names from the tree's root;
//                              "" is the root), or null
//   a configuration asset      {"asset": "Config/LevelList"}, or the record itself inline
//   a template                 {"template": "Prefabs/Ship"}
//   a text file                {"text": "Text/Names.csv"}
class FieldReader {
 public:
  FieldReader(const Json& fields, std::string context, SceneObject& treeRoot, const AssetStore& assets,
              const ComponentRegistry& registry)
      : _fields(fields), _context(std::move(context)), _treeRoot(treeRoot), _assets(assets), _registry(registry) {}

  template <class V>
  void Field(const char* name, V& value) {
    const Json* member = Member(name);
    if (!member) return;
    try {
      JsonReader reader(Json::object(), "", _context, UnknownMembers::Reject);
      reader.Read(*member, value, name);
    } catch (const JsonRecordError& e) {
      throw TemplateError(WithFieldContext(e.what()));
    }
  }

  // A number that sizes something (a pool, a grid, a particle budget) or feeds physics: a value
  // outside [min, max] is refused here, naming the file and the field, instead of allocating
  // gigabytes or handing the physics engine something it asserts on.
  template <class V>
    requires std::is_arithmetic_v<V>
  void Field(const char* name, V& value, V min, V max) {
    V read = value;
    Field(name, read);
    if (!(read >= min && read <= max)) {
      Fail(name, "must lie in [" + fmt::format("{}", min) + ", " + fmt::format("{}", max) + "], found " +
                     fmt::format("{}", read));
    }
    value = read;
  }

  // A component on an object of the tree (the first of type C there), a Transform or a SceneObject.
  template <class C>
  void Ref(const char* name, C*& target) {
    const Json* member = Member(name);
    if (!member) return;
    target = ResolveRef<C>(name, *member);
  }

  template <class C>
  void RefList(const char* name, std::vector<C*>& targets) {
    const Json* member = Member(name);
    if (!member) return;
    if (!member->is_array()) Fail(name, "expected an array of references");
    targets.clear();
    for (size_t i = 0; i < member->size(); ++i) {
      const std::string item = std::string(name) + "[" + std::to_string(i) + "]";
      targets.push_back(ResolveRef<C>(item.c_str(), (*member)[i]));
    }
  }

  template <HasFields R>
  void Asset(const char* name, R& record) {
    const Json* member = Member(name);
    if (!member) return;
    if (member->is_object() && member->contains("asset")) {
      const Json& path = (*member)["asset"];
      if (!path.is_string()) Fail(name, "\"asset\" must be a path string");
      try {
        record = _assets.LoadRecord<R>(path.get<std::string>());
      } catch (const AssetError& e) {
        Fail(name, e.what());
      }
      return;
    }
    Field(name, record);
  }

  // {"asset": path}: the store's one shared instance of the record (see AssetStore::SharedRecord).
  template <HasFields R>
  void SharedAsset(const char* name, R*& record) {
    const Json* member = Member(name);
    if (!member) return;
    if (member->is_null()) {
      record = nullptr;
      return;
    }
    if (!member->is_object() || !member->contains("asset") || !(*member)["asset"].is_string()) {
      Fail(name, "expected an asset reference {\"asset\": \"Config/Name\"} or null");
    }
    try {
      record = &_assets.SharedRecord<R>((*member)["asset"].get<std::string>());
    } catch (const AssetError& e) {
      Fail(name, e.what());
    }
  }

  // An array of objects that hold references of their own (records naming objects of the tree):
  // each element is read by `readItem` through a reader of its own, whose unknown members are
  // errors naming "<name>[i]".
  void ObjectList(const char* name, const std::function<void(FieldReader& item, size_t index)>& readItem);
  // One object that holds references of its own (a record naming objects of the tree), read by
  // `readObject` through a reader whose unknown members are errors naming "<name>".
  void Object(const char* name, const std::function<void(FieldReader& object)>& readObject);

  void Template(const char* name, TemplateRef& ref);
  // {"text": "Text/Names.csv"}: the file is read now, so a missing one fails the template.
  void TextAsset(const char* name, TextAssetRef& ref);

  [[noreturn]] void Fail(const char* name, std::string_view what) const;
  void CheckUnknown() const;
  const AssetStore& Assets() const { return _assets; }
  // "<file>, object '<path>', component '<type>'": for messages a component gives later, at run
  // time, about what this template set.
  const std::string& Context() const { return _context; }

 private:
  // The value reader says "<context>: field 'x'"; templates read "<context>, field 'x'".
  std::string WithFieldContext(std::string message) const;
  const Json* Member(const char* name);
  SceneObject* ResolveObject(const char* name, const Json& value) const;

  template <class C>
  C* ResolveRef(const char* name, const Json& value) {
    SceneObject* object = ResolveObject(name, value);
    if (!object) return nullptr;
    if constexpr (std::is_same_v<C, SceneObject>) {
      return object;
    } else if constexpr (std::is_same_v<C, Transform>) {
      return &object->GetTransform();
    } else {
      C* found = object->GetComponent<C>();
      if (!found) {
        Fail(name, "object '" + value["ref"].get<std::string>() + "' has no " +
                       _registry.NameOf(std::type_index(typeid(C))) + " component");
      }
      return found;
    }
  }

  const Json& _fields;
  std::string _context;
  SceneObject& _treeRoot;
  const AssetStore& _assets;
  const ComponentRegistry& _registry;
  std::vector<std::string> _seen;
};

}  // namespace engine
