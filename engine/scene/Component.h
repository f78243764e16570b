#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace engine {

class SceneObject;
class Scene;
class Transform;
class FieldReader;
struct Runtime;
// Contact records; defined by the physics libraries, which deliver the callbacks below.
class Collider2D;
struct Collision2D;
class Collider;
struct Collision;

// The per-frame callbacks a component type overrides, as a mask of these bits. The scene keeps one
// list per callback of the components that override it, so a frame walks only those.
enum FrameCallback : unsigned {
  kFixedUpdateCallback = 1u << 0,
  kUpdateCallback = 1u << 1,
  kLateUpdateCallback = 1u << 2,
  kAllFrameCallbacks = kFixedUpdateCallback | kUpdateCallback | kLateUpdateCallback,
};

// The base of everything attached to a scene object. The object owns its components; a component
// lives exactly as long as it stays attached. The engine calls the callbacks below; each does
// nothing unless overridden. Game code mostly runs through its owners' Manual… calls instead, so
// only entry components and self-contained modules override the per-frame ones.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  SceneObject& Object() const { return *_object; }
  Transform& GetTransform() const;
  Scene& GetScene() const;
  Runtime& GetRuntime() const;

  bool IsEnabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  // Enabled, and its object is active with all its parents.
  bool IsActiveAndEnabled() const;
  bool IsStarted() const { return _started; }
  // Set once destruction has been requested (at once or at the end of the frame).
  bool IsDestroying() const { return _destroying; }

  // ---- engine callbacks ----
  // Right after the component is created (for a template: after every field of the tree is bound).
  virtual void Awake() {}
  // Before the component's first fixed step or frame.
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  // Before the component is destroyed; its object and the rest of the scene are still alive.
  virtual void OnDestroy() {}
  // The application went to the background (paused true: the window lost focus or was minimised)
  // or came back (false). Frames do not run in between.
  virtual void OnApplicationPause(bool /*paused*/) {}

  // Contacts, delivered after each physics step, never during it.
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
  virtual void OnCollisionExit2D(const Collision2D& /*collision*/) {}
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
  // 3D: enter on the step the pair starts touching, stay on every later step it still touches,
  // exit on the step it stops.
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  // A joint on this object broke under `breakForce` newtons (see ConfigurableJoint).
  virtual void OnJointBreak(float /*breakForce*/) {}

  // Called when IsActiveAndEnabled may have changed: the component was enabled or disabled, or
  // its object or one above it was activated, deactivated or re-parented with that effect. For
  // engine systems that keep their own record of what takes part (the physics worlds), so that a
  // step need not ask every component.
  virtual void OnActiveAndEnabledMayHaveChanged() {}
  // Called when the object's layer changed, for the same systems (a collider's layer says what it
  // touches).
  virtual void OnLayerChanged() {}

  // Reads the fields a template sets. Unknown fields in the template are errors, so a component
  // binds every field designers may set.
  virtual void BindFields(FieldReader& /*fields*/) {}

 private:
  friend class Scene;
  friend class SceneObject;
  friend class ComponentRegistry;
  SceneObject* _object = nullptr;
  // Position in the scene's list of live components, for O(1) removal.
  size_t _sceneIndex = 0;
  // Position in the scene's list of components waiting to start, while there.
  size_t _pendingStartIndex = 0;
  // Registration order in the scene: the order every phase calls components in.
  std::uint64_t _sequence = 0;
  // What the type overrides (see FrameCallbacksOf; a component made without its type known is
  // taken to override all), and the scene lists it is in now.
  unsigned _frameCallbacks = kAllFrameCallbacks;
  unsigned _listedIn = 0;
  bool _enabled = true;
  bool _started = false;
  bool _awoken = false;
  bool _destroying = false;
};

// The per-frame callbacks T overrides, worked out from its type: T overrides one where naming it
// through T gives a member of another class than Component. An override that is not public cannot
// be named from here, and counts as one.
template <class T>
constexpr unsigned FrameCallbacksOf() {
  static_assert(std::is_base_of_v<Component, T>);
  unsigned mask = 0;
  if constexpr (!requires { &T::FixedUpdate; }) {
    mask |= kFixedUpdateCallback;
  } else if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) {
    mask |= kFixedUpdateCallback;
  }
  if constexpr (!requires { &T::Update; }) {
    mask |= kUpdateCallback;
  } else if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) {
    mask |= kUpdateCallback;
  }
  if constexpr (!requires { &T::LateUpdate; }) {
    mask |= kLateUpdateCallback;
  } else if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) {
    mask |= kLateUpdateCallback;
  }
  return mask;
}

}  // namespace engine
