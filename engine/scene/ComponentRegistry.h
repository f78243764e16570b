#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "engine/scene/Component.h"

namespace engine {

// Maps the type names used in templates to factories. Types are registered explicitly, in one
// place per program (see the game's registration function), never by static initialisers, so the
// set of types a build knows is visible and its order fixed.
class ComponentRegistry {
 public:
  template <class T>
  void Register(std::string name) {
    _names[std::type_index(typeid(T))] = name;
    _factories[std::move(name)] = [] {
      auto component = std::make_unique<T>();
      component->_frameCallbacks = FrameCallbacksOf<T>();
      return std::unique_ptr<Component>(std::move(component));
    };
  }

  bool Has(std::string_view name) const { return _factories.find(name) != _factories.end(); }
  // A new component of the named type, or null if no such type is registered.
  std::unique_ptr<Component> Create(std::string_view name) const;
  // The registered name of a type, or its compiler name when it has none (for messages only).
  std::string NameOf(std::type_index type) const;

 private:
  std::map<std::string, std::function<std::unique_ptr<Component>()>, std::less<>> _factories;
  std::unordered_map<std::type_index, std::string> _names;
};

}  // namespace engine
