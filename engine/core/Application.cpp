/*
 * Hands out the version text held by the BOREHOLE_VERSION macro.
 */
#include "engine/core/Application.h"

namespace engine {

std::string_view ApplicationVersion() { return BOREHOLE_VERSION; }

}  // namespace engine
