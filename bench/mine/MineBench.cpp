// Hot paths of the endless mine: range queries, one frame of the manager, a regeneration, a shift,
// and the mine's whole share of a match frame on the default field and on a large one.
#include <benchmark/benchmark.h>

#include <climits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "tests/mine/MineTestWorld.h"

namespace {

using mine_testing::MineTestWorld;
using MineSytem::InfiniteMineManager;
using MineSytem::MineContainer;

// Keeps the shift's log lines out of the figures' output.
class QuietLog final : public engine::LogSink {
 public:
  QuietLog() { engine::Log::AddSink(this); }
  ~QuietLog() override { engine::Log::RemoveSink(this); }
  void Write(engine::LogLevel, std::string_view) override {}
};

MineTestWorld::Options Field(int containers, int cells) {
  MineTestWorld::Options o;
  o.Config = mine_testing::TestConfig(containers, cells, 1, 1);
  o.PoolNum = 32;
  return o;
}

void BM_RangeQuery(benchmark::State& state) {
  MineTestWorld mine(Field(4, 8));
  const float radius = static_cast<float>(state.range(0));
  MineSytem::MineBlocksInRange result;
  engine::Random random(3);
  std::vector<glm::vec3> positions;
  for (int i = 0; i < 64; ++i)
    positions.push_back({random.Range(0.0f, 32.0f), random.Range(0.0f, 32.0f), 0.0f});
  size_t i = 0, blocks = 0;
  for (auto _ : state) {
    mine.manager->GetMineBlockEntitiesInRange(positions[i++ % positions.size()], radius, true, result);
    blocks += result.BlockCount();
    benchmark::DoNotOptimize(result);
  }
  state.counters["blocks/query"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RangeQuery)->Arg(4)->Arg(20);

// Every solid cell of the field in a fixed random order, handed out for marking; the field is
// regenerated (untimed) when it runs dry.
class BlockSupply {
 public:
  explicit BlockSupply(MineTestWorld& mine) : _mine(mine) { Refill(); }
  // Called with the timer paused.
  void Mark(int count) {
    for (int n = 0; n < count; ++n) {
      if (_next == _cells.size()) Refill();
      auto [container, cell] = _cells[_next++];
      container->ApplyDamageMineBlock(*cell, INT_MAX, {}, nullptr);
    }
  }

 private:
  void Refill() {
    for (MineContainer* c : _mine.manager->MineContainers()) c->ResetState(false);
    _mine.manager->ManualUpdate();
    _mine.world->GetScene().FlushDestroyed();
    _cells.clear();
    for (MineContainer* c : _mine.manager->MineContainers()) {
      for (const auto& cell : c->Grid2D().GridCells()) _cells.push_back({c, &cell});
    }
    engine::Random random(11);
    for (size_t i = _cells.size(); i > 1; --i)
      std::swap(_cells[i - 1], _cells[static_cast<size_t>(random.Range(0, static_cast<int>(i)))]);
    _next = 0;
  }
  MineTestWorld& _mine;
  std::vector<std::pair<MineContainer*, const GridData::GridCell2D*>> _cells;
  size_t _next = 0;
};

void BM_ManualUpdate(benchmark::State& state) {
  MineTestWorld mine(Field(4, 8));
  BlockSupply supply(mine);
  const int breaks = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    supply.Mark(breaks);
    mine.world->GetScene().FlushDestroyed();
    state.ResumeTiming();
    benchmark::DoNotOptimize(mine.manager->ManualUpdate());
  }
}
BENCHMARK(BM_ManualUpdate)->Arg(0)->Arg(10)->Arg(100);

void BM_ContainerRegeneration(benchmark::State& state) {
  MineTestWorld mine(Field(4, 8));
  // A corner container (15 exposed blocks, 15 colliders) or an inner one (none).
  MineContainer& c = state.range(0) == 0 ? mine.Container(0, 0) : mine.Container(1, 1);
  for (auto _ : state) {
    c.ResetState(false);
    state.PauseTiming();
    mine.world->GetScene().FlushDestroyed();
    state.ResumeTiming();
  }
  state.SetLabel(state.range(0) == 0 ? "corner" : "inner");
}
BENCHMARK(BM_ContainerRegeneration)->Arg(0)->Arg(1);

void BM_OriginShift(benchmark::State& state) {
  QuietLog quiet;
  MineTestWorld mine(Field(4, 8));
  InfiniteMineManager& m = *mine.manager;
  bool left = true;
  for (auto _ : state) {
    state.PauseTiming();
    // Regenerations are measured on their own; the shift alone is timed.
    while (!m.NeedsDelayResetMineContainers().empty()) m.ManualUpdate();
    m.ManualUpdate();
    mine.world->GetScene().FlushDestroyed();
    if (left) {
      m.CheckIsOverEdgeLimitMinX(1.0f);
    } else {
      m.CheckIsOverEdgeLimitMaxX(31.0f);
    }
    left = !left;
    state.ResumeTiming();
    benchmark::DoNotOptimize(m.ResetState());
  }
}
BENCHMARK(BM_OriginShift);

// The mine's share of one match frame: every digger asks for the blocks in its radius and marks
// them (as the level does), then the manager's update breaks them and plays their effects. The
// diggers cross the field in straight lines at a digger's speed and wrap at its edges.
// Timing excludes the renewal of rock and the end-of-frame destruction of removed colliders.
// With `drawn`, every frame is also drawn: the walls the frame changed are built then (what a
// window pays per frame; a headless run builds none).
void MatchFrames(benchmark::State& state, int containers, int cells, int diggers, float radius, bool drawn = false) {
  MineTestWorld mine(Field(containers, cells));
  InfiniteMineManager& m = *mine.manager;
  const glm::vec2 size = m.AllContainerSize();
  engine::Random random(5);
  std::vector<glm::vec3> positions, velocities;
  for (int d = 0; d < diggers; ++d) {
    positions.push_back({random.Range(0.0f, size.x), random.Range(0.0f, size.y), 0.0f});
    const float angle = random.Range(0.0f, 6.2831853f);
    velocities.push_back(glm::vec3(std::cos(angle), std::sin(angle), 0.0f) * (6.0f / 60.0f));
  }
  MineSytem::MineBlocksInRange inRange;
  long long breaks = 0, frames = 0;
  for (auto _ : state) {
    for (int d = 0; d < diggers; ++d) {
      glm::vec3& p = positions[static_cast<size_t>(d)];
      p += velocities[static_cast<size_t>(d)];
      if (p.x < 0) p.x += size.x;
      if (p.y < 0) p.y += size.y;
      if (p.x > size.x) p.x -= size.x;
      if (p.y > size.y) p.y -= size.y;
      m.GetMineBlockEntitiesInRange(p, radius, true, inRange);
      for (const auto& entry : inRange) {
        for (MineSytem::MineBlockEntity* block : entry.MineBlocks) {
          entry.MineContainer->ApplyDamageMineBlock(block->GridCell2D(), INT_MAX, p, nullptr);
        }
      }
    }
    for (const auto& c : m.ManualUpdate().ContainerBrokenMineInfoList)
      breaks += static_cast<long long>(c.BrokenMineInfoList.size());
    if (drawn) {
      for (const MineSytem::MineContainer* c : m.MineContainers()) benchmark::DoNotOptimize(c->WallMesh());
      benchmark::DoNotOptimize(m.FieldWallMesh());
    }
    ++frames;
    state.PauseTiming();
    // Fresh rock comes in as the field shifts; here one container a frame is renewed, untimed (a
    // regeneration is measured on its own), so the diggers never run out of blocks.
    MineSytem::MineContainer* renewed = m.MineContainers()[static_cast<size_t>(frames) % m.MineContainers().size()];
    renewed->ResetState(false);
    if (drawn) benchmark::DoNotOptimize(renewed->WallMesh());
    mine.world->GetScene().FlushDestroyed();
    state.ResumeTiming();
  }
  state.counters["breaks/frame"] = static_cast<double>(breaks) / static_cast<double>(frames);
}

void BM_MatchFrameDefaultField(benchmark::State& state) {
  MatchFrames(state, 4, 8, 10, 4.0f);
}
BENCHMARK(BM_MatchFrameDefaultField);
void BM_MatchFrameDefaultFieldDrawn(benchmark::State& state) {
  MatchFrames(state, 4, 8, 10, 4.0f, true);
}
BENCHMARK(BM_MatchFrameDefaultFieldDrawn);
void BM_MatchFrameLargeField(benchmark::State& state) {
  MatchFrames(state, 16, 16, 10, 4.0f);
}
BENCHMARK(BM_MatchFrameLargeField);
void BM_MatchFrameLargeFieldBigDiggers(benchmark::State& state) {
  MatchFrames(state, 16, 16, 10, 20.0f);
}
BENCHMARK(BM_MatchFrameLargeFieldBigDiggers);
void BM_MatchFrameLargeFieldBigDiggersDrawn(benchmark::State& state) {
  MatchFrames(state, 16, 16, 10, 20.0f, true);
}
BENCHMARK(BM_MatchFrameLargeFieldBigDiggersDrawn);

}  // namespace
