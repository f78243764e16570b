#include "foundation/ParticleController.h"

#include <glm/geometric.hpp>

#include "engine/scene/SceneObject.h"

namespace Utilities {

void ParticleController::Awake() {
  _particleSystem = Object().GetComponent<engine::ParticleSystem>();
}

void ParticleController::Update() {
  // The callback first: most controllers have none, and asking the effect brings its clock up.
  if (OnUpdatePlaying && IsPlaying()) OnUpdatePlaying();
}

void ParticleController::Play() {
  if (!_particleSystem) return;
  // Restart empties and rewinds an effect that is still running; Play alone would carry on from
  // where it is.
  _particleSystem->Restart();
}

void ParticleController::Play(const glm::vec3& position) {
  GetTransform().SetPosition(position);
  Play();
}

void ParticleController::Emit(const engine::EmitParams& emitParams, int emitCount) {
  if (_particleSystem) _particleSystem->Emit(emitParams, emitCount);
}

void ParticleController::Stop() {
  if (_particleSystem) _particleSystem->Stop();
}

void ParticleController::SetStartColor(const engine::Color& color) {
  if (_particleSystem) _particleSystem->SetStartColor(color);
}

void ParticleController::SetPosition(const glm::vec3& p) {
  GetTransform().SetPosition(p);
}

void ParticleController::OffsetPosition(const glm::vec3& p) {
  engine::Transform& t = GetTransform();
  t.SetPosition(t.Position() + p);
}

void ParticleController::OffsetLocalPosition(const glm::vec3& p) {
  engine::Transform& t = GetTransform();
  t.SetLocalPosition(t.LocalPosition() + p);
}

void ParticleController::SetScale(float scale) {
  engine::Transform& t = GetTransform();
  // World scale per axis, read off the lengths of the world matrix's axes.
  const glm::mat4 m = t.LocalToWorldMatrix();
  const glm::vec3 world(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                        glm::length(glm::vec3(m[2])));
  t.SetLocalScale(scale * (t.LocalScale() / world));
}

}  // namespace Utilities
