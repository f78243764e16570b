/*
 * Both lookups go through find, so asking for an unregistered name or type adds no entry to either
 * map.
 */
#include "engine/scene/ComponentRegistry.h"

namespace engine {

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  auto it = _factories.find(name);
  return it == _factories.end() ? nullptr : it->second();
}

std::string ComponentRegistry::NameOf(std::type_index type) const {
  auto it = _names.find(type);
  return it == _names.end() ? std::string(type.name()) : it->second;
}

}  // namespace engine
