#pragma once

#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace Utilities {

// Base of a component of which one instance may exist at a time. The recorded instance is
// per type and process-wide; it is forgotten when that component is destroyed, so it never
// dangles past its scene.
template <class T>
class SingletonComponent : public engine::Component {
 public:
  // The recorded instance, or null.
  static T* Instance() { return _instance; }
  // The recorded instance; when none is recorded, the first T of `scene` becomes it (null if the
  // scene has none).
  static T* Instance(const engine::Scene& scene) {
    if (!_instance) _instance = scene.FindFirstComponent<T>();
    return _instance;
  }

  void Awake() override {
    if (!_instance) Instance(GetScene());
    if (_instance != this) {
      // A second instance: it goes, the first stays.
      engine::Log::Error("[SingletonComponent.Awake] exists singleton instance");
      GetScene().DestroyComponent(*this);
    }
  }

  void OnDestroy() override {
    if (_instance == this) _instance = nullptr;
  }

 private:
  static inline T* _instance = nullptr;
};

}  // namespace Utilities
