#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {

// The receiver walk both physics worlds deliver a contact through: every component of the
// collider's own object and then, if it is another one, of the attached body's object, as Unity
// does. The candidates of an object are taken first (`candidatesOf(object, out)` fills `out` with
// (index in the object's list, component) pairs; a world may keep them cached), and each is called
// only if it is still at its index and not on its way out, since a callback may add, remove or
// destroy components. `stillLive()` is asked after every call: once either collider died the walk
// stops and returns false. `scratch` is the caller's storage for the candidates, so a warm walk
// allocates nothing; it must not be shared with a walk that may run inside one of the calls.
// One object's share of the walk below: false once `stillLive()` says a collider died.
template <class CandidatesOf, class Call, class StillLive>
bool WalkObjectContactReceivers(SceneObject& object, CandidatesOf& candidatesOf, Call& call,
                                StillLive& stillLive,
                                std::vector<std::pair<std::size_t, Component*>>& scratch) {
  scratch.clear();
  candidatesOf(object, scratch);
  for (const auto& [index, component] : scratch) {
    const auto& list = object.Components();
    if (index >= list.size() || list[index].get() != component || component->IsDestroying()) continue;
    call(*component);
    // The receiving objects are the collider's own and one above it, so if either went, the
    // collider went with it: checking the colliders covers the objects too.
    if (!stillLive()) return false;
  }
  return true;
}

template <class CandidatesOf, class Call, class StillLive>
bool WalkContactReceivers(Scene& scene, const ObjectId (&receivers)[2], CandidatesOf&& candidatesOf,
                          Call&& call, StillLive&& stillLive,
                          std::vector<std::pair<std::size_t, Component*>>& scratch) {
  for (ObjectId id : receivers) {
    if (id == 0) continue;
    SceneObject* object = scene.Find(id);
    if (!object) continue;
    if (!WalkObjectContactReceivers(*object, candidatesOf, call, stillLive, scratch)) return false;
  }
  return true;
}

// The same walk over objects the caller already holds: the collider's own object and its body's
// (null when none or the same), which live as long as the collider, so no look-up by id is needed
// (a world delivering thousands of trigger stays a step spares one per receiver).
template <class CandidatesOf, class Call, class StillLive>
bool WalkContactReceivers(SceneObject* const (&receivers)[2], CandidatesOf&& candidatesOf, Call&& call,
                          StillLive&& stillLive, std::vector<std::pair<std::size_t, Component*>>& scratch) {
  for (SceneObject* object : receivers) {
    if (!object || object->IsDestroying()) continue;
    if (!WalkObjectContactReceivers(*object, candidatesOf, call, stillLive, scratch)) return false;
  }
  return true;
}

// Every component of the object, for worlds that keep no receiver cache.
inline void AllComponentsOf(const SceneObject& object, std::vector<std::pair<std::size_t, Component*>>& out) {
  const auto& list = object.Components();
  for (std::size_t i = 0; i < list.size(); ++i) out.emplace_back(i, list[i].get());
}

}  // namespace engine
