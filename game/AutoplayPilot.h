#pragma once

#include <cstdint>
#include <glm/vec2.hpp>

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "mine/InfiniteMineManager.h"

namespace engine {
class Scene;
}  // namespace engine

namespace Game {

class Level;
class Participant;

// A bot that plays the player's digger through the same path a finger takes: it is a pointer
// source, so what it does goes through the input controller and the player controller exactly as a
// drag would. Like a finger, it re-aims a few times a second (every kAimInterval of the clock it
// is polled with, at the first poll after it is due), not every frame: it then looks at the match and wishes
// to go toward nearby blocks worth score (and toward recovery when hurt) and away from bigger diggers close
// by. Every frame it turns part of the way toward that wish and holds one finger down, dragged from the
// screen centre in the direction it faces. Outside play it lifts the finger, and it aims afresh on
// the first frame of play.
//
// Deterministic: it draws no random numbers, so a seeded run with the bot repeats line for line.
// The scene and input are observed and must outlive the source.
class AutoplayPilot final : public engine::PointerSource {
 public:
  AutoplayPilot(const engine::Scene& scene, const engine::Input& input) : _scene(scene), _input(input) {}

  // Seconds between two looks at the match.
  static constexpr double kAimInterval = 0.1;

  engine::PointerState Poll(double time) override;

  // The direction the bot steers in now (unit length, or zero when it lets go).
  glm::vec2 Heading() const { return _heading; }
  // How many times it has looked at the match so far.
  std::uint64_t LookCount() const { return _lookCount; }

 private:
  // Where the bot wants to go from the player's position: the wish of the last look, looked again
  // when it is due. False when there is no match to play.
  bool ChooseHeading(double time, glm::vec2& heading);
  // A fresh look: the pull of the blocks around and the push of bigger diggers (unit length).
  glm::vec2 Weigh(const Level& level, const Participant& player, double time);

  const engine::Scene& _scene;
  const engine::Input& _input;
  glm::vec2 _heading{0.0f};
  bool _held = false;
  // The wish of the last look and when the next is due; no wish outside play.
  glm::vec2 _wish{0.0f};
  bool _hasWish = false;
  double _nextAimTime = 0.0;
  std::uint64_t _lookCount = 0;
  // Main is looked up once and then by id: a scan of every component each frame would cost more
  // than the bot's whole decision.
  engine::ObjectId _mainObject = 0;
  // Kept between frames so the bot's look around allocates nothing once warm.
  MineSytem::MineBlocksInRange _blocksInRange;
};

}  // namespace Game
