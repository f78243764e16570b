// The match's simulation cost: one frame of a default match (1 player + 9 AI), one frame of a
// crowded one (1 + 99 AI on a 16 x 16 field of containers), and a whole 120 s match headless with
// the autoplay bot. Times are wall time of the simulation only (no rendering). Beside them, the
// same matches against a bare Box2D world of the same bodies: how much the whole simulated frame
// costs over the physics it is built on.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <unordered_map>

#include <filesystem>
#include <fstream>
#include <random>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/GameApp.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/Json.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "foundation/ServiceLocator.h"
#include "game/AutoplayPilot.h"
#include "game/Main.h"
#include "engine/render/gl/NullRenderer.h"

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
class Game {
 public:
  explicit Game(const std::filesystem::path& assetRoot)
      : assets(assetRoot), store(engine::KeyValueStore::OpenInMemory()), runtime{clock, random, input, assets, *store, registry} {
    borehole::RegisterComponentTypes(registry);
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

  engine::LogCapture quiet;
  engine::Clock clock;
  engine::Random random{7};
  engine::Input input{540, 1170};
  engine::AssetStore assets;
  std::unique_ptr<engine::KeyValueStore> store;
  engine::ComponentRegistry registry;
  engine::Runtime runtime;
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::FrameLoop> loop;
};

void PlayFrames(benchmark::State& state, const std::filesystem::path& root) {
  Game game(root);
  while (!game.Playing()) game.Frame();
  for (int i = 0; i < 60; ++i) game.Frame();  // into the match, past the opening rush
  for (auto _ : state) {
    game.Frame();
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
  engine::Json mine = engine::ParseJson(engine::AssetStore(assets.root).LoadText("Config/MineBlock"), "MineBlock");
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
    children.push_back({{"template", "Prefabs/Diggers/EnemyDigger"}, {"name", "Enemy" + std::to_string(i)},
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
// on the exposed blocks, the diggers with their trigger sensors), kept in step with what the game
// adds and removes as it digs, and placed and moving as the game's are after each frame. Stepping
// it is what the match's physics would cost without the engine and game around it.
class BareBox2DMirror {
 public:
  explicit BareBox2DMirror(b2World& source) : _source(source), _world(source.GetGravity()) {}

  // Brings the mirror to the source's bodies, fixtures, placements and velocities (not timed).
  void Sync() {
    ++_generation;
    for (b2Body* b = _source.GetBodyList(); b; b = b->GetNext()) {
      Mirrored& m = _bodies[b];
      if (m.Body && m.Body->GetType() != b->GetType()) Drop(m);
      if (!m.Body) {
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearDamping = b->GetLinearDamping();
        def.angularDamping = b->GetAngularDamping();
        def.fixedRotation = b->IsFixedRotation();
        def.bullet = b->IsBullet();
        def.gravityScale = b->GetGravityScale();
        m.Body = _world.CreateBody(&def);
      }
      m.Seen = _generation;
      if (m.Body->IsEnabled() != b->IsEnabled()) m.Body->SetEnabled(b->IsEnabled());
      if (m.Body->GetPosition() != b->GetPosition() || m.Body->GetAngle() != b->GetAngle())
        m.Body->SetTransform(b->GetPosition(), b->GetAngle());
      m.Body->SetLinearVelocity(b->GetLinearVelocity());
      m.Body->SetAngularVelocity(b->GetAngularVelocity());
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        // The game's handle, unique per collider, so a reused fixture address is not taken for the old one.
        const std::uintptr_t key = f->GetUserData().pointer ? f->GetUserData().pointer : reinterpret_cast<std::uintptr_t>(f);
        MirroredFixture& mf = m.Fixtures[key];
        if (!mf.Fixture) {
          b2FixtureDef def;
          def.shape = f->GetShape();
          def.density = f->GetDensity();
          def.friction = f->GetFriction();
          def.restitution = f->GetRestitution();
          def.isSensor = f->IsSensor();
          def.filter = f->GetFilterData();
          mf.Fixture = m.Body->CreateFixture(&def);
        }
        mf.Seen = _generation;
        const b2Filter& filter = f->GetFilterData();
        const b2Filter& mine = mf.Fixture->GetFilterData();
        if (filter.maskBits != mine.maskBits || filter.categoryBits != mine.categoryBits) mf.Fixture->SetFilterData(filter);
      }
      for (auto it = m.Fixtures.begin(); it != m.Fixtures.end();) {
        if (it->second.Seen == _generation) {
          ++it;
          continue;
        }
        m.Body->DestroyFixture(it->second.Fixture);
        it = m.Fixtures.erase(it);
      }
      if (b->GetType() == b2_dynamicBody) {
        b2MassData mass;
        b->GetMassData(&mass);
        m.Body->SetMassData(&mass);
      }
    }
    for (auto it = _bodies.begin(); it != _bodies.end();) {
      if (it->second.Seen == _generation) {
        ++it;
        continue;
      }
      Drop(it->second);
      it = _bodies.erase(it);
    }
  }
  void Step(float dt) { _world.Step(dt, 8, 3); }
  int BodyCount() const { return _world.GetBodyCount(); }

 private:
  struct MirroredFixture {
    b2Fixture* Fixture = nullptr;
    std::uint64_t Seen = 0;
  };
  struct Mirrored {
    b2Body* Body = nullptr;
    std::unordered_map<std::uintptr_t, MirroredFixture> Fixtures;
    std::uint64_t Seen = 0;
  };
  void Drop(Mirrored& m) {
    _world.DestroyBody(m.Body);
    m.Body = nullptr;
    m.Fixtures.clear();
  }

  b2World& _source;
  b2World _world;
  std::unordered_map<b2Body*, Mirrored> _bodies;
  std::uint64_t _generation = 0;
};

// Each iteration: one frame of the game (timed as the whole simulated frame), then the mirror is
// brought up to it (not timed) and stepped as many fixed steps as the frame ran (timed as the bare
// physics). Reports both per frame, Box2D's own step time inside the game, and their ratio.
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
  mirror.Sync();
  const float dt = game.clock.FixedDeltaTime();
  double frameSeconds = 0.0, bareSeconds = 0.0, box2dInGameMs = 0.0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const std::int64_t stepsBefore = game.clock.FixedStepCount();
    const auto frameStart = Wall::now();
    game.Frame();
    const auto frameEnd = Wall::now();
    const std::int64_t steps = game.clock.FixedStepCount() - stepsBefore;
    if (steps > 0) box2dInGameMs += physics->Box2DWorld().GetProfile().step * static_cast<double>(steps);
    mirror.Sync();
    const auto bareStart = Wall::now();
    for (std::int64_t i = 0; i < steps; ++i) mirror.Step(dt);
    const auto bareEnd = Wall::now();
    frameSeconds += std::chrono::duration<double>(frameEnd - frameStart).count();
    bareSeconds += std::chrono::duration<double>(bareEnd - bareStart).count();
    ++frames;
    game.quiet.Clear();
    if (!game.Playing()) {
      state.PauseTiming();
      while (!game.Playing()) game.Frame();
      mirror.Sync();
      state.ResumeTiming();
    }
  }
  const double n = static_cast<double>(std::max<std::int64_t>(frames, 1));
  state.counters["frame_us"] = frameSeconds / n * 1e6;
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
