#pragma once

#include <memory>
#include <string_view>

#include "engine/input/Input.h"

namespace engine {
class Scene;
}  // namespace engine

namespace borehole {

// The bot that plays a scene for --autoplay, by scene name: a pointer source that the app puts in
// place of the finger, so every scene can run headless in tests and benchmarks. Null for a scene
// that has no bot (it then runs with no pointer input). The scene and input are observed and must
// outlive the source.
std::unique_ptr<engine::PointerSource> MakeSceneAutoplay(std::string_view sceneName, engine::Scene& scene,
                                                         engine::Input& input);

}  // namespace borehole
