#pragma once

namespace engine {

class ComponentRegistry;

// The animation components templates may name: "AnimatorComponent".
void RegisterAnimationComponents(ComponentRegistry& registry);

}  // namespace engine
