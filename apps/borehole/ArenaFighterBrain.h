#pragma once

#include <glm/vec3.hpp>
#include <vector>

namespace engine {
class Random;
}

namespace borehole {

// How one fighter of the arena looks to the others' brains.
struct ArenaFighterView {
  glm::vec3 Position{0.0f};
  int Side = 0;
  bool Alive = true;
};

// The arena's AI for one fighter, in the terms of a player's finger: it picks the nearest
// standing fighter of another side and holds the pointer towards it (the fighter runs at it and
// swings), lets go for a moment (it slides on, still swinging while fast), and holds again, in
// bursts whose lengths are drawn from the run's seeded generator so that fighters do not move in
// step. It looks for a new target every so often, at once when its target falls, and lets go
// when no enemy is left. Plain data in, a decision out: the arena turns the decision into
// PointerDown/PointerUp on the fighter's controller.
class ArenaFighterBrain {
 public:
  struct Settings {
    float RetargetInterval = 1.5f;         // seconds between looks for a nearer enemy
    float HoldMin = 0.5f, HoldMax = 1.3f;  // a burst of holding the pointer, seconds
    float RestMin = 0.1f, RestMax = 0.5f;  // a pause between bursts, seconds
    // Closer than this the push eases off in proportion (a finger held near the fighter), down to
    // MinPush of the full push: fighters that close in at full power bowl each other over.
    float ApproachDistance = 1.5f;
    float MinPush = 0.3f;

    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("RetargetInterval", self.RetargetInterval);
      visit("HoldMin", self.HoldMin);
      visit("HoldMax", self.HoldMax);
      visit("RestMin", self.RestMin);
      visit("RestMax", self.RestMax);
      visit("ApproachDistance", self.ApproachDistance);
      visit("MinPush", self.MinPush);
    }
  };

  struct Decision {
    bool Hold = false;
    // Direction on the floor (y = 0) towards the target while holding, else zero: unit length
    // from ApproachDistance out, shorter closer in.
    glm::vec3 Direction{0.0f};
  };

  ArenaFighterBrain(int self, const Settings& settings) : _self(self), _settings(settings) {}

  // One fixed step of `dt` seconds. Draws from `rng` only when a burst or pause begins.
  Decision Step(float dt, const std::vector<ArenaFighterView>& fighters, engine::Random& rng);

  // The nearest standing fighter of another side than `self`'s (the lower index on a tie), or -1.
  static int ChooseTarget(int self, const std::vector<ArenaFighterView>& fighters);

  int Target() const { return _target; }
  bool IsHolding() const { return _holding; }

 private:
  int _self;
  Settings _settings;
  int _target = -1;
  float _sinceRetarget = 0.0f;
  bool _holding = false;
  float _phaseLeft = 0.0f;
};

}  // namespace borehole
