// The match's simulation cost: one frame of a default match (1 player + 9 AI), one frame of a
// crowded one (1 + 99 AI on a 16 x 16 field of containers), and a whole 120 s match headless with
// the autoplay bot. Times are wall time of the simulation only (no rendering). Beside them, the
// same matches against a bare Box2D world of the same bodies: how much the whole simulated frame
// costs over the physics it is built on.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <unordered_map>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/GameApp.h"
#include "bench/support/GameRuntime.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/Json.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/render/gl/NullRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "foundation/ServiceLocator.h"
#include "game/AutoplayPilot.h"
#include "game/Main.h"

namespace {

// The game's assets in a scratch folder, with a level list of the benchmark's choosing.
class ScratchAssets {
 public:
  ScratchAssets() {
    std::random_device rd;
    root = std::filesystem::temp_directory_path() / ("borehole-bench-" + std::to_string(rd()));
    std::filesystem::copy(BOREHOLE_ASSET_DIR, root, std::filesystem::copy_options::recursive);
  }
  ~ScratchAssets() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream(root / relative) << text;
  }
  std::filesystem::path root;
};

// One game: the scene and everything it runs on, played by the bot.
class Game : public bench_support::GameRuntime {
 public:
  explicit Game(const std::filesystem::path& assetRoot) : GameRuntime(assetRoot) {
    scene = std::make_unique<engine::Scene>(runtime);
    scene->Instantiate(borehole::kGameScenePath);
    input.SetSource(std::make_unique<::Game::AutoplayPilot>(*scene, input));
    loop = std::make_unique<engine::FrameLoop>(*scene, clock, input);
    loop->RunFrame(0.0);
  }
  ~Game() {
    input.SetSource(nullptr);
    loop.reset();
    scene.reset();
    Utilities::ServiceLocator::Clear();
  }
  void Frame() { loop->RunFrame(1.0 / 60.0); }
  bool Playing() const {
    const auto* main = scene->FindFirstComponent<::Game::Main>();
    return main && main->StateMachine()->EqualsCurrentState(::Game::GameState::Playing);
  }
};

// One measured frame, out of line so that an instruction count can be limited to the measured
// frames (valgrind --tool=callgrind --toggle-collect='*MeasuredFrame*'): the set-up and the frames
// between matches stay out of it.
[[gnu::noinline]] void MeasuredFrame(Game& game) {
  game.Frame();
}

void PlayFrames(benchmark::State& state, const std::filesystem::path& root) {
  Game game(root);
  while (!game.Playing()) game.Frame();
  for (int i = 0; i < 60; ++i) game.Frame();  // into the match, past the opening rush
  for (auto _ : state) {
    MeasuredFrame(game);
    game.quiet.Clear();
    if (!game.Playing()) {
      state.PauseTiming();
      while (!game.Playing()) game.Frame();
      state.ResumeTiming();
    }
  }
}

// 1 player + 9 AI: the shipped Level4.
void BM_DefaultMatchFrame(benchmark::State& state) {
  ScratchAssets assets;
  assets.Write("Config/LevelList.json", R"({"Levels": ["Level4"]})");
  PlayFrames(state, assets.root);
}
BENCHMARK(BM_DefaultMatchFrame)->Unit(benchmark::kMicrosecond);

// 1 player + 99 AI on a 16 x 16 field of 8 x 8 containers, as the only level.
void WriteCrowdedLevel(const ScratchAssets& assets) {
  engine::Json mine =
      engine::ParseJson(engine::AssetStore(assets.root).LoadText("Config/MineBlock"), "MineBlock");
  mine["_containerColNum"] = 16;
  mine["_containerRowNum"] = 16;
  mine["_keepContainerNum"] = 6;
  mine["_limitEdgeContainerNum"] = 4;
  assets.Write("Config/MineBlock.json", mine.dump());
  engine::Json level = engine::ParseJson(engine::AssetStore(assets.root).LoadText("Levels/Level1"), "Level1");
  engine::Json children = engine::Json::array();
  for (const auto& child : level["children"]) {
    if (child.value("template", "").find("EnemyDigger") == std::string::npos) children.push_back(child);
  }
  for (auto& child : children) {
    if (child.value("name", "") == "Player") child["position"] = {64, 64, 0};
  }
  for (int i = 0; i < 99; ++i) {
    children.push_back({{"template", "Prefabs/Diggers/EnemyDigger"},
                        {"name", "Enemy" + std::to_string(i)},
                        {"position", {8 + (i % 10) * 11.5, 8 + (i / 10) * 11.5, 0}}});
  }
  level["children"] = children;
  level["name"] = "Crowded";
  assets.Write("Levels/Crowded.json", level.dump());
  assets.Write("Config/LevelList.json", R"({"Levels": ["Crowded"]})");
}

void BM_CrowdedMatchFrame(benchmark::State& state) {
  ScratchAssets assets;
  WriteCrowdedLevel(assets);
  PlayFrames(state, assets.root);
}
BENCHMARK(BM_CrowdedMatchFrame)->Unit(benchmark::kMicrosecond);

// A whole 120 s match (7200 frames), played by the bot from set-up to the end. Real-time factor:
// 120 s divided by the time reported.
void BM_WholeMatch(benchmark::State& state) {
  ScratchAssets assets;
  assets.Write("Config/LevelList.json", R"({"Levels": ["Level4"]})");
  for (auto _ : state) {
    state.PauseTiming();
    {
      Game game(assets.root);
      state.ResumeTiming();
      for (int i = 0; i < 7200 + 10; ++i) game.Frame();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WholeMatch)->Unit(benchmark::kMillisecond)->Iterations(3);

// A bare Box2D world that mirrors the game's: the same bodies with the same fixtures (static boxes
// on the exposed blocks, the diggers with their trigger sensors), placed and moving as the game's
// are. Brought up to the game's world inside its fixed step, right before that world steps (see
// Physics2DWorld::BeforeStep), so the mirror steps what the game's world steps: the walls the
// diggers are about to break still standing, and the velocities the game has just set (the
// diggers steer into the rock). Stepping it is what the match's physics would cost without the
// engine and game around it.
//
// The sync runs inside the game's frame, so it is kept light: bodies and fixtures are matched in
// the order Box2D lists them, and only a body whose list changed is looked at more closely.
class BareBox2DMirror {
 public:
  explicit BareBox2DMirror(const b2World& source) : _source(source), _world(source.GetGravity()) {}

  // Brings the mirror to the source's bodies, fixtures, placements and velocities.
  void Sync() {
    // Sweeping moving bodies (continuous collision) is a world setting in Box2D.
    if (_world.GetContinuousPhysics() != _source.GetContinuousPhysics()) {
      _world.SetContinuousPhysics(_source.GetContinuousPhysics());
    }
    size_t i = 0;
    for (const b2Body* b = _source.GetBodyList(); b; b = b->GetNext(), ++i) {
      if (i == _bodies.size() || _bodies[i].Source != b) Rematch(i, b);
      Mirrored& m = _bodies[i];
      b2Body* body = m.Body;
      if (body->GetType() != b->GetType()) body->SetType(b->GetType());
      if (body->IsEnabled() != b->IsEnabled()) body->SetEnabled(b->IsEnabled());
      if (body->GetPosition() != b->GetPosition() || body->GetAngle() != b->GetAngle()) {
        // A static body moves when the field shifts: the bare program has to move it too. A moving
        // one is only put back where the game's is (the two drift apart by rounding).
        if (b->GetType() == b2_staticBody) {
          Timed([&] { body->SetTransform(b->GetPosition(), b->GetAngle()); });
        } else {
          body->SetTransform(b->GetPosition(), b->GetAngle());
        }
      }
      if (b->GetType() != b2_staticBody) {
        body->SetLinearVelocity(b->GetLinearVelocity());
        body->SetAngularVelocity(b->GetAngularVelocity());
        if (body->IsAwake() != b->IsAwake()) body->SetAwake(b->IsAwake());
      }
      SyncFixtures(m, *b);
    }
    while (_bodies.size() > i) {
      Drop(_bodies.back());
      _bodies.pop_back();
    }
  }
  void Step(float dt) { _world.Step(dt, 8, 3); }
  int BodyCount() const { return _world.GetBodyCount(); }
  // Time spent in the Box2D calls a bare program replaying the match would make too: fixtures made
  // and destroyed as blocks are exposed and broken, static bodies moved by the field's shifts.
  double EditSeconds = 0.0;

 private:
  template <class Fn>
  void Timed(Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    EditSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  struct MirroredFixture {
    std::uintptr_t Key = 0;  // the game's collider handle (unique per collider), or the address
    b2Fixture* Fixture = nullptr;
  };
  struct Mirrored {
    const b2Body* Source = nullptr;
    b2Body* Body = nullptr;
    std::vector<MirroredFixture> Fixtures;  // in the source's list order
  };

  static std::uintptr_t KeyOf(const b2Fixture& f) {
    // Box2D 2.4 has no const accessor for the user data; reading it changes nothing.
    const std::uintptr_t handle = const_cast<b2Fixture&>(f).GetUserData().pointer;
    return handle ? handle : reinterpret_cast<std::uintptr_t>(&f);
  }

  // The source's list changed at position i (bodies were made or destroyed): the mirror of `b`
  // moves there, made if it is new; mirrors of bodies gone fall off the end in Sync.
  void Rematch(size_t i, const b2Body* b) {
    size_t found = i;
    while (found < _bodies.size() && _bodies[found].Source != b) ++found;
    if (found == _bodies.size()) {
      b2BodyDef def;
      def.type = b->GetType();
      def.position = b->GetPosition();
      def.angle = b->GetAngle();
      def.linearDamping = b->GetLinearDamping();
      def.angularDamping = b->GetAngularDamping();
      def.fixedRotation = b->IsFixedRotation();
      def.bullet = b->IsBullet();
      def.gravityScale = b->GetGravityScale();
      def.enabled = b->IsEnabled();
      Mirrored m;
      m.Source = b;
      m.Body = _world.CreateBody(&def);
      _bodies.insert(_bodies.begin() + static_cast<std::ptrdiff_t>(i), std::move(m));
    } else {
      // Bodies listed before it in the mirror are gone from the source (Box2D keeps the order of
      // the ones that stay): drop them.
      for (size_t k = i; k < found; ++k) Drop(_bodies[k]);
      _bodies.erase(_bodies.begin() + static_cast<std::ptrdiff_t>(i),
                    _bodies.begin() + static_cast<std::ptrdiff_t>(found));
    }
  }

  void SyncFixtures(Mirrored& m, const b2Body& b) {
    size_t i = 0;
    bool same = true;
    for (const b2Fixture* f = b.GetFixtureList(); f && same; f = f->GetNext(), ++i) {
      same = i < m.Fixtures.size() && m.Fixtures[i].Key == KeyOf(*f) && SameShape(*f, *m.Fixtures[i].Fixture);
      if (same) CopyFilter(*f, *m.Fixtures[i].Fixture);
    }
    if (same && i == m.Fixtures.size()) return;
    // The list changed: keep the fixtures that stay, make the new ones, drop the rest.
    std::unordered_map<std::uintptr_t, b2Fixture*> old;
    for (const MirroredFixture& mf : m.Fixtures) old.emplace(mf.Key, mf.Fixture);
    m.Fixtures.clear();
    for (const b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) {
      const std::uintptr_t key = KeyOf(*f);
      b2Fixture* fixture = nullptr;
      // A collider reshaped in place (a digger growing) keeps its handle: its mirror is made anew.
      if (auto it = old.find(key); it != old.end() && SameShape(*f, *it->second)) {
        fixture = it->second;
        old.erase(it);
      } else {
        b2FixtureDef def;
        def.shape = f->GetShape();
        def.density = f->GetDensity();
        def.friction = f->GetFriction();
        def.restitution = f->GetRestitution();
        def.isSensor = f->IsSensor();
        def.filter = f->GetFilterData();
        Timed([&] { fixture = m.Body->CreateFixture(&def); });
      }
      CopyFilter(*f, *fixture);
      m.Fixtures.push_back({key, fixture});
    }
    if (!old.empty()) {
      Timed([&] {
        for (auto& [key, fixture] : old) m.Body->DestroyFixture(fixture);
      });
    }
    if (b.GetType() == b2_dynamicBody) {
      b2MassData mass;
      b.GetMassData(&mass);
      m.Body->SetMassData(&mass);
    }
  }

  static bool SameShape(const b2Fixture& a, const b2Fixture& b) {
    const b2Shape* sa = a.GetShape();
    const b2Shape* sb = b.GetShape();
    if (sa->GetType() != sb->GetType() || sa->m_radius != sb->m_radius) return false;
    if (sa->GetType() != b2Shape::e_polygon) return true;
    const auto& pa = *static_cast<const b2PolygonShape*>(sa);
    const auto& pb = *static_cast<const b2PolygonShape*>(sb);
    if (pa.m_count != pb.m_count) return false;
    for (int i = 0; i < pa.m_count; ++i) {
      if (pa.m_vertices[i] != pb.m_vertices[i]) return false;
    }
    return true;
  }

  static void CopyFilter(const b2Fixture& from, b2Fixture& to) {
    const b2Filter& filter = from.GetFilterData();
    const b2Filter& mine = to.GetFilterData();
    if (filter.maskBits != mine.maskBits || filter.categoryBits != mine.categoryBits)
      to.SetFilterData(filter);
  }

  void Drop(Mirrored& m) {
    if (m.Body) _world.DestroyBody(m.Body);
    m.Body = nullptr;
    m.Fixtures.clear();
  }

  const b2World& _source;
  b2World _world;
  std::vector<Mirrored> _bodies;  // in the source's list order
};

// Each iteration: one frame of the game, inside which the mirror is brought up to the game's world
// and stepped at each of the frame's fixed steps; the frame's time less everything the mirror took
// is the whole simulated frame (frame_us). The bare physics (bare_box2d_us) is the mirror's steps
// (bare_step_us) and the Box2D calls that replay the digging (see EditSeconds). Reports both per
// frame, Box2D's own step time inside the game, and their ratio.
void PlayFramesBesideBareBox2D(benchmark::State& state, const std::filesystem::path& root) {
  using Wall = std::chrono::steady_clock;
  Game game(root);
  while (!game.Playing()) game.Frame();
  for (int i = 0; i < 60; ++i) game.Frame();
  engine::Physics2DWorld* physics = game.scene->GetSystem<engine::Physics2DWorld>();
  if (!physics) {
    state.SkipWithError("the match has no 2D physics world");
    return;
  }
  BareBox2DMirror mirror(physics->Box2DWorld());
  // The bare program starts with the field's bodies in place, as the game does: copying them is
  // not part of what is measured.
  mirror.Sync();
  bool mirroring = false;
  double mirrorStepSeconds = 0.0, mirrorSeconds = 0.0;
  physics->BeforeStep = [&](const b2World&, float dt) {
    if (!mirroring) return;
    const auto start = Wall::now();
    mirror.Sync();
    const auto synced = Wall::now();
    mirror.Step(dt);
    const auto stepped = Wall::now();
    mirrorStepSeconds += std::chrono::duration<double>(stepped - synced).count();
    mirrorSeconds += std::chrono::duration<double>(stepped - start).count();
  };
  mirroring = true;
  double frameSeconds = 0.0, box2dInGameMs = 0.0;
  const double editsBefore = mirror.EditSeconds;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const std::int64_t stepsBefore = game.clock.FixedStepCount();
    const double mirrorBefore = mirrorSeconds;
    const auto frameStart = Wall::now();
    MeasuredFrame(game);
    const auto frameEnd = Wall::now();
    const std::int64_t steps = game.clock.FixedStepCount() - stepsBefore;
    if (steps > 0) box2dInGameMs += physics->Box2DWorld().GetProfile().step * static_cast<double>(steps);
    frameSeconds +=
        std::chrono::duration<double>(frameEnd - frameStart).count() - (mirrorSeconds - mirrorBefore);
    ++frames;
    game.quiet.Clear();
    if (!game.Playing()) {
      state.PauseTiming();
      mirroring = false;
      while (!game.Playing()) game.Frame();
      mirroring = true;
      state.ResumeTiming();
    }
  }
  physics->BeforeStep = nullptr;
  const double n = static_cast<double>(std::max<std::int64_t>(frames, 1));
  const double bareSeconds = mirrorStepSeconds + (mirror.EditSeconds - editsBefore);
  state.counters["frame_us"] = frameSeconds / n * 1e6;
  state.counters["bare_step_us"] = mirrorStepSeconds / n * 1e6;
  state.counters["bare_box2d_us"] = bareSeconds / n * 1e6;
  state.counters["box2d_in_game_us"] = box2dInGameMs / n * 1e3;
  state.counters["ratio"] = bareSeconds > 0.0 ? frameSeconds / bareSeconds : 0.0;
  state.counters["bodies"] = mirror.BodyCount();
}

void BM_DefaultMatchBesideBareBox2D(benchmark::State& state) {
  ScratchAssets assets;
  assets.Write("Config/LevelList.json", R"({"Levels": ["Level4"]})");
  PlayFramesBesideBareBox2D(state, assets.root);
}
BENCHMARK(BM_DefaultMatchBesideBareBox2D)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_CrowdedMatchBesideBareBox2D(benchmark::State& state) {
  ScratchAssets assets;
  WriteCrowdedLevel(assets);
  PlayFramesBesideBareBox2D(state, assets.root);
}
BENCHMARK(BM_CrowdedMatchBesideBareBox2D)->Unit(benchmark::kMicrosecond)->Iterations(1500);

// What drawing a frame of the default match costs the GPU, counted by the null renderer (the same
// plan the OpenGL renderer draws): draw calls and texture uploads per frame, averaged over the
// frames of one match's first 20 s. Stable across machines; the time is the planning's only.
void BM_DefaultMatchDrawCounts(benchmark::State& state) {
  ScratchAssets assets;
  assets.Write("Config/LevelList.json", R"({"Levels": ["Level4"]})");
  Game game(assets.root);
  engine::NullRenderer renderer;
  renderer.Resize(540, 1170);
  while (!game.Playing()) game.Frame();
  double draws = 0.0, uploads = 0.0, frames = 0.0;
  int maxDraws = 0;
  for (auto _ : state) {
    game.Frame();
    renderer.BeginFrame();
    renderer.RenderScene(*game.scene);
    renderer.EndFrame();
    draws += renderer.Stats().DrawCalls;
    uploads += renderer.Stats().TextureUploads;
    maxDraws = std::max(maxDraws, renderer.Stats().DrawCalls);
    frames += 1.0;
    game.quiet.Clear();
  }
  state.counters["draw_calls"] = draws / frames;
  state.counters["max_draw_calls"] = maxDraws;
  state.counters["texture_uploads"] = uploads / frames;
}
BENCHMARK(BM_DefaultMatchDrawCounts)->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace
