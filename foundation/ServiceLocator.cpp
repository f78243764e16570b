/*
 * Keeps the registry's one map, built on first use.
 */
#include "foundation/ServiceLocator.h"

namespace Utilities {

std::unordered_map<std::type_index, void*>& ServiceLocator::Map() {
  static std::unordered_map<std::type_index, void*> map;
  return map;
}

// Drops the stored pointers without deleting their objects.
void ServiceLocator::Clear() { Map() = {}; }

}  // namespace Utilities
