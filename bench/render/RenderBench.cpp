// Rendering a frame of the default match: what it costs in draws and uploads (counters that do
// not depend on the machine), how long a rendered frame takes at 540 × 1170 under the software
// renderer, and how soon the first frame is on screen.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/render/BotMatch.h"
#include "bench/render/MatchScene.h"
#include "bench/support/DrawingBenchmarkMain.h"
#include "engine/core/AssetStore.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/NullRenderer.h"
#include "engine/window/SdlWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void ReportCounts(benchmark::State& state, const engine::FrameStats& total, double frames) {
  state.counters["draw_calls"] = total.DrawCalls / frames;
  state.counters["shadow_draws"] = total.ShadowDrawCalls / frames;
  state.counters["texture_uploads"] = total.TextureUploads / frames;
  state.counters["uploaded_texels"] = static_cast<double>(total.UploadedTexels) / frames;
  state.counters["triangles"] = static_cast<double>(total.Triangles) / frames;
}

void Accumulate(engine::FrameStats& total, const engine::FrameStats& s) {
  total.DrawCalls += s.DrawCalls;
  total.ShadowDrawCalls += s.ShadowDrawCalls;
  total.TextureUploads += s.TextureUploads;
  total.UploadedTexels += s.UploadedTexels;
  total.Triangles += s.Triangles;
}

engine::RenderPreset PresetNamed(const char* name) {
  return engine::LoadRenderPresets(engine::AssetStore(engine::DefaultAssetRoot())).Find(name);
}

// The counters alone, from the null renderer: the same numbers the GPU renderer reports.
void BM_MatchFrameCounts(benchmark::State& state) {
  render_bench::MatchScene match;
  engine::NullRenderer renderer;
  renderer.Resize(540, 1170);
  renderer.SetPreset(PresetNamed(""));
  // The first frame uploads every texture; the steady state is what a match frame costs.
  renderer.BeginFrame();
  renderer.RenderScene(match.world.GetScene());
  renderer.EndFrame();
  engine::FrameStats total;
  double frames = 0;
  for (auto _ : state) {
    match.Advance();
    renderer.BeginFrame();
    renderer.RenderScene(match.world.GetScene());
    renderer.EndFrame();
    Accumulate(total, renderer.Stats());
    ++frames;
  }
  ReportCounts(state, total, frames);
}
BENCHMARK(BM_MatchFrameCounts)->Iterations(300);

// A rendered frame: plan, uploads, shadow map, scene, upscale, HUD, finished on the GPU
// (glFinish), for each preset. The median is reported besides the mean Google Benchmark gives.
void RenderedFrames(benchmark::State& state, const engine::RenderPreset& preset) {
  std::unique_ptr<engine::SdlWindow> window;
  try {
    engine::WindowSettings settings;
    settings.Hidden = true;
    settings.VSync = false;
    window = std::make_unique<engine::SdlWindow>(settings);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  render_bench::MatchScene match;
  auto renderer = std::make_unique<engine::GlRenderer>(engine::DefaultAssetRoot() / "Shaders");
  renderer->Resize(540, 1170);
  renderer->SetPreset(preset);
  const auto frame = [&] {
    renderer->BeginFrame();
    renderer->RenderScene(match.world.GetScene());
    renderer->EndFrame();
    glFinish();
  };
  frame();
  std::vector<double> ms;
  engine::FrameStats total;
  for (auto _ : state) {
    match.Advance();
    const auto start = Clock::now();
    frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    Accumulate(total, renderer->Stats());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
  state.counters["p90_ms"] = ms.empty() ? 0.0 : ms[ms.size() * 9 / 10];
  ReportCounts(state, total, static_cast<double>(ms.size()));
  renderer.reset();
}
void BM_MatchFrameRendered(benchmark::State& state, const char* preset) {
  RenderedFrames(state, PresetNamed(preset));
}

// Where the time goes: render scale (percent), MSAA samples and shadow-map size varied one at a time.
void BM_MatchFrameSettings(benchmark::State& state) {
  engine::RenderPreset preset;
  preset.RenderScale = static_cast<float>(state.range(0)) / 100.0f;
  preset.MsaaSamples = static_cast<int>(state.range(1));
  preset.ShadowMapResolution = static_cast<int>(state.range(2));
  RenderedFrames(state, preset);
}

BENCHMARK_CAPTURE(BM_MatchFrameRendered, Low, "Low")->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchFrameRendered, Medium, "Medium")->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchFrameRendered, High, "High")->Iterations(300)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MatchFrameSettings)
    ->ArgNames({"scale%", "msaa", "shadow"})
    ->Args({75, 1, 0})
    ->Args({75, 1, 1024})
    ->Args({75, 1, 2048})
    ->Args({100, 1, 0})
    ->Args({50, 1, 0})
    ->Args({75, 2, 0})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// The real default match (the game scene, Level4, the bot playing) rendered as the window renders
// it: 540 x 1170, the default preset, every frame planned, uploaded, drawn and finished on the GPU
// (glFinish). The rendered frame's median and 99th percentile, over 1200 frames (20 s) of the
// match from one second after the countdown; frame_* adds the simulation of the frame.
void BM_DefaultMatchRendered(benchmark::State& state) {
  std::unique_ptr<engine::SdlWindow> window;
  try {
    engine::WindowSettings settings;
    settings.Width = 540;
    settings.Height = 1170;
    settings.Hidden = true;
    settings.VSync = false;
    window = std::make_unique<engine::SdlWindow>(settings);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  render_bench::BotMatch match;
  auto renderer = std::make_unique<engine::GlRenderer>(match.assets.Root() / "Shaders");
  renderer->Resize(540, 1170);
  renderer->SetPreset(engine::LoadRenderPresets(match.assets).Find(""));
  const auto render = [&] {
    renderer->BeginFrame();
    renderer->RenderScene(*match.scene);
    renderer->EndFrame();
    glFinish();
  };
  match.Start(60);
  render();
  std::vector<double> rendered, whole;
  engine::FrameStats total;
  double cpu = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    match.Frame();
    const auto simulated = Clock::now();
    const double cpuStart = ProcessCpuMs();
    render();
    cpu += ProcessCpuMs() - cpuStart;
    const auto end = Clock::now();
    rendered.push_back(std::chrono::duration<double, std::milli>(end - simulated).count());
    whole.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    Accumulate(total, renderer->Stats());
    if (!match.Playing()) {
      state.SkipWithError("the match ended before the measured frames did");
      break;
    }
  }
  const auto percentile = [](std::vector<double>& ms, double p) {
    if (ms.empty()) return 0.0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
  };
  state.counters["median_ms"] = percentile(rendered, 0.5);
  state.counters["p99_ms"] = percentile(rendered, 0.99);
  state.counters["frame_median_ms"] = percentile(whole, 0.5);
  state.counters["frame_p99_ms"] = percentile(whole, 0.99);
  // CPU time of every thread of the process (llvmpipe's included) per rendered frame: what the
  // frame costs the machine, which wall time on a busy machine does not show.
  state.counters["render_cpu_ms"] = rendered.empty() ? 0.0 : cpu / static_cast<double>(rendered.size());
  ReportCounts(state, total, static_cast<double>(rendered.size()));
  renderer.reset();
}
BENCHMARK(BM_DefaultMatchRendered)->Iterations(1200)->Unit(benchmark::kMillisecond);

// From nothing to the first frame swapped: window and context, shaders, font, scene, one frame.
void BM_FirstFrameOnScreen(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    try {
      engine::WindowSettings settings;
      settings.VSync = false;
      engine::SdlWindow window(settings);
      render_bench::MatchScene match;
      auto renderer = std::make_unique<engine::GlRenderer>(engine::DefaultAssetRoot() / "Shaders");
      renderer->Resize(540, 1170);
      renderer->SetPreset(PresetNamed(""));
      renderer->BeginFrame();
      renderer->RenderScene(match.world.GetScene());
      renderer->EndFrame();
      window.Swap();
      glFinish();
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
      renderer.reset();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
}
BENCHMARK(BM_FirstFrameOnScreen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Debris trails as the voxel scenes make them: 100 parts flying on arcs, each leaving a trail of
// about 30 points, planned by the null renderer (ribbons built for the view and grouped by
// material). The time is the whole frame's planning on the CPU, the part trails add to a frame.
void BM_TrailsPlan(benchmark::State& state) {
  testing_support::TestWorld world;
  world.input.SetScreenSize(540, 1170);
  engine::Scene& scene = world.GetScene();
  engine::SceneObject& cam = scene.CreateObject("Camera");
  cam.SetTag(engine::Camera::kMainCameraTag);
  cam.GetTransform().SetPosition({0.0f, 0.0f, -30.0f});
  cam.AddComponent<engine::Camera>();
  engine::Material material("Unlit/Color");
  material.SetRenderQueue(3000);
  std::vector<engine::TrailRenderer*> trails;
  for (int i = 0; i < 100; ++i) {
    auto& trail = scene.CreateObject("Part").AddComponent<engine::TrailRenderer>();
    trail.SetSharedMaterial(&material);
    trail.SetTime(0.5f);
    trail.SetMinVertexDistance(0.1f);
    trail.SetStartWidth(0.3f);
    trail.SetEndWidth(0.05f);
    trail.SetEndColor({1, 1, 1, 0});
    trails.push_back(&trail);
  }
  const auto place = [&](int frame) {
    for (size_t i = 0; i < trails.size(); ++i) {
      const float t = static_cast<float>(frame) / 60.0f + static_cast<float>(i) * 0.37f;
      const float r = 3.0f + static_cast<float>(i % 10);
      trails[i]->GetTransform().SetPosition({r * std::cos(t * 3.0f), r * std::sin(t * 3.0f), 0.0f});
      trails[i]->Advance(1.0f / 60.0f);
    }
  };
  for (int f = 0; f < 60; ++f) place(f);
  engine::NullRenderer renderer;
  renderer.Resize(540, 1170);
  renderer.SetPreset(PresetNamed(""));
  int frame = 60;
  double points = 0, draws = 0, triangles = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    place(frame++);
    state.ResumeTiming();
    renderer.BeginFrame();
    renderer.RenderScene(scene);
    renderer.EndFrame();
    for (const engine::TrailRenderer* t : trails) points += static_cast<double>(t->Points().size());
    draws += renderer.Stats().DrawCalls;
    triangles += static_cast<double>(renderer.Stats().Triangles);
    ++frames;
  }
  state.counters["trail_points"] = points / frames;
  state.counters["draw_calls"] = draws / frames;
  state.counters["triangles"] = triangles / frames;
}
BENCHMARK(BM_TrailsPlan)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunDrawingBenchmarks(argc, argv);
}
