#pragma once

#include <cstdint>

#include "engine/core/Random.h"

namespace engine {

class Clock;
class Input;
class AssetStore;
class KeyValueStore;
class ComponentRegistry;
class Telemetry;

// A generator for what only shows (particle effects), seeded from where `run` stands without
// drawing from it: the same run seed gives the same effects, and the effects' draws never move
// the run's own sequence.
Random EffectsGeneratorOf(const Random& run);

// The engine services a scene's components reach through GetRuntime(). The app (or a test
// fixture) owns every service and keeps them alive for as long as any scene uses them.
struct Runtime {
  Clock& Time;
  // The run's generator: everything that decides what happens in the game draws from it.
  Random& Rng;
  // The pointer (touch and mouse) and the screen it is on: the frame's input and the size that
  // cameras, canvases and the render settings work from.
  ::engine::Input& Input;
  AssetStore& Assets;
  KeyValueStore& Store;
  ComponentRegistry& Registry;
  // The attribution and analytics services and their journal; null where none runs.
  Telemetry* Reporting = nullptr;
  // The visual effects' own generator, so that how an effect looks (how many particles it
  // emits, how often it is drawn) cannot change a match. Seeded from Rng as the runtime is made;
  // a driver that seeds Rng again afterwards seeds this too if its effects should follow.
  Random EffectsRng = EffectsGeneratorOf(Rng);
};

}  // namespace engine
