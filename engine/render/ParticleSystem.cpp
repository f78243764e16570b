#include "engine/render/ParticleSystem.h"

#include "engine/render/RenderRegistry.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

template <class Fn>
void ParticleSystem::ForEach(bool withChildren, Fn&& fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  std::vector<ParticleSystem*> all;
  Object().GetComponentsInChildren(all);
  for (ParticleSystem* ps : all) fn(*ps);
}

void ParticleSystem::Rewind() {
  _particles.clear();
  _time = 0.0f;
  _rateCarry = 0.0f;
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps._controlled = true;
    if (ps._state == State::Playing) return;
    if (ps._state == State::Stopped) {
      ps._time = 0.0f;
      ps._rateCarry = 0.0f;
    }
    ps._state = State::Playing;
    ps._emitting = true;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
  ForEach(withChildren, [behavior](ParticleSystem& ps) {
    ps._controlled = true;
    ps._state = State::Stopped;
    ps._emitting = false;
    ps._time = 0.0f;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) ps._particles.clear();
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps._controlled = true;
    ps._state = State::Paused;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) { ps._particles.clear(); });
}

void ParticleSystem::Simulate(float seconds, bool withChildren, bool restart) {
  ForEach(withChildren, [seconds, restart](ParticleSystem& ps) {
    ps._controlled = true;
    if (restart) ps.Rewind();
    // Fast-forwarding emits as playing would; the effect then waits, paused, for Play.
    ps._emitting = true;
    if (seconds > 0.0f) ps.Advance(seconds, true);
    ps._state = State::Paused;
  });
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) Spawn(nullptr);
}

void ParticleSystem::Emit(const EmitParams& params, int count) {
  for (int i = 0; i < count; ++i) Spawn(&params);
}

glm::vec3 ParticleSystem::WorldPosition(const Particle& particle) const {
  if (_space == ParticleSimulationSpace::World) return particle.Position;
  return GetTransform().TransformPoint(particle.Position);
}

void ParticleSystem::Awake() {
  RenderRegistry::Of(GetScene()).Join(*this);
}

void ParticleSystem::OnDestroy() {
  RenderRegistry::Of(GetScene()).Leave(*this);
}

void ParticleSystem::Start() {
  if (_playOnAwake && !_controlled) Play(false);
}

void ParticleSystem::Update() {
  if (_state == State::Paused) return;
  Advance(GetRuntime().Time.DeltaTime(), _state == State::Playing && _emitting);
}

void ParticleSystem::Advance(float dt, bool emit) {
  if (dt < 0.0f) dt = 0.0f;
  // Age and move the living first, so particles born in this step start where they are born.
  const glm::vec3 gravityWorld(0.0f, -kGravity * _gravityModifier, 0.0f);
  glm::vec3 gravity = gravityWorld;
  if (_space == ParticleSimulationSpace::Local && _gravityModifier != 0.0f) {
    gravity = glm::vec3(GetTransform().WorldToLocalMatrix() * glm::vec4(gravityWorld, 0.0f));
  }
  for (Particle& p : _particles) {
    p.Age += dt;
    p.Velocity += gravity * dt;
    p.Position += p.Velocity * dt;
  }
  std::erase_if(_particles, [](const Particle& p) { return p.Age >= p.Lifetime; });

  if (emit && _duration > 0.0f) {
    float remaining = dt;
    // A long step may cross the end of several loops; each crossing is emitted in turn.
    while (remaining > 0.0f && _emitting) {
      const float left = _duration - _time;
      const float step = std::min(remaining, left);
      EmitDue(_time, _time + step, step);
      // Land exactly on the end when the step reaches it: a + (b - a) need not equal b in floats.
      _time = step == left ? _duration : _time + step;
      remaining -= step;
      if (_time >= _duration) {
        if (_looping) {
          _time = 0.0f;
        } else {
          _time = _duration;
          _emitting = false;
        }
      }
    }
  }
  if (_state == State::Playing && !_emitting && _particles.empty()) _state = State::Stopped;
}

void ParticleSystem::EmitDue(float from, float to, float dt) {
  _rateCarry += _rateOverTime * dt;
  const int fromRate = static_cast<int>(std::floor(_rateCarry));
  _rateCarry -= static_cast<float>(fromRate);
  int count = fromRate;
  for (const ParticleBurst& b : _bursts) {
    if (b.Time >= from && b.Time < to) count += b.Count;
  }
  Emit(count);
}

void ParticleSystem::ShapeSample(glm::vec3& point, glm::vec3& direction) {
  Random& rng = GetRuntime().EffectsRng;
  switch (_shape) {
    case ParticleShape::Point:
      point = glm::vec3(0.0f);
      direction = glm::vec3(0.0f, 0.0f, 1.0f);
      return;
    case ParticleShape::Circle: {
      const float angle = rng.Range(0.0f, kTwoPi);
      direction = glm::vec3(std::cos(angle), std::sin(angle), 0.0f);
      // sqrt spreads births evenly over the disc's area rather than crowding the centre.
      point = direction * (_shapeRadius * std::sqrt(rng.Value()));
      return;
    }
    case ParticleShape::Sphere: {
      // Rejection sampling: a uniform direction with a fixed number of draws on average and no
      // trigonometry.
      glm::vec3 v;
      float len2;
      do {
        v = glm::vec3(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f));
        len2 = glm::dot(v, v);
      } while (len2 > 1.0f || len2 < 1e-6f);
      direction = v / std::sqrt(len2);
      point = direction * (_shapeRadius * std::cbrt(rng.Value()));
      return;
    }
  }
}

void ParticleSystem::Spawn(const EmitParams* params) {
  if (static_cast<int>(_particles.size()) >= _maxParticles) return;
  glm::vec3 point, direction;
  ShapeSample(point, direction);
  if (_space == ParticleSimulationSpace::World) {
    const Transform& t = GetTransform();
    point = t.TransformPoint(point);
    direction = glm::normalize(glm::vec3(t.LocalToWorldMatrix() * glm::vec4(direction, 0.0f)));
  }
  Particle p;
  p.Position = point;
  p.Velocity = direction * _startSpeed;
  p.StartColor = _startColor;
  p.Size = _startSize;
  p.Lifetime = _startLifetime;
  if (params) {
    if (params->Position)
      p.Position = params->ApplyShapeToPosition ? point + *params->Position : *params->Position;
    if (params->Velocity) p.Velocity = *params->Velocity;
    if (params->StartColor) p.StartColor = *params->StartColor;
    if (params->StartSize) p.Size = *params->StartSize;
    if (params->StartLifetime) p.Lifetime = *params->StartLifetime;
  }
  _particles.push_back(p);
}

void ParticleSystem::BindFields(FieldReader& fields) {
  fields.Field("duration", _duration);
  fields.Field("looping", _looping);
  fields.Field("playOnAwake", _playOnAwake);
  fields.Field("startLifetime", _startLifetime);
  fields.Field("startSpeed", _startSpeed);
  fields.Field("startSize", _startSize);
  fields.Field("startColor", _startColor);
  fields.Field("gravityModifier", _gravityModifier);
  fields.Field("maxParticles", _maxParticles, 0, kMaxParticleBudget);
  std::string space;
  fields.Field("simulationSpace", space);
  if (space == "Local") {
    _space = ParticleSimulationSpace::Local;
  } else if (space == "World") {
    _space = ParticleSimulationSpace::World;
  } else if (!space.empty()) {
    fields.Fail("simulationSpace", "expected \"Local\" or \"World\", found \"" + space + "\"");
  }
  fields.Field("rateOverTime", _rateOverTime, 0.0f, static_cast<float>(kMaxParticleBudget));
  fields.Field("bursts", _bursts);
  for (size_t i = 0; i < _bursts.size(); ++i) {
    if (_bursts[i].Count < 0 || _bursts[i].Count > kMaxParticleBudget) {
      fields.Fail("bursts", "[" + std::to_string(i) + "].count must lie in [0, " + std::to_string(kMaxParticleBudget) +
                                "], found " + std::to_string(_bursts[i].Count));
    }
  }
  std::string shape;
  fields.Field("shape", shape);
  if (shape == "Point") {
    _shape = ParticleShape::Point;
  } else if (shape == "Sphere") {
    _shape = ParticleShape::Sphere;
  } else if (shape == "Circle") {
    _shape = ParticleShape::Circle;
  } else if (!shape.empty()) {
    fields.Fail("shape", "expected \"Point\", \"Sphere\" or \"Circle\", found \"" + shape + "\"");
  }
  fields.Field("shapeRadius", _shapeRadius);
}

}  // namespace engine
