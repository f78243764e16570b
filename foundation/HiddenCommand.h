#pragma once

#include <glm/vec2.hpp>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/IPointerObserver.h"

namespace engine {
class Camera;
}

namespace Utilities {

// A hidden tap code: the screen is cut into 3 x 3 cells numbered like a calculator's keypad,
// '1' + column + 3 * row with row 0 at the bottom ('1' bottom left, '9' top right), and tapping
// the cells of the password in order raises onMatch (a developer menu, a cheat).
//
// It watches the scene's pointer events as an observer (engine::PointerEventSystem) and never
// consumes them: a tap on the code's cells still reaches the button under it. Only presses count:
// the cell a press goes down in is the tap, whatever the pointer does until it is released. The
// last taps are kept as many as the password has characters, so the code matches wherever it
// ends in a longer run of taps, and again each time it is completed.
//
// Joins the chain when it wakes and leaves it when destroyed; while the component or its object
// is inactive it sees nothing.
class HiddenCommand final : public engine::Component, public engine::IPointerObserver {
 public:
  HiddenCommand() = default;
  explicit HiddenCommand(std::string password) : _password(std::move(password)) {}

  // Template fields: "password" (the code, digits '1' to '9'), "camera" (the camera whose screen
  // the cells divide, kept for the scene's tools; the cells are always the whole screen).
  void BindFields(engine::FieldReader& fields) override;
  void Awake() override;
  void OnPointerEvent(const engine::PointerEventData& event) override;

  // The cell digit of a screen position ('1' .. '9'), or '\0' outside the screen (or for a
  // screen without area).
  static char CellDigit(glm::vec2 position, glm::ivec2 screenSize);

  const std::string& Password() const { return _password; }
  // The last taps, oldest first; blanks stand for taps not made yet.
  const std::string& Word() const { return _word; }
  engine::Camera* EventCamera() const { return _camera; }

  // Raised each time the last taps spell the password. An empty password never matches.
  engine::Event<> onMatch;

 private:
  engine::Camera* _camera = nullptr;
  std::string _password;
  std::string _word;
  engine::EventSubscription _sub;
};

// Registers "HiddenCommand".
void RegisterInputComponents(engine::ComponentRegistry& registry);

}  // namespace Utilities
