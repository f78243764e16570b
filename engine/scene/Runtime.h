#pragma once

namespace engine {

class Clock;
class Random;
class Input;
class AssetStore;
class KeyValueStore;
class ComponentRegistry;
class Telemetry;

// The engine services a scene's components reach through GetRuntime(). The app (or a test
// fixture) owns every service and keeps them alive for as long as any scene uses them.
struct Runtime {
  Clock& Time;
  Random& Rng;
  // The pointer (touch and mouse) and the screen it is on: the frame's input and the size that
  // cameras, canvases and the render settings work from.
  ::engine::Input& Input;
  AssetStore& Assets;
  KeyValueStore& Store;
  ComponentRegistry& Registry;
  // The attribution and analytics services and their journal; null where none runs.
  Telemetry* Reporting = nullptr;
};

}  // namespace engine
