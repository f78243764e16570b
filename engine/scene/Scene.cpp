#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/scene/TemplateInstantiator.h"

namespace engine {

Scene::Scene(Runtime& runtime) : _runtime(runtime), _sequences(runtime.Time) {}

Scene::~Scene() {
  // Roots in reverse creation order, so later objects (which may observe earlier ones) go first.
  std::vector<SceneObject*> roots = RootObjects();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    if (Find((*it)->Id())) DestroyImmediate(**it);
  }
  _objects.clear();
  _systemIndex.clear();
  _systems.clear();
}

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
  const ObjectId id = _nextId++;
  auto object = std::make_unique<SceneObject>(*this, id, std::move(name));
  SceneObject& ref = *object;
  _objects.emplace(id, std::move(object));
  if (parent) ref.GetTransform().SetParent(parent, false);
  return ref;
}

SceneObject* Scene::Find(ObjectId id) const {
  auto it = _objects.find(id);
  if (it == _objects.end() || it->second->IsDestroying()) return nullptr;
  return it->second.get();
}

std::vector<SceneObject*> Scene::RootObjects() const {
  std::vector<SceneObject*> roots;
  for (const auto& [id, object] : _objects) {
    if (!object->GetTransform().Parent() && !object->IsDestroying()) roots.push_back(object.get());
  }
  // The map is ordered by id, and ids grow with creation: this is creation order already.
  return roots;
}

SceneObject* Scene::FindRootObject(std::string_view name) const {
  for (SceneObject* root : RootObjects()) {
    if (root->Name() == name) return root;
  }
  return nullptr;
}

void Scene::Register(Component& component) {
  component._sceneIndex = _components.size();
  component._sequence = _nextSequence++;
  _components.push_back(&component);
  component._pendingStartIndex = _pendingStarts.size();
  _pendingStarts.push_back(&component);
  _startsMayBeDue = true;
}

void Scene::Awaken(Component& component) {
  if (component._awoken || component._destroying) return;
  component._awoken = true;
  StartMayBeDue(component);
  component.Awake();
}

void Scene::StartMayBeDue(const Component& component) {
  _startsMayBeDue = true;
  // One behind the point a pass has looked at must be looked at again.
  if (!component._started && component._pendingStartIndex < _startsScanned) {
    _startsRescanFrom = std::min(_startsRescanFrom, component._pendingStartIndex);
  }
}

void Scene::MarkDestroying(SceneObject& object) {
  object._destroying = true;
  for (auto& c : object._components) {
    c->_destroying = true;
    RefreshCallbacks(*c);
  }
  for (Transform* child : object.GetTransform().Children()) MarkDestroying(child->Object());
}

void Scene::Destroy(SceneObject& object) {
  if (object.IsDestroying()) return;
  MarkDestroying(object);
  _pendingDestroy.push_back(object.Id());
}

void Scene::DestroyImmediate(SceneObject& object) {
  MarkDestroying(object);
  DestroyNow(object);
}

void Scene::DestroyComponent(Component& component) {
  if (component._destroying) return;
  component._destroying = true;
  RefreshCallbacks(component);
  _pendingComponentDestroy.push_back(&component);
}

void Scene::DestroyComponentNow(Component& component) {
  // Nulled, not erased: this may run inside RunStarts' walk of the list (even from the component's
  // own Start, so a started one may still be listed).
  if (component._pendingStartIndex < _pendingStarts.size() &&
      _pendingStarts[component._pendingStartIndex] == &component) {
    _pendingStarts[component._pendingStartIndex] = nullptr;
    _pendingStartsHaveHoles = true;
    _firstPendingStartHole = std::min(_firstPendingStartHole, component._pendingStartIndex);
  }
  RefreshCallbacks(component);
  if (component._awoken) component.OnDestroy();
  _sequences.StopAll(&component);
  if (component._sceneIndex < _components.size() && _components[component._sceneIndex] == &component) {
    _components[component._sceneIndex] = nullptr;
    ++_holes;
  }
}

void Scene::DestroyNow(SceneObject& object) {
  const ObjectId id = object.Id();
  InvalidateActiveCache();
  // Children first: a parent's OnDestroy may still rely on nothing below it being half gone.
  const std::vector<Transform*> children = object.GetTransform().Children();
  for (Transform* child : children) {
    SceneObject& childObject = child->Object();
    if (_objects.count(childObject.Id())) DestroyNow(childObject);
  }
  auto it = _objects.find(id);
  if (it == _objects.end()) return;  // an OnDestroy above already took it
  for (auto& c : it->second->_components) {
    if (c) DestroyComponentNow(*c);
  }
  // OnDestroy may have destroyed this object itself; look again before erasing.
  it = _objects.find(id);
  if (it == _objects.end()) return;
  std::unique_ptr<SceneObject> doomed = std::move(it->second);
  _objects.erase(it);
  doomed->GetTransform().SetParent(nullptr, false);
  doomed.reset();
}

void Scene::FlushDestroyed() {
  // Destruction requested by OnDestroy callbacks joins the same flush.
  while (!_pendingDestroy.empty() || !_pendingComponentDestroy.empty()) {
    std::vector<Component*> components;
    components.swap(_pendingComponentDestroy);
    for (Component* c : components) {
      SceneObject& owner = c->Object();
      if (owner.IsDestroying()) continue;  // goes with its object below
      DestroyComponentNow(*c);
      auto& list = owner._components;
      list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; }),
                 list.end());
    }
    std::vector<ObjectId> ids;
    ids.swap(_pendingDestroy);
    for (ObjectId id : ids) {
      auto it = _objects.find(id);
      if (it != _objects.end()) DestroyNow(*it->second);
    }
  }
  CompactComponents();
}

void Scene::CompactComponents() {
  // Holes are skipped by every reader, so the list is compacted only once they are a good part of
  // it: a frame that destroys one effect does not move thousands of entries.
  if (_holes == 0 || _holes * 8 < _components.size()) return;
  size_t out = 0;
  for (size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i];
    if (!c) continue;
    c->_sceneIndex = out;
    _components[out++] = c;
  }
  _components.resize(out);
  _holes = 0;
}

void Scene::RefreshCallbacks(Component& component) {
  const bool called = component._started && component.IsActiveAndEnabled();
  const unsigned wanted = called ? component._frameCallbacks : 0u;
  const unsigned change = wanted ^ component._listedIn;
  if (change == 0) return;
  for (size_t i = 0; i < _callbackLists.size(); ++i) {
    const unsigned bit = 1u << i;
    if ((change & bit) == 0) continue;
    CallbackList& list = _callbackLists[i];
    // Registration order; a component starting now is nearly always the newest, at the end.
    auto it =
        std::lower_bound(list.Items.begin(), list.Items.end(), component._sequence,
                         [](const Component* c, std::uint64_t sequence) { return c->_sequence < sequence; });
    if (wanted & bit) {
      list.Items.insert(it, &component);
    } else if (it != list.Items.end() && *it == &component) {
      list.Items.erase(it);
    }
    ++list.Version;
  }
  component._listedIn = wanted;
}

void Scene::RefreshCallbacksBelow(SceneObject& object) {
  _startsMayBeDue = true;
  for (auto& c : object._components) {
    if (c->_destroying) continue;
    StartMayBeDue(*c);
    if (c->_started && c->_frameCallbacks != 0) RefreshCallbacks(*c);
    c->OnActiveAndEnabledMayHaveChanged();
  }
  for (Transform* child : object.GetTransform().Children()) RefreshCallbacksBelow(child->Object());
}

template <class Fn>
void Scene::Walk(CallbackList& list, Fn&& fn) {
  // A callback may enable, disable or destroy other components, or (de)activate objects. After any
  // change to the list the walk goes on from the first listed component registered after the one
  // just called: the same components a walk over the whole scene would call, checking each one
  // when it came to it. Components made during the walk have not started, so none joins it.
  size_t i = 0;
  while (i < list.Items.size()) {
    Component* c = list.Items[i];
    const std::uint64_t sequence = c->_sequence;
    const std::uint64_t version = list.Version;
    fn(*c);
    if (list.Version == version) {
      ++i;
    } else {
      i = static_cast<size_t>(
          std::upper_bound(list.Items.begin(), list.Items.end(), sequence,
                           [](std::uint64_t s, const Component* x) { return s < x->_sequence; }) -
          list.Items.begin());
    }
  }
}

void Scene::RunStarts() {
  // Components made by a Start get theirs in the same pass, before any update reaches them.
  if (!_startsMayBeDue && !_pendingStartsHaveHoles) return;
  // Cleared first: a Start in this pass that makes something startable sets it again.
  _startsMayBeDue = false;
  const size_t from = std::min({_startsScanned, _startsRescanFrom, _pendingStarts.size()});
  _startsRescanFrom = kNoRescan;
  bool anyStarted = false;
  for (size_t i = from; i < _pendingStarts.size(); ++i) {
    // Everything before i has been looked at in this pass.
    _startsScanned = i;
    Component* c = _pendingStarts[i];
    if (c && c->_awoken && !c->_started && c->IsActiveAndEnabled()) {
      c->_started = true;
      anyStarted = true;
      c->Start();
      // Unless its Start destroyed it (which nulls its entry), it joins the phases now.
      if (_pendingStarts[i] == c) RefreshCallbacks(*c);
    }
  }
  if (anyStarted || _pendingStartsHaveHoles) {
    // Only this pass started anything, so the entries before `from` and before the first hole stay
    // as they are: a burst of effects destroyed before they started does not move the thousands
    // of pooled components waiting ahead of them.
    const size_t first = _pendingStartsHaveHoles ? std::min(from, _firstPendingStartHole) : from;
    // A rescan asked for by a Start of this pass names an entry that may move down now: it is
    // carried to where the first entry at or after it lands.
    const size_t rescanAt = _startsRescanFrom;
    const bool remap = rescanAt != kNoRescan && rescanAt >= first;
    size_t rescan = remap ? kNoRescan : rescanAt;
    size_t out = first;
    for (size_t i = first; i < _pendingStarts.size(); ++i) {
      Component* c = _pendingStarts[i];
      if (!c || c->_started) continue;
      if (remap && rescan == kNoRescan && i >= rescanAt) rescan = out;
      c->_pendingStartIndex = out;
      _pendingStarts[out++] = c;
    }
    _pendingStarts.resize(out);
    if (remap && rescan == kNoRescan) rescan = out;
    _startsRescanFrom = rescan;
    _pendingStartsHaveHoles = false;
    _firstPendingStartHole = kNoRescan;
  }
  _startsScanned = _pendingStarts.size();
}

void Scene::RunFixedUpdate() {
  Walk(_callbackLists[0], [](Component& c) { c.FixedUpdate(); });
}

void Scene::StepSystems(float fixedDeltaTime) {
  // By index: a system stepping may add another (a first collider made in a contact callback).
  for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->FixedStep(fixedDeltaTime);
}

void Scene::RunUpdate() {
  Walk(_callbackLists[1], [](Component& c) { c.Update(); });
  _updatedTime = _runtime.Time.TimeExact();
  _updatedDeltaTime = _runtime.Time.DeltaTime();
}

void Scene::RunLateUpdate() {
  Walk(_callbackLists[2], [](Component& c) { c.LateUpdate(); });
}

void Scene::EndFrameSystems() {
  for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->EndFrame();
}

SceneObject& Scene::Instantiate(std::string_view path, Transform* parent) {
  TemplateInstantiator instantiator(*this);
  return instantiator.Instantiate(path, parent);
}

void Scene::NotifyApplicationPause(bool paused) {
  // Started components only, as every other callback: one that has not started has nothing to
  // suspend yet.
  // Rare (a trip to the background), so a walk over every component, not a list of its own. A
  // callback that makes components adds them past the walk's end.
  const size_t count = _components.size();
  for (size_t i = 0; i < count && i < _components.size(); ++i) {
    Component* c = _components[i];
    if (c && c->_started && !c->_destroying && c->IsActiveAndEnabled()) c->OnApplicationPause(paused);
  }
}

}  // namespace engine

namespace engine {

SceneObject& Scene::Load(std::string_view path) {
  std::vector<SceneObject*> roots = RootObjects();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    if (Find((*it)->Id()) && !(*it)->_keptAcrossLoads) DestroyImmediate(**it);
  }
  // What the old content asked to destroy went with it; nothing of it may reach the new one.
  FlushDestroyed();
  _loadedPath = std::string(path);
  SceneObject& root = Instantiate(path);
  OnLoaded.Invoke(root);
  return root;
}

void Scene::KeepAliveAcrossLoads(SceneObject& object) {
  SceneObject* root = &object;
  while (Transform* parent = root->GetTransform().Parent()) root = &parent->Object();
  root->_keptAcrossLoads = true;
}

void Scene::RequestLoad(std::string path) {
  _pendingLoad = std::move(path);
}

void Scene::RunPendingLoad() {
  if (_pendingLoad.empty()) return;
  std::string path;
  path.swap(_pendingLoad);
  const std::string previous = _loadedPath;
  try {
    Load(path);
  } catch (const AssetError& e) {
    Log::Error("[Scene.Load] cannot load '" + path + "': " + e.what());
    if (previous.empty() || previous == path) return;
    try {
      Load(previous);
    } catch (const AssetError& again) {
      Log::Error("[Scene.Load] cannot load '" + previous + "' again: " + again.what());
    }
  }
}

}  // namespace engine
