#pragma once

#include "engine/render/Mesh.h"

namespace Game {

// A digger body built in code, for diggers whose mesh asset cannot be read and whose body filter
// holds no authored mesh: a toothed drill head in the XY plane facing -Z, as the mine is seen. Sub-mesh 0 is
// the toothed rim (the body's first, outer material), sub-mesh 1 the hub (its second, inner one).
// Radius 0.5 to the tooth tips, so the unit-scaled body spans one unit like the unit cube.
engine::Mesh BuildDrillBodyMesh(int teeth = 8);

}  // namespace Game
