#pragma once

#include <string>

#include "engine/core/Json.h"

namespace engine {

// Moves every object reference of a template tree ({"ref": path}, see FieldReader) under
// `prefix`, for a tree that is put below a new root named `prefix`: "" (the old root) becomes
// `prefix` itself, "A/B" becomes "prefix/A/B".
inline void PrefixTemplateRefs(Json& node, const std::string& prefix) {
  if (node.is_object()) {
    if (node.size() == 1 && node.contains("ref") && node["ref"].is_string()) {
      const std::string path = node["ref"].get<std::string>();
      node["ref"] = path.empty() ? prefix : prefix + "/" + path;
      return;
    }
    for (auto& item : node.items()) PrefixTemplateRefs(item.value(), prefix);
  } else if (node.is_array()) {
    for (Json& item : node) PrefixTemplateRefs(item, prefix);
  }
}

}  // namespace engine
