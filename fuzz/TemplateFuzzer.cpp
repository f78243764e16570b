// Scene and level templates: any text given as a template is instantiated with every component
// type the game registers and run for a few frames; a bad one is refused with an AssetError naming
// the file and field, never a crash, a physics assertion, a hang or a huge allocation.
#include <cstdint>
#include <string>

#include "apps/borehole/ComponentTypes.h"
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
#include "fuzz/ScratchAssets.h"

namespace {
// The game logs plenty while it loads; the fuzzer's own output is what matters.
class QuietSink final : public engine::LogSink {
 public:
  void Write(engine::LogLevel, std::string_view) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::WriteAsset("Fuzz.json", data, size);
  static QuietSink quiet;
  static const bool added = (engine::Log::AddSink(&quiet), true);
  (void)added;

  engine::Clock clock;
  engine::Random random(1);
  engine::Input input(540, 1170);
  engine::AssetStore assets(fuzzing::ScratchAssets());
  auto store = engine::KeyValueStore::OpenInMemory();
  engine::ComponentRegistry registry;
  borehole::RegisterComponentTypes(registry);
  engine::Runtime runtime{clock, random, input, assets, *store, registry};
  engine::Scene scene(runtime);
  try {
    scene.Instantiate("Fuzz");
  } catch (const engine::AssetError&) {
    return 0;
  }
  engine::FrameLoop loop(scene, clock, input);
  for (int frame = 0; frame < 3; ++frame) loop.RunFrame(frame == 0 ? 0.0 : 1.0 / 60.0);
  return 0;
}
