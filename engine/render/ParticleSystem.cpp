/*
 * Simulates a particle effect on demand: a query or command first brings the system's own _clock
 * up to scene time (CatchUp), and playback is advanced over the elapsed span only when an event is
 * due or exact playback state is needed. Playback turns the emission rate and bursts into batches
 * in _pending; Realize spawns those batches and places each living particle from its birth state
 * and age. _lastDeath, an upper bound on the death times, lets whole steps be skipped once
 * everything is dead. State changes follow one order: catch up under the old state, change it,
 * RefreshRunning, then StartPlaybackHere.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

template <class Fn>
void ParticleSystem::ForEach(bool withChildren, Fn&& fn) {
  // Most effects are one system on an object without children: no list to gather for those.
  if (!withChildren || Object().GetTransform().ChildCount() == 0) {
    fn(*this);
    return;
  }
  std::vector<ParticleSystem*> all;
  Object().GetComponentsInChildren(all);
  for (ParticleSystem* ps : all) fn(*ps);
}

// Setting _lastDeath to _clock makes Settle and IsAlive see nothing alive, so the clock has to be
// caught up before this is called.
void ParticleSystem::DropAllParticles() const {
  _particles.clear();
  _pending.clear();
  _pendingCount = 0;
  _lastDeath = _clock;
  _movedAt = -1.0;
}

void ParticleSystem::Rewind() const {
  DropAllParticles();
  _time = 0.0f;
  _rateCarry = 0.0f;
}

// CatchUp alone may leave _time and _rateCarry behind while no event is due. This brings them
// level with _clock as well, for callers that read them or are about to change what they depend
// on.
void ParticleSystem::CatchUpPlayback() const {
  CatchUp();
  BringPlaybackUp(GetScene().UpdatedDeltaTime());
}

// Only a pause stops the clock of a started, enabled system. A stopped one keeps running so that
// particles already born go on moving and die. Call CatchUp first, or time already passed is
// counted under the new flag.
void ParticleSystem::RefreshRunning() {
  _running = IsStarted() && IsActiveAndEnabled() && _state != State::Paused;
}

void ParticleSystem::CatchUp() const {
  const Scene& scene = GetScene();
  const double now = scene.UpdatedTime();
  if (now != _syncedAt) {
    const double elapsed = now - _syncedAt;
    // Moved on even when the system is not running, so that time spent paused or disabled is
    // discarded rather than played in one jump on resuming.
    _syncedAt = now;
    if (_running && elapsed > 0.0) RunClock(elapsed, scene.UpdatedDeltaTime());
  }
  Settle();
}

void ParticleSystem::RunClock(double seconds, double frameLength) const {
  _clock += seconds;
  // Between events the only cost is the addition above; _time and _rateCarry stay as they were at
  // _playbackAt.
  if (_clock >= _nextEventAt) BringPlaybackUp(frameLength);
}

void ParticleSystem::BringPlaybackUp(double frameLength) const {
  if (_state == State::Playing && _emitting && _duration > 0.0f && _clock > _playbackAt) {
    SchedulePlayback(_playbackAt, _clock, frameLength);
  }
  StartPlaybackHere();
}

// Makes now the point from which playback is next advanced. It has to come after _state,
// _emitting, _time and _rateCarry have their final values, because NextPlaybackEvent reads them
// all.
void ParticleSystem::StartPlaybackHere() const {
  _playbackAt = _clock;
  _nextEventAt = NextPlaybackEvent();
}

// The earliest clock time at which playback has something to do: the end of the duration, the next
// birth from the rate, or a burst still ahead in this pass. With _rateCarry 0.25 and a rate of 10,
// the next birth is (1 - 0.25) / 10 = 0.075 s after _playbackAt. Bursts already passed wait for
// the loop end, which is an event itself and leads to a new calculation.
double ParticleSystem::NextPlaybackEvent() const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (_state != State::Playing || !_emitting || _duration <= 0.0f) return kNever;
  double next = _playbackAt + static_cast<double>(_duration - _time);
  if (_rateOverTime > 0.0f) next = std::min(next, _playbackAt + (1.0 - _rateCarry) / _rateOverTime);
  for (const ParticleBurst& b : _bursts) {
    if (b.Time >= _time && b.Count > 0)
      next = std::min(next, _playbackAt + static_cast<double>(b.Time - _time));
  }
  return next;
}

// Emits what was due under the old settings before a setter replaces them; otherwise the time
// since _playbackAt would be replayed with the new values. Each setter then recomputes
// _nextEventAt, which the change may have moved.
void ParticleSystem::BeforePlaybackChange() {
  if (_state != State::Playing) return;
  CatchUpPlayback();
}

void ParticleSystem::SetDuration(float seconds) {
  BeforePlaybackChange();
  _duration = seconds;
  _nextEventAt = NextPlaybackEvent();
}

void ParticleSystem::SetLooping(bool looping) {
  BeforePlaybackChange();
  _looping = looping;
  _nextEventAt = NextPlaybackEvent();
}

void ParticleSystem::SetRateOverTime(float perSecond) {
  BeforePlaybackChange();
  _rateOverTime = perSecond;
  _nextEventAt = NextPlaybackEvent();
}

void ParticleSystem::SetBursts(std::vector<ParticleBurst> bursts) {
  BeforePlaybackChange();
  _bursts = std::move(bursts);
  _nextEventAt = NextPlaybackEvent();
}

// A system that has finished emitting still counts as Playing until its last particle dies; only
// then does it become Stopped, from where Play starts it afresh.
void ParticleSystem::Settle() const {
  if (_state == State::Playing && !_emitting && _clock >= _lastDeath) _state = State::Stopped;
}

namespace {
// The end of the frame holding `time`, frames of `frameLength` being counted back from `end`: where
// stepping frame by frame would have emitted a particle due at `time` (at the end of its step). A
// time on a boundary (up to rounding) belongs to the frame that ends there when `endsFrame` (the
// rate's births come once its carry reached the count, at the end of the step), else to the frame
// that starts there (a burst's time is in the step [from, to) that holds it).
double FrameEndOf(double time, double end, double frameLength, bool endsFrame) {
  // With frames of 0.5 ending at 10, a time of 9.3 is 1.4 frames back and lands on 9.5 either way.
  // A time of exactly 9.5 stays at 9.5 for a rate birth but moves to 10 for a burst. The 1e-3 of a
  // frame absorbs rounding at boundaries. Without a frame length, everything lands on `end`.
  if (frameLength <= 0.0) return end;
  const double frames = (end - time) / frameLength;
  const double framesAfter = endsFrame ? std::floor(frames + 1e-3) : std::ceil(frames - 1e-3) - 1.0;
  return framesAfter <= 0.0 ? end : end - framesAfter * frameLength;
}
}  // namespace

// Advances _time and _rateCarry over the clock span [from, to] and schedules the births in it.
// Callers make sure _duration is above 0: a looping system of zero length would take steps of zero
// and never finish.
void ParticleSystem::SchedulePlayback(double from, double to, double frameLength) const {
  // Only births of the last lifetime (and a frame, for where births are placed) can be alive at
  // `to`: the playback before that is run through without any.
  const double keep = static_cast<double>(_startLifetime) + frameLength;
  if (to - from > keep) {
    // Skipping advances the counters as if the births had happened. For example, a looping system
    // of duration 5 at _time 1 that skips 97.5 s continues at fmod(98.5, 5) = 3.5, and the carry
    // keeps only its fractional part.
    const double skipped = to - keep - from;
    _rateCarry =
        static_cast<float>(std::fmod(static_cast<double>(_rateCarry) + _rateOverTime * skipped, 1.0));
    if (_looping) {
      _time =
          static_cast<float>(std::fmod(static_cast<double>(_time) + skipped, static_cast<double>(_duration)));
    } else if (skipped >= static_cast<double>(_duration - _time)) {
      _time = _duration;
      _emitting = false;
      // The whole rest of the pass lies in the skipped part, so its births would already be dead
      // at `to` and none need scheduling.
      return;
    } else {
      _time += static_cast<float>(skipped);
    }
    from = to - keep;
  }
  float remaining = static_cast<float>(to - from);
  double at = from;
  // A long catch-up may cross the end of several loops; each crossing is emitted in turn.
  while (remaining > 0.0f && _emitting) {
    // A step stops at the end of the duration, so ScheduleDue sees a single pass of the loop at a
    // time.
    const float left = _duration - _time;
    const float step = std::min(remaining, left);
    ScheduleDue(_time, step, at, to, frameLength);
    // Land exactly on the end when the step reaches it: a + (b - a) need not equal b in floats.
    _time = step == left ? _duration : _time + step;
    remaining -= step;
    at += step;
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

// Schedules the births of one step that starts at playback time `from` and clock time `at`. With a
// rate of 10, a carry of 0.5 and a step of 0.25, the carry reaches 3.0: three births, due 0.05,
// 0.15 and 0.25 s into the step, and a carry of 0 afterwards.
void ParticleSystem::ScheduleDue(float from, float dt, double at, double end, double frameLength) const {
  const float carried = _rateCarry;
  _rateCarry += _rateOverTime * dt;
  const int fromRate = static_cast<int>(std::floor(_rateCarry));
  _rateCarry -= static_cast<float>(fromRate);
  // The k-th of these was due when the carry passed k.
  for (int k = 1; k <= fromRate; ++k) {
    const double due = at + (static_cast<double>(k) - carried) / _rateOverTime;
    // The min keeps rounding from putting a birth past the end of its step.
    Schedule(FrameEndOf(std::min(due, at + dt), end, frameLength, true), 1, _startLifetime);
  }
  const float to = from + dt;
  for (const ParticleBurst& b : _bursts) {
    // Half-open, so a burst on the boundary between two steps fires in the later one only.
    if (b.Time >= from && b.Time < to)
      Schedule(FrameEndOf(at + (b.Time - from), end, frameLength, false), b.Count, _startLifetime);
  }
}

// Records births without creating particles. Those that do not fit under _maxParticles are lost,
// not postponed: with room for 3, a burst of 10 schedules 3.
void ParticleSystem::Schedule(double time, int count, float lifetime) const {
  if (count <= 0) return;
  // Room is judged at the birth's own time, not at the current clock, so a particle still alive
  // then keeps its place even if it has died since.
  if (LiveCount() + count > _maxParticles) DropDeadAt(time);
  count = std::min(count, _maxParticles - LiveCount());
  if (count <= 0) return;
  // Births with the same time and lifetime share one entry, which keeps the list short when many
  // fall in one frame.
  if (!_pending.empty() && _pending.back().Time == time && _pending.back().Lifetime == lifetime) {
    _pending.back().Count += count;
  } else {
    _pending.push_back({time, lifetime, count});
  }
  _pendingCount += count;
  _lastDeath = std::max(_lastDeath, time + lifetime);
  // Marks the particle list as out of date, so the next Realize does its work even if the clock
  // has not moved.
  _movedAt = -1.0;
}

// The shortcut relies on _lastDeath being no earlier than any death time, which is why Schedule
// and Spawn both raise it. A particle counts as dead at exactly its death time.
void ParticleSystem::DropDeadAt(double time) const {
  if (time >= _lastDeath) {
    // Everything is dead: no need to look at each.
    _particles.clear();
    _pending.clear();
    _pendingCount = 0;
    return;
  }
  std::erase_if(_particles, [time](const Particle& p) { return time >= p.DeathTime; });
  if (_pending.empty()) return;
  std::erase_if(_pending, [time](const PendingBirths& b) { return time >= b.Time + b.Lifetime; });
  _pendingCount = 0;
  for (const PendingBirths& b : _pending) _pendingCount += b.Count;
}

// Brings _particles up to the current clock. Pending births keep their scheduled time and
// lifetime, but shape, speed, size, colour and transform are read when Spawn runs here.
void ParticleSystem::Realize() const {
  CatchUp();
  // A second call at the same clock value finds the work already done.
  if (_movedAt == _clock) return;
  if (_clock >= _lastDeath) {
    // Everything is dead: no need to look at each.
    DropDeadAt(_clock);
    _movedAt = _clock;
    return;
  }
  for (const PendingBirths& b : _pending) {
    // Born and dead between two calls: never seen, so not spawned.
    if (_clock >= b.Time + b.Lifetime) continue;
    for (int i = 0; i < b.Count; ++i) Spawn(nullptr, b.Time, b.Lifetime);
  }
  _pending.clear();
  _pendingCount = 0;
  const glm::vec3 gravityWorld(0.0f, -kGravity * _gravityModifier, 0.0f);
  glm::vec3 gravity = gravityWorld;
  if (_space == ParticleSimulationSpace::Local && _gravityModifier != 0.0f) {
    // The w of 0 turns the direction of gravity into local space without adding the object's
    // position.
    gravity = glm::vec3(GetTransform().WorldToLocalMatrix() * glm::vec4(gravityWorld, 0.0f));
  }
  const glm::vec3 halfGravity = 0.5f * gravity;
  // The dead are dropped in the same pass that moves the living.
  size_t kept = 0;
  for (size_t i = 0; i < _particles.size(); ++i) {
    Particle& p = _particles[i];
    if (_clock >= p.DeathTime) continue;
    // Motion is computed from birth rather than added up per frame, so the result does not depend
    // on how often this is called. Rising at 10 under gravity 9.81, after 1 s a particle has
    // velocity 0.19 and is 10 - 4.905 = 5.095 above its birth point.
    const float age = static_cast<float>(_clock - p.BirthTime);
    p.Age = age;
    p.Velocity = p.BirthVelocity + gravity * age;
    p.Position = p.BirthPosition + (p.BirthVelocity + halfGravity * age) * age;
    if (kept != i) _particles[kept] = p;
    ++kept;
  }
  _particles.resize(kept);
  _movedAt = _clock;
}

// Resumes a paused system where it was and starts a stopped one from the beginning; one already
// playing is left alone. CatchUp comes first so that an effect whose last particle has died is
// seen as stopped and can start again.
void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps.CatchUp();
    // Tells Start that code has already taken charge, so playOnAwake does not override it.
    ps._controlled = true;
    if (ps._state == State::Playing) return;
    if (ps._state == State::Stopped) {
      ps._time = 0.0f;
      ps._rateCarry = 0.0f;
    }
    ps._state = State::Playing;
    ps._emitting = true;
    ps.RefreshRunning();
    ps.StartPlaybackHere();
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
  ForEach(withChildren, [behavior](ParticleSystem& ps) {
    // Births due up to this moment are scheduled before emission ends, and they live on unless the
    // caller also asks to clear.
    ps.CatchUpPlayback();
    ps._controlled = true;
    ps._state = State::Stopped;
    ps._emitting = false;
    ps._time = 0.0f;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) ps.DropAllParticles();
    ps.RefreshRunning();
    ps.StartPlaybackHere();
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps.CatchUpPlayback();
    ps._controlled = true;
    ps._state = State::Paused;
    ps.RefreshRunning();
    ps.StartPlaybackHere();
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    // Playback is not touched: a playing system goes on emitting from where it is.
    ps.CatchUp();
    ps.DropAllParticles();
  });
}

void ParticleSystem::Simulate(float seconds, bool withChildren, bool restart) {
  ForEach(withChildren, [seconds, restart](ParticleSystem& ps) {
    ps.CatchUpPlayback();
    ps._controlled = true;
    if (restart) ps.Rewind();
    // Fast-forwarding emits as playing would, in one step; the effect then waits, paused, for Play.
    ps._emitting = true;
    if (seconds > 0.0f) {
      const double from = ps._clock;
      // Moves the system's own clock without any scene time passing, so existing particles age by
      // `seconds` too.
      ps._clock += seconds;
      // A frame length of 0 makes FrameEndOf place the births at the end of the jump.
      if (ps._duration > 0.0f) ps.SchedulePlayback(from, ps._clock, 0.0);
    }
    ps._state = State::Paused;
    ps.RefreshRunning();
    ps.StartPlaybackHere();
  });
}

// Unlike Play, starts from zero whatever the state, dropping living particles.
void ParticleSystem::Restart(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps.CatchUp();
    ps._controlled = true;
    ps.Rewind();
    ps._emitting = true;
    ps._state = State::Playing;
    ps.RefreshRunning();
    ps.StartPlaybackHere();
  });
}

bool ParticleSystem::HasRoomForBirth() const {
  // Full by the count kept so far: the dead among them are dropped only now, when it matters.
  if (LiveCount() >= _maxParticles) DropDeadAt(_clock);
  return LiveCount() < _maxParticles;
}

// Spawns at once and leaves the playback state alone, so it works on a stopped system too. Stops
// early when the limit is reached.
void ParticleSystem::Emit(int count) {
  CatchUp();
  for (int i = 0; i < count; ++i) {
    if (!HasRoomForBirth()) break;
    Spawn(nullptr, _clock, _startLifetime);
  }
}

void ParticleSystem::Emit(const EmitParams& params, int count) {
  CatchUp();
  const float lifetime = params.StartLifetime ? *params.StartLifetime : _startLifetime;
  for (int i = 0; i < count; ++i) {
    if (!HasRoomForBirth()) break;
    Spawn(&params, _clock, lifetime);
  }
}

bool ParticleSystem::IsPlaying() const {
  CatchUp();
  return _state == State::Playing;
}

bool ParticleSystem::IsPaused() const {
  CatchUp();
  return _state == State::Paused;
}

bool ParticleSystem::IsStopped() const {
  CatchUp();
  return _state == State::Stopped;
}

bool ParticleSystem::IsEmitting() const {
  CatchUp();
  return _state == State::Playing && _emitting;
}

bool ParticleSystem::IsAlive() const {
  CatchUp();
  return _state == State::Playing || _clock < _lastDeath;
}

float ParticleSystem::PlaybackTime() const {
  // _time moves only when playback is brought up, so plain CatchUp could return an old value.
  CatchUpPlayback();
  return _time;
}

int ParticleSystem::ParticleCount() const {
  CatchUp();
  // Counts without spawning or moving anything, which makes it cheaper than Particles().
  DropDeadAt(_clock);
  return LiveCount();
}

// The span looks into _particles, so later calls that spawn or drop particles, const ones
// included, can invalidate it.
std::span<const Particle> ParticleSystem::Particles() const {
  Realize();
  return _particles;
}

glm::vec3 ParticleSystem::WorldPosition(const Particle& particle) const {
  if (_space == ParticleSimulationSpace::World) return particle.Position;
  return GetTransform().TransformPoint(particle.Position);
}

void ParticleSystem::Awake() {
  // Time before this object existed is not counted as elapsed.
  _syncedAt = GetScene().UpdatedTime();
  RenderRegistry::Of(GetScene()).Join(*this);
}

void ParticleSystem::OnDestroy() {
  RenderRegistry::Of(GetScene()).Leave(*this);
}

void ParticleSystem::Start() {
  // _running is still judged as before starting, so the wait for Start is not played.
  CatchUp();
  RefreshRunning();
  if (_playOnAwake && !_controlled) Play(false);
}

void ParticleSystem::OnActiveAndEnabledMayHaveChanged() {
  // The time up to the change belongs to the old enabled state, so it is settled before the flag
  // is refreshed.
  CatchUp();
  RefreshRunning();
}

// Gives a birth point and a unit direction in the object's local space; Spawn converts both for
// world simulation.
void ParticleSystem::ShapeSample(glm::vec3& point, glm::vec3& direction) const {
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
      // The cube root spreads births evenly through the volume: a draw of 0.125 gives half the
      // radius, and the inner half-radius ball holds an eighth of the volume.
      point = direction * (_shapeRadius * std::cbrt(rng.Value()));
      return;
    }
  }
}

// Does not check _maxParticles itself: Emit asks HasRoomForBirth first, and Schedule has already
// limited pending births.
void ParticleSystem::Spawn(const EmitParams* params, double birthTime, float lifetime) const {
  glm::vec3 point, direction;
  ShapeSample(point, direction);
  if (_space == ParticleSimulationSpace::World) {
    const Transform& t = GetTransform();
    point = t.TransformPoint(point);
    // Normalised again because the object's scale would otherwise change the start speed.
    direction = glm::normalize(glm::vec3(t.LocalToWorldMatrix() * glm::vec4(direction, 0.0f)));
  }
  Particle p;
  p.BirthPosition = point;
  p.BirthVelocity = direction * _startSpeed;
  p.StartColor = _startColor;
  p.Size = _startSize;
  p.Lifetime = lifetime;
  p.BirthTime = birthTime;
  p.DeathTime = birthTime + lifetime;
  if (params) {
    // A given position or velocity is used in simulation space as it stands, without the object's
    // transform.
    if (params->Position)
      p.BirthPosition = params->ApplyShapeToPosition ? point + *params->Position : *params->Position;
    if (params->Velocity) p.BirthVelocity = *params->Velocity;
    if (params->StartColor) p.StartColor = *params->StartColor;
    if (params->StartSize) p.Size = *params->StartSize;
  }
  p.Position = p.BirthPosition;
  p.Velocity = p.BirthVelocity;
  _particles.push_back(p);
  _lastDeath = std::max(_lastDeath, birthTime + lifetime);
  _movedAt = -1.0;
}

// Writes the members directly, without the catch-up the setters do.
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
  // Stays empty when the template does not name a space, which keeps the current one; `shape`
  // below works the same way.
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
  // Checks each burst's count and names the entry by its index in the message.
  for (size_t i = 0; i < _bursts.size(); ++i) {
    if (_bursts[i].Count < 0 || _bursts[i].Count > kMaxParticleBudget) {
      fields.Fail("bursts", "[" + std::to_string(i) + "].count must lie in [0, " +
                                std::to_string(kMaxParticleBudget) + "], found " +
                                std::to_string(_bursts[i].Count));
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
