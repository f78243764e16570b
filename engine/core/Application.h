#pragma once

#include <string_view>

namespace engine {

// The program's version string ("0.1"), as the build names it (the project's VERSION).
std::string_view ApplicationVersion();

}  // namespace engine
