#include "foundation/HiddenCommand.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/FieldReader.h"
#include "engine/ui/PointerEventSystem.h"

namespace Utilities {

void HiddenCommand::BindFields(engine::FieldReader& fields) {
  fields.Ref("camera", _camera);
  fields.Field("password", _password);
}

void HiddenCommand::Awake() {
  if (_password.empty()) {
    // With nothing to spell, every tap would "match"; the command stays silent instead.
    engine::Log::Warning("[HiddenCommand.Awake] no password is set: the command can never match");
  }
  _word.assign(_password.size(), ' ');
  _sub = engine::PointerEventSystem::Of(GetScene()).AddObserver(*this);
}

char HiddenCommand::CellDigit(glm::vec2 position, glm::ivec2 screenSize) {
  if (screenSize.x <= 0 || screenSize.y <= 0) return '\0';
  // Floor, not truncation: a point just left of or below the screen is outside, not in cell 0.
  const float column = std::floor(position.x * 3.0f / static_cast<float>(screenSize.x));
  const float row = std::floor(position.y * 3.0f / static_cast<float>(screenSize.y));
  if (!(column >= 0.0f && column <= 2.0f && row >= 0.0f && row <= 2.0f)) return '\0';
  return static_cast<char>('1' + static_cast<int>(column) + 3 * static_cast<int>(row));
}

void HiddenCommand::OnPointerEvent(const engine::PointerEventData& event) {
  // The system's press edge, rather than comparing with the last event seen: a tap that goes down
  // and up within one frame right after another such tap is still a press, and a pointer already
  // held when the command wakes (or is re-enabled) is not.
  if (!event.PressedThisFrame || _password.empty()) return;
  const char digit = CellDigit(event.Position, event.ScreenSize);
  if (digit == '\0') return;
  _word.erase(0, 1);
  _word.push_back(digit);
  if (_word == _password) onMatch.Invoke();
}

void RegisterInputComponents(engine::ComponentRegistry& registry) {
  registry.Register<HiddenCommand>("HiddenCommand");
}

}  // namespace Utilities
