#pragma once

namespace engine {
class ComponentRegistry;
}

// Registers the mine's components under the names templates use: "MineContainer",
// "MineCoverController", "MineBlockColliderController" and "InfiniteMineManager". Their templates
// hold render, physics and effect components too, so a program registers those first
// (engine::RegisterRenderComponents, engine::RegisterPhysics2DComponents,
// Utilities::RegisterEffectComponents).
void RegisterMineComponents(engine::ComponentRegistry& registry);
