// The --input parser: any bytes are either a script or an InputScriptError naming the line; the
// events of a script that parses replay to positions on the screen and never leave it.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/input/Input.h"
#include "engine/input/ScriptedPointerSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  engine::PointerScript script;
  try {
    script = engine::ReadPointerScript(in, "fuzz.txt");
  } catch (const engine::InputScriptError& e) {
    // An error quotes at most 200 characters of the line, plus its own words.
    if (std::string(e.what()).size() > 600) std::abort();
    return 0;
  }
  const glm::ivec2 screen = script.Screen.value_or(glm::ivec2(540, 1170));
  if (screen.x <= 0 || screen.y <= 0 || screen.x > engine::kMaxScreenSide || screen.y > engine::kMaxScreenSide) {
    std::abort();
  }
  double last = 0.0;
  for (const auto& event : script.Events) {
    if (!(event.Time >= last)) std::abort();
    last = event.Time;
  }
  engine::Input input(screen.x, screen.y);
  input.SetSource(std::make_unique<engine::ScriptedPointerSource>(script.Events, script.Pointer));
  const double end = script.Events.empty() ? 0.0 : std::min(script.Events.back().Time, 100.0);
  for (double t = 0.0; t <= end + 0.05; t += 0.05) {
    input.PollFrame(t);
    const glm::vec2 p = input.MousePosition();
    if (!(p.x >= 0.0f && p.y >= 0.0f && p.x <= screen.x && p.y <= screen.y)) std::abort();
    for (int i = 0; i < input.TouchCount(); ++i) {
      const glm::vec2 q = input.GetTouch(i).Position;
      if (!(q.x >= 0.0f && q.y >= 0.0f && q.x <= screen.x && q.y <= screen.y)) std::abort();
    }
  }
  return 0;
}
