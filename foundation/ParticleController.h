#pragma once

#include <functional>
#include <glm/vec3.hpp>

#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"

namespace Utilities {

// Wraps the particle effect of its object: restart-and-play at a point, bursts with per-particle
// overrides, recolouring, moving and scaling. Pooled effects (broken blocks, hits) are driven
// through it.
//
// It takes the per-frame callback itself, only to raise OnUpdatePlaying while the effect plays:
// a self-contained piece, its owner does not forward frames to it. The effect is looked up when
// the component wakes, so it must be on the same object by then (templates list it first or not:
// every component of a template exists before any wakes). Without one, IsValid() is false and
// the effect operations do nothing.
class ParticleController : public engine::Component {
 public:
  // Raised every frame while the effect plays; may be empty.
  std::function<void()> OnUpdatePlaying;

  bool IsPlaying() const { return _particleSystem && _particleSystem->IsPlaying(); }
  bool IsValid() const { return _particleSystem != nullptr; }
  // The wrapped effect, or null.
  engine::ParticleSystem* GetParticleSystem() const { return _particleSystem; }

  void Awake() override;
  void Update() override;

  // Clears every live particle and rewinds the effect, children included, then plays it.
  virtual void Play();
  // Moves the object to `position` (world), then Play().
  virtual void Play(const glm::vec3& position);
  virtual void Emit(const engine::EmitParams& emitParams, int emitCount);
  virtual void Stop();
  virtual void SetStartColor(const engine::Color& color);

  void SetPosition(const glm::vec3& p);
  // Moves the live effect by a world offset (the mine's origin shift).
  void OffsetPosition(const glm::vec3& p);
  void OffsetLocalPosition(const glm::vec3& p);
  // Scales the object so that its world scale is `scale` on every axis, whatever its parents'
  // scale. An axis whose world scale is 0 cannot be solved for and becomes not a number.
  void SetScale(float scale);

 private:
  engine::ParticleSystem* _particleSystem = nullptr;
};

}  // namespace Utilities
