#pragma once

#include <string_view>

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
  void SetEnabled(bool enabled) { _enabled = enabled; }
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

  // Contacts, delivered after each physics step, never during it.
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
  virtual void OnCollisionExit2D(const Collision2D& /*collision*/) {}
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}

  // Reads the fields a template sets. Unknown fields in the template are errors, so a component
  // binds every field designers may set.
  virtual void BindFields(FieldReader& /*fields*/) {}

 private:
  friend class Scene;
  friend class SceneObject;
  SceneObject* _object = nullptr;
  // Position in the scene's list of live components, for O(1) removal.
  size_t _sceneIndex = 0;
  bool _enabled = true;
  bool _started = false;
  bool _awoken = false;
  bool _destroying = false;
};

}  // namespace engine
