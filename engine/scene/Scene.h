#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Sequence.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace engine {

// Per-scene machinery stepped by the loop besides the components: the physics worlds are systems.
// A system is owned by its scene and dies with it, after every object.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  // After the components' fixed-step callbacks: step the world, then deliver what it reported.
  virtual void FixedStep(float /*dt*/) {}
  // After the after-frame callbacks, before destruction at the end of the frame.
  virtual void EndFrame() {}
};

// A scene owns its objects (and through them their components), its systems and its sequences.
// Structural changes are safe at any point: objects created during a phase take part from the
// next phase on; destruction is either at once (DestroyImmediate) or at the end of the frame.
class Scene {
 public:
  explicit Scene(Runtime& runtime);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  // Destroys every object (their OnDestroy runs), then the systems.
  ~Scene();

  Runtime& GetRuntime() const { return _runtime; }
  SequenceRunner& Sequences() { return _sequences; }

  // A new, empty object, at the root or under `parent`.
  SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Destroys the object and its subtree at the end of the frame.
  void Destroy(SceneObject& object);
  // Destroys the object and its subtree now. OnDestroy runs for each component, children first.
  void DestroyImmediate(SceneObject& object);
  // Removes one component at the end of the frame.
  void DestroyComponent(Component& component);
  // Runs the destruction requested during the frame.
  void FlushDestroyed();

  // The live object with this id, or null once it is gone (or going).
  SceneObject* Find(ObjectId id) const;
  // The first live object at the root with this name.
  SceneObject* FindRootObject(std::string_view name) const;
  std::vector<SceneObject*> RootObjects() const;
  size_t ObjectCount() const { return _objects.size(); }

  // The first live component of type T, in creation order; inactive objects included.
  template <class T>
  T* FindFirstComponent() const {
    for (Component* c : _components) {
      if (!c || c->IsDestroying()) continue;
      if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
  }

  // Instantiates the template at `path` (see TemplateInstantiator) under `parent`.
  SceneObject& Instantiate(std::string_view path, Transform* parent = nullptr);
  // Calls OnApplicationPause on every started component of live objects, in creation order.
  void NotifyApplicationPause(bool paused);

  // ---- loading whole scenes ----
  // Replaces the scene's content with the template at `path` now: every root object (but those
  // kept alive across loads) is destroyed
  // (OnDestroy runs, later roots first), then the template is instantiated at the root and
  // OnLoaded is raised. The systems (physics worlds) stay; they are per scene, not per template.
  // Throws AssetError when the template cannot be built; the scene is then empty.
  SceneObject& Load(std::string_view path);
  // Keeps the object's root (and everything under it) out of every later Load: it goes on living
  // across scene loads, as services that belong to the run rather than to one scene (the
  // analytics kit, the ad wrapper) must. Find it again with FindFirstComponent.
  void KeepAliveAcrossLoads(SceneObject& object);
  // Asks for Load(path) at the end of the frame, after the frame's destruction (a button's click
  // handler cannot tear down the scene it is running in). A later request in the same frame wins.
  // A template that fails to build is logged as an error and the previous one is loaded again.
  void RequestLoad(std::string path);
  bool HasPendingLoad() const { return !_pendingLoad.empty(); }
  // Runs the requested load, if any; the loop calls it last in the frame.
  void RunPendingLoad();
  // The template of the last Load; empty before the first.
  const std::string& LoadedPath() const { return _loadedPath; }
  // Raised after each Load with the new template's root.
  Event<SceneObject&> OnLoaded;

  template <class S, class... Args>
  S& AddSystem(Args&&... args) {
    auto system = std::make_unique<S>(std::forward<Args>(args)...);
    S& ref = *system;
    _systemIndex[std::type_index(typeid(S))] = &ref;
    _systems.push_back(std::move(system));
    return ref;
  }
  template <class S>
  S* GetSystem() const {
    auto it = _systemIndex.find(std::type_index(typeid(S)));
    return it == _systemIndex.end() ? nullptr : static_cast<S*>(it->second);
  }

  // Bumped whenever an object is activated, deactivated or re-parented; objects keep their
  // active-in-hierarchy answer for one generation.
  std::uint64_t ActiveGeneration() const { return _activeGeneration; }
  void InvalidateActiveCache() { ++_activeGeneration; }

  // How many components each per-frame phase calls now (for tests and frame statistics).
  size_t FixedUpdateCount() const { return _callbackLists[0].Items.size(); }
  size_t UpdateCount() const { return _callbackLists[1].Items.size(); }
  size_t LateUpdateCount() const { return _callbackLists[2].Items.size(); }

  // The scaled frame time as of the end of the last per-frame walk (RunUpdate), and that frame's
  // delta: where everything the walk steps has been brought to. Components that catch up when
  // looked at instead of working in the walk (particle effects) take it as their present, so they
  // show what stepping at the end of the walk would have shown.
  double UpdatedTime() const { return _updatedTime; }
  double UpdatedDeltaTime() const { return _updatedDeltaTime; }

  // ---- phases of the frame, called by the loop ----
  void RunStarts();
  void RunFixedUpdate();
  void StepSystems(float fixedDeltaTime);
  void RunUpdate();
  void ResumeSequences() { _sequences.ResumeDue(); }
  void RunLateUpdate();
  void EndFrameSystems();

 private:
  friend class Component;
  friend class SceneObject;
  friend class Transform;
  friend class TemplateInstantiator;
  void Register(Component& component);
  void Awaken(Component& component);
  void MarkDestroying(SceneObject& object);
  void DestroyNow(SceneObject& object);
  void DestroyComponentNow(Component& component);
  void CompactComponents();

  // The started, live, active and enabled components that override one per-frame callback, in
  // registration order. Kept up to date as components start, are enabled or disabled, their
  // objects are activated, deactivated or re-parented, and as they are destroyed, so a phase walks
  // exactly the components it calls.
  struct CallbackList {
    std::vector<Component*> Items;
    // Bumped by every insertion or removal, so a walk knows to find its place again.
    std::uint64_t Version = 0;
  };
  // Puts the component in (or takes it out of) the lists its state calls for.
  void RefreshCallbacks(Component& component);
  // RefreshCallbacks for every component of the object and of its descendants.
  void RefreshCallbacksBelow(SceneObject& object);
  void Unlist(Component& component);
  template <class Fn>
  void Walk(CallbackList& list, Fn&& fn);

  Runtime& _runtime;
  SequenceRunner _sequences;
  double _updatedTime = 0.0;
  double _updatedDeltaTime = 0.0;
  ObjectId _nextId = 1;
  std::map<ObjectId, std::unique_ptr<SceneObject>> _objects;
  std::vector<SceneObject*> _roots;
  // Every attached component in creation order; destroyed ones leave a null until compaction.
  std::vector<Component*> _components;
  size_t _holes = 0;
  std::uint64_t _nextSequence = 1;
  // FixedUpdate, Update, LateUpdate: bit i of a component's mask is list i.
  std::array<CallbackList, 3> _callbackLists;
  std::uint64_t _activeGeneration = 1;
  // Components not yet started, in creation order: starting walks these, not the whole scene.
  // Components of inactive objects wait here until their object is active.
  std::vector<Component*> _pendingStarts;
  bool _pendingStartsHaveHoles = false;
  // Set by whatever can make a waiting component startable (one registered or woken, enabled, or
  // an activity change); while it is clear, a starting pass would find nothing and is skipped.
  // Pools keep many components waiting on inactive objects for the whole match.
  bool _startsMayBeDue = true;
  // The entries of _pendingStarts before this index were found unable to start when last looked at
  // and nothing has happened to them since, so a pass begins here: a frame that adds a few wall
  // colliders does not look again at the thousands of pooled components waiting behind them.
  size_t _startsScanned = 0;
  // The first of those entries that something may have made startable since (woken, enabled, or
  // its object activated: an activity change names the components below the object it reached,
  // so a pooled effect switched on does not send the pass back over every waiting component).
  // The next pass begins here when it is below _startsScanned; kNoRescan when nothing was.
  static constexpr size_t kNoRescan = static_cast<size_t>(-1);
  size_t _startsRescanFrom = kNoRescan;
  // The lowest entry of _pendingStarts nulled since the last compaction (kNoRescan: none).
  size_t _firstPendingStartHole = kNoRescan;
  // Marks a waiting component as possibly startable now (woken or enabled).
  void StartMayBeDue(const Component& component);
  std::vector<ObjectId> _pendingDestroy;
  std::string _loadedPath;
  std::string _pendingLoad;
  std::vector<Component*> _pendingComponentDestroy;
  std::vector<std::unique_ptr<SceneSystem>> _systems;
  std::unordered_map<std::type_index, SceneSystem*> _systemIndex;
};

}  // namespace engine
