#pragma once

#include <typeindex>
#include <unordered_map>

#include "foundation/SingletonComponent.h"

namespace Utilities {

// A registry from a type to one object, for objects made far apart to find the shared input
// controller, game state machine, save record and debris root. The map is process-wide and
// outlives scenes until Clear; it holds observers only: whoever registers an object removes it
// (or clears the registry) before the object dies.
class ServiceLocator final : public SingletonComponent<ServiceLocator> {
 public:
  // Without `allowOverride` a second registration of T is refused with a warning.
  template <class T>
  static void Register(T* obj, bool allowOverride = false) {
    const std::type_index key(typeid(T));
    if (Map().count(key)) {
      if (!allowOverride) {
        engine::Log::Warning("[ServiceLocator.Register] exists key");
        return;
      }
      Map().erase(key);
    }
    Map().emplace(key, static_cast<void*>(obj));
  }

  template <class T>
  static T* Resolve() {
    auto it = Map().find(std::type_index(typeid(T)));
    return it == Map().end() ? nullptr : static_cast<T*>(it->second);
  }

  template <class T>
  static void Remove() {
    Map().erase(std::type_index(typeid(T)));
  }

  static void Clear();

 private:
  // Keys are exact types, so a stored object is always of the type it is resolved as.
  static std::unordered_map<std::type_index, void*>& Map();
};

}  // namespace Utilities
