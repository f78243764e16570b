#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/scene/Scene.h"

namespace engine {

class Camera;
class LineRenderer;
class MeshRenderer;
class InstancedMeshRenderer;
class ParticleSystem;
class TrailRenderer;
class WorldTextLabel;

// The scene's drawable components in lists of their own, so that planning a frame visits what
// draws and nothing else. Components join when they wake and leave when they are destroyed, in
// the order they woke (which is also the order ties are drawn in); whether one is enabled and on
// an active object is asked when the frame is planned, since those change without a callback.
//
// A scene system: it lives as long as the scene, past every object, so leaving is always safe.
class RenderRegistry final : public SceneSystem {
 public:
  // The scene's registry, made on first use.
  static RenderRegistry& Of(Scene& scene);
  // Null when nothing drawable has woken in the scene yet.
  static const RenderRegistry* Find(const Scene& scene) { return scene.GetSystem<RenderRegistry>(); }

  void Join(Camera& camera) { _cameras.push_back(&camera); }
  void Join(MeshRenderer& renderer) { _meshRenderers.push_back(&renderer); }
  void Join(ParticleSystem& effect) { _particleSystems.push_back(&effect); }
  void Join(WorldTextLabel& label) { _labels.push_back(&label); }
  void Join(TrailRenderer& trail) { _trails.push_back(&trail); }
  void Join(LineRenderer& line) { _lines.push_back(&line); }
  void Join(InstancedMeshRenderer& renderer) { _instancedRenderers.push_back(&renderer); }
  void Leave(Camera& camera) { Remove(_cameras, &camera); }
  void Leave(MeshRenderer& renderer) { Remove(_meshRenderers, &renderer); }
  void Leave(ParticleSystem& effect) { Remove(_particleSystems, &effect); }
  void Leave(WorldTextLabel& label) { Remove(_labels, &label); }
  void Leave(TrailRenderer& trail) { Remove(_trails, &trail); }
  void Leave(LineRenderer& line) { Remove(_lines, &line); }
  void Leave(InstancedMeshRenderer& renderer) { Remove(_instancedRenderers, &renderer); }

  const std::vector<Camera*>& Cameras() const { return _cameras; }
  const std::vector<MeshRenderer*>& MeshRenderers() const { return _meshRenderers; }
  const std::vector<ParticleSystem*>& ParticleSystems() const { return _particleSystems; }
  const std::vector<WorldTextLabel*>& Labels() const { return _labels; }
  const std::vector<TrailRenderer*>& Trails() const { return _trails; }
  const std::vector<LineRenderer*>& Lines() const { return _lines; }
  const std::vector<InstancedMeshRenderer*>& InstancedRenderers() const { return _instancedRenderers; }

  // Geometry kept only to be drawn (a mesh joined from others, a mesh rebuilt from a model) is
  // best brought up to date when a frame is about to be drawn rather than in every update: a run
  // that draws nothing (headless) never pays for it, and a window pays once per drawn frame.
  // Handlers run at the start of planning every frame, in the order they subscribed; they may
  // change what is drawn (meshes, textures) but nothing the simulation reads.
  [[nodiscard]] EventSubscription SubscribeBeforeDraw(std::function<void()> handler) {
    return _beforeDraw.Subscribe(std::move(handler));
  }
  // Called by the frame planner (so by every renderer). Const, as drawing only reads the scene:
  // what the handlers refresh is a picture of state they do not change.
  void PrepareToDraw() const { _beforeDraw.Invoke(); }

 private:
  // Searched from the back: what leaves is most often what joined last (effects, pieces).
  template <class T>
  static void Remove(std::vector<T*>& list, T* item) {
    for (size_t i = list.size(); i-- > 0;) {
      if (list[i] == item) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }

  std::vector<Camera*> _cameras;
  std::vector<MeshRenderer*> _meshRenderers;
  std::vector<ParticleSystem*> _particleSystems;
  std::vector<WorldTextLabel*> _labels;
  std::vector<TrailRenderer*> _trails;
  std::vector<LineRenderer*> _lines;
  std::vector<InstancedMeshRenderer*> _instancedRenderers;
  mutable Event<> _beforeDraw;
};

}  // namespace engine
