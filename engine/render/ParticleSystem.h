#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/MaterialProperties.h"
#include "engine/scene/Component.h"

namespace engine {

class Material;

// Live particles are kept relative to the effect's transform (Local: they follow it when it moves,
// turns or scales) or in world space (World: once emitted they no longer follow it).
enum class ParticleSimulationSpace { Local, World };
// Where particles are born and which way they fly: the centre along the transform's forward
// (Point), a ball (Sphere) or a disc in the transform's XY plane (Circle) of ShapeRadius, flying
// outward from the centre.
// The most particles one system may hold, emit in a burst or emit per second: a designer's value
// above it is refused at load rather than allocated.
inline constexpr int kMaxParticleBudget = 100000;

enum class ParticleShape { Point, Sphere, Circle };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

struct ParticleBurst {
  float Time = 0.0f;  // seconds into the effect's duration
  int Count = 0;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("time", self.Time);
    visit("count", self.Count);
  }
};

struct Particle {
  glm::vec3 Position{0.0f};  // in the simulation space, units
  glm::vec3 Velocity{0.0f};  // in the simulation space, units per second
  Color StartColor{1.0f};
  float Size = 1.0f;
  float Lifetime = 1.0f;
  float Age = 0.0f;
  // Where, how fast and when (on the effect's own clock) it was born and when it dies: Position,
  // Velocity and Age are worked out from these for the moment the particles are looked at.
  glm::vec3 BirthPosition{0.0f};
  glm::vec3 BirthVelocity{0.0f};
  double BirthTime = 0.0;
  double DeathTime = 0.0;
};

// Per-particle overrides for one Emit call; what is not set comes from the effect's start values
// and shape. Position and velocity are in the simulation space. With ApplyShapeToPosition the
// shape's point is added to Position rather than replaced by it.
struct EmitParams {
  std::optional<glm::vec3> Position;
  std::optional<glm::vec3> Velocity;
  std::optional<Color> StartColor;
  std::optional<float> StartSize;
  std::optional<float> StartLifetime;
  bool ApplyShapeToPosition = false;
};

// A CPU particle effect. It is a self-contained module that does no work in the frame: it keeps
// its own clock (the scene's frame time while it is started, active and not paused, as an Update
// would have seen it) and catches up when it is looked at (drawn, counted, asked whether it plays,
// emitted into, played or stopped). Particles move in closed form from their birth (position
// p0 + v0·age + ½·g·age²), so a catch-up over many frames gives what stepping each frame gives;
// births inside a catch-up get the age they would have had; only the last lifetime's worth of
// births can still be alive, so a long gap costs no more than a short one. Whether it plays is
// answered from times, without drawing or moving any particle. Births the playback schedules take
// their shape sample and start values when first looked at (in a drawn run: in the frame they are
// born), in world space from the transform of that moment. Its randomness comes from the
// effects' generator (GetRuntime().EffectsRng), seeded from the run's: a seeded run emits the same
// particles, and no effect takes a draw from the match.
//
// Playing: time runs from 0 to Duration, emitting RateOverTime particles per second and the bursts
// whose time is passed; a looping effect then starts over, a non-looping one stops emitting and
// stops playing once its last particle died. Stopped: nothing is emitted, live particles go on
// until their lifetime ends. Paused: nothing moves. Particles of a stopped effect still move:
// Emit works whatever the state.
//
// Calls that take `withChildren` also reach the ParticleSystems on the objects below this one.
class ParticleSystem : public Component {
 public:
  // ---- what designers tune ----
  float Duration() const { return _duration; }
  void SetDuration(float seconds);
  bool Looping() const { return _looping; }
  void SetLooping(bool looping);
  bool PlayOnAwake() const { return _playOnAwake; }
  void SetPlayOnAwake(bool play) { _playOnAwake = play; }
  float StartLifetime() const { return _startLifetime; }
  void SetStartLifetime(float seconds) { _startLifetime = seconds; }
  float StartSpeed() const { return _startSpeed; }
  void SetStartSpeed(float speed) { _startSpeed = speed; }
  float StartSize() const { return _startSize; }
  void SetStartSize(float size) { _startSize = size; }
  const Color& StartColor() const { return _startColor; }
  void SetStartColor(const Color& color) { _startColor = color; }
  // Multiplies gravity, 9.81 units per second² down the world's -Y.
  float GravityModifier() const { return _gravityModifier; }
  void SetGravityModifier(float modifier) { _gravityModifier = modifier; }
  // Emission beyond this many live particles is dropped.
  int MaxParticles() const { return _maxParticles; }
  void SetMaxParticles(int count) { _maxParticles = count; }
  ParticleSimulationSpace SimulationSpace() const { return _space; }
  void SetSimulationSpace(ParticleSimulationSpace space) { _space = space; }
  float RateOverTime() const { return _rateOverTime; }
  void SetRateOverTime(float perSecond);
  const std::vector<ParticleBurst>& Bursts() const { return _bursts; }
  void SetBursts(std::vector<ParticleBurst> bursts);
  ParticleShape Shape() const { return _shape; }
  void SetShape(ParticleShape shape) { _shape = shape; }
  float ShapeRadius() const { return _shapeRadius; }
  void SetShapeRadius(float radius) { _shapeRadius = radius; }
  // Observer: the material's owner keeps it alive while the effect draws with it.
  Material* SharedMaterial() const { return _material; }
  void SetSharedMaterial(Material* material) { _material = material; }

  // ---- playback ----
  // Starts playing (from the start when stopped, where it was when paused); nothing when playing.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  // Removes every live particle; the playback state stays.
  void Clear(bool withChildren = true);
  // Advances by `seconds` at once, emission included, and leaves the effect paused. With
  // `restart` it first clears every particle and rewinds to time 0: Simulate(0, true, true) then
  // Play() starts an effect afresh.
  void Simulate(float seconds, bool withChildren = true, bool restart = true);
  // Clears every particle, rewinds to time 0 and plays: Simulate(0, withChildren, true) then
  // Play(withChildren), in one walk over the children.
  void Restart(bool withChildren = true);
  // Emits at once, whatever the state, with the start values and shape (up to MaxParticles).
  void Emit(int count);
  void Emit(const EmitParams& params, int count);

  // The state queries catch the clock and the playback up, no particle.
  bool IsPlaying() const;
  bool IsPaused() const;
  bool IsStopped() const;
  bool IsEmitting() const;
  // Playing, or particles left to show.
  bool IsAlive() const;
  // Seconds into the current run of Duration.
  float PlaybackTime() const;
  // The living particles; counting them draws none, Particles() draws and moves them to now.
  int ParticleCount() const;
  std::span<const Particle> Particles() const;
  // Of a particle from Particles().
  glm::vec3 WorldPosition(const Particle& particle) const;

  // Fields: "duration", "looping", "playOnAwake", "startLifetime", "startSpeed", "startSize",
  // "startColor" ([r, g, b, a]), "gravityModifier", "maxParticles", "simulationSpace" ("Local" or
  // "World"), "rateOverTime", "bursts" ([{"time": 0, "count": 10}]), "shape" ("Point", "Sphere" or
  // "Circle"), "shapeRadius".
  void BindFields(FieldReader& fields) override;
  // Joins and leaves the scene's RenderRegistry.
  void Awake() override;
  void OnDestroy() override;
  // Plays when PlayOnAwake, unless code already chose a state for it; the clock starts.
  void Start() override;
  // The clock stops while the object is inactive or the effect disabled, as an Update would.
  void OnActiveAndEnabledMayHaveChanged() override;

 private:
  enum class State { Stopped, Playing, Paused };
  // Births the playback scheduled that nobody has looked at yet: drawn (shape and start values)
  // when the particles are looked at, dropped undrawn if they died first.
  struct PendingBirths {
    double Time = 0.0;
    float Lifetime = 0.0f;
    int Count = 0;
  };

  template <class Fn>
  void ForEach(bool withChildren, Fn&& fn);
  // Every particle, drawn or pending, is gone as of the clock's present.
  void DropAllParticles() const;
  void Rewind() const;
  // Brings the clock to the scene's present and runs the playback and the state up to it.
  void CatchUp() const;
  // CatchUp, and the playback brought to the clock too (births scheduled up to now), for a call
  // that reads or changes where the playback stands.
  void CatchUpPlayback() const;
  // Runs the clock `seconds` on. Births are placed at the ends of frames of `frameLength` counted
  // back from the new time, as stepping frame by frame would have placed them (0: all at the end).
  void RunClock(double seconds, double frameLength) const;
  // Runs the playback from where it stands up to the clock (births scheduled on the way), and
  // finds its next event. The clock may pass the playback freely until that event: nothing but
  // time changes before it.
  void BringPlaybackUp(double frameLength) const;
  // The playback starts (or restarts) at the clock's present.
  void StartPlaybackHere() const;
  // The clock time of the playback's next birth, burst or end of Duration.
  double NextPlaybackEvent() const;
  // Before a designer value the playback depends on changes mid-play.
  void BeforePlaybackChange();
  // Emission of the clock interval [from, to) while playing: the rate's share and the bursts.
  void SchedulePlayback(double from, double to, double frameLength) const;
  // Emission of the playback interval [from, from + dt), which starts at clock time `at`.
  void ScheduleDue(float from, float dt, double at, double end, double frameLength) const;
  void Schedule(double time, int count, float lifetime) const;
  // A playing, non-emitting effect whose last particle died stops.
  void Settle() const;
  void DropDeadAt(double time) const;
  // Whether one more particle fits under MaxParticles now, dropping the dead first when full.
  bool HasRoomForBirth() const;
  // Draws the pending births and moves every particle to the clock's present.
  void Realize() const;
  int LiveCount() const { return static_cast<int>(_particles.size()) + _pendingCount; }
  void Spawn(const EmitParams* params, double birthTime, float lifetime) const;
  // A birth point and outward direction in the shape's own frame.
  void ShapeSample(glm::vec3& point, glm::vec3& direction) const;
  void RefreshRunning();

  float _duration = 5.0f;
  bool _looping = true;
  bool _playOnAwake = true;
  float _startLifetime = 5.0f;
  float _startSpeed = 5.0f;
  float _startSize = 1.0f;
  Color _startColor{1.0f};
  float _gravityModifier = 0.0f;
  int _maxParticles = 1000;
  ParticleSimulationSpace _space = ParticleSimulationSpace::Local;
  float _rateOverTime = 10.0f;
  std::vector<ParticleBurst> _bursts;
  ParticleShape _shape = ParticleShape::Sphere;
  float _shapeRadius = 1.0f;
  Material* _material = nullptr;

  // Catching up is what the const queries do too: the playback and the particles below are where
  // the effect stood when last looked at, and move on when looked at again.
  mutable State _state = State::Stopped;
  mutable bool _emitting = false;
  // Set by any playback call, so PlayOnAwake does not override what code asked for.
  bool _controlled = false;
  // The clock runs while started, active and enabled, and not paused.
  bool _running = false;
  mutable float _time = 0.0f;
  // Fractional particles owed to RateOverTime, carried between catch-ups.
  mutable float _rateCarry = 0.0f;
  // The effect's own seconds, and the scene time (Scene::UpdatedTime) it was last brought to.
  mutable double _clock = 0.0;
  mutable double _syncedAt = 0.0;
  // The clock time the playback (_time, _rateCarry, _emitting) stands at, and of its next event.
  mutable double _playbackAt = 0.0;
  mutable double _nextEventAt = 0.0;
  // The latest death time of any particle, drawn or pending: none is alive once the clock is there.
  mutable double _lastDeath = 0.0;
  // The clock time Position, Velocity and Age were last worked out for; negative when stale.
  mutable double _movedAt = -1.0;
  mutable std::vector<Particle> _particles;
  mutable std::vector<PendingBirths> _pending;
  mutable int _pendingCount = 0;
};

}  // namespace engine
