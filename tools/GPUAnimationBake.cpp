/*
 * Sets up a private scene around one rigged character, steps the baker's sequence through rendered
 * frames, and hands the baked files back in memory. A log sink listens throughout, so that logged
 * lines can explain a failure in the exception. The character has to load before the sequence
 * starts, and the baker's result and files are read only once the loop has ended.
 */
#include "tools/GPUAnimationBake.h"

#include <stdexcept>

#include "engine/app/FrameLoop.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "gpu_animation/AnimatedCharacter.h"
#include "gpu_animation/AnimatorBaker.h"

namespace tools {

namespace {

// Keeps the bake's errors for the tool's message.
class ErrorLines final : public engine::LogSink {
 public:
  // Copying is deleted because a copy would never have been added to the log, yet its destructor
  // would still remove itself.
  ErrorLines() { engine::Log::AddSink(this); }
  ~ErrorLines() override { engine::Log::RemoveSink(this); }
  ErrorLines(const ErrorLines&) = delete;
  ErrorLines& operator=(const ErrorLines&) = delete;
  void Write(engine::LogLevel level, std::string_view message) override {
    if (level != engine::LogLevel::Info) Lines.emplace_back(message);
  }
  std::vector<std::string> Lines;
};

}  // namespace

std::vector<GeneratedFile> BakeMinerGPUAnimation(const std::filesystem::path& assetRoot,
                                                 std::vector<std::string>& notes) {
  // Declared first and so destroyed last, it hears everything logged while the objects below are
  // built and torn down.
  ErrorLines errors;
  engine::Clock clock;
  engine::Random random(1);
  engine::Input input(540, 1170);
  engine::AssetStore assets(assetRoot);
  const std::unique_ptr<engine::KeyValueStore> store = engine::KeyValueStore::OpenInMemory();
  engine::ComponentRegistry registry;
  engine::Runtime runtime{clock, random, input, assets, *store, registry};
  engine::Scene scene(runtime);
  engine::FrameLoop loop(scene, clock, input);

  engine::SceneObject& miner = scene.CreateObject("Miner");
  auto& character = miner.AddComponent<GPUAnimationBaker::AnimatedCharacter>();
  auto& baker = miner.AddComponent<GPUAnimationBaker::AnimatorBaker>();
  baker._dryRun = true;
  // The crowd is seen from 20 to 60 units away: the full miner up to 24, the others beyond.
  baker._lodDistanceStep = 24.0f;
  // Only the last kept line goes into this message; the empty check matters because back() on an
  // empty vector is undefined.
  if (!character.Load("Meshes/Characters/Miner.glb")) {
    throw std::runtime_error("cannot bake the miner: " + (errors.Lines.empty() ? std::string() : errors.Lines.back()));
  }
  scene.Sequences().Start(baker.Generate(), &baker);
  // One rendered frame per baked frame, at 60 a second as the game runs; the bake does not depend
  // on the frame's length, only on the frames' count.
  int frames = 0;
  // The first frame advances by zero time. The cap, about 28 minutes of virtual time, ends the
  // loop for a baker that never reports done; Result() alone then decides between success and
  // failure.
  for (; !baker.IsDone() && frames < 100000; ++frames) loop.RunFrame(frames == 0 ? 0.0 : 1.0 / 60.0);
  if (!baker.Result()) {
    std::string why;
    for (const std::string& line : errors.Lines) why += "\n  " + line;
    throw std::runtime_error("the miner's bake failed:" + why);
  }
  notes.push_back("baked " + std::to_string(static_cast<int>(baker.Result()->TotalFrames)) + " frames of " +
                  std::to_string(baker.Result()->BoneCount) + " bones in " + std::to_string(frames) + " frames");
  std::vector<GeneratedFile> files;
  for (const GPUAnimationBaker::GPUAnimationFile& f : baker.Files()) files.push_back({f.Path, f.Bytes});
  return files;
}

}  // namespace tools
