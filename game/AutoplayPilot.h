#pragma once

#include <glm/vec2.hpp>

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "mine/InfiniteMineManager.h"

namespace engine {
class Scene;
}  // namespace engine

namespace Game {

// A bot that plays the player's digger through the same path a finger takes: it is a pointer
// source, so what it does goes through the input controller and the player controller exactly as a
// drag would. Each frame it looks at the match: it steers toward nearby blocks worth score (and
// toward recovery when hurt) and away from bigger diggers close by, and holds one finger down,
// dragged from the screen centre in that direction. Outside play it lifts the finger.
//
// Deterministic: it draws no random numbers, so a seeded run with the bot repeats line for line.
// The scene and input are observed and must outlive the source.
class AutoplayPilot final : public engine::PointerSource {
 public:
  AutoplayPilot(const engine::Scene& scene, const engine::Input& input) : _scene(scene), _input(input) {}

  engine::PointerState Poll(double time) override;

  // The direction the bot steers in now (unit length, or zero when it lets go).
  glm::vec2 Heading() const { return _heading; }

 private:
  // Where the bot wants to go from the player's position; zero when there is no match to play.
  bool ChooseHeading(double time, glm::vec2& heading);

  const engine::Scene& _scene;
  const engine::Input& _input;
  glm::vec2 _heading{0.0f};
  bool _held = false;
  // Main is looked up once and then by id: a scan of every component each frame would cost more
  // than the bot's whole decision.
  engine::ObjectId _mainObject = 0;
  // Kept between frames so the bot's look around allocates nothing once warm.
  MineSytem::MineBlocksInRange _blocksInRange;
};

}  // namespace Game
