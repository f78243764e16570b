// The arena fight's bookkeeping on its own: when a round is over and who won it, and how an AI
// brain picks its enemy and turns it into a held or lifted finger.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "apps/borehole/ArenaFighterBrain.h"
#include "apps/borehole/ArenaRound.h"
#include "engine/core/Random.h"

namespace {

using borehole::ArenaFighterBrain;
using borehole::ArenaFighterView;
using borehole::ArenaRound;

TEST(ArenaRoundTest, EndsOnceAtMostOneSideStands) {
  struct Case {
    const char* name;
    std::vector<int> deaths;  // fighters (Blue 0, 1; Red 2, 3; Green 4) killed before the step
    bool ends;
    std::string winner;
    int survivors;
    int playerAlive;
  };
  const Case cases[] = {
      {"nobody down", {}, false, "", 0, 0},
      {"one of each side down", {1, 3}, false, "", 0, 0},
      {"two sides of three down", {2, 3, 4}, true, "Blue", 2, 1},
      {"the player's side down", {0, 1, 4}, true, "Red", 2, 0},
      {"everybody down together", {0, 1, 2, 3, 4}, true, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArenaRound round(3, {"Blue", "Red", "Green"}, 60.0f);
    // Fighters are numbered in the order they are added, and the indices in `deaths` rely on it.
    // The first argument is an index into the side names above, so this one and the next are Blue.
    round.AddFighter(0, true);
    round.AddFighter(0, false);
    round.AddFighter(1, false);
    round.AddFighter(1, false);
    round.AddFighter(2, false);
    for (int fighter : c.deaths) round.MarkDead(fighter);
    // Equal strength for every side and a step far below the 60 s limit leave the deaths alone to
    // decide the outcome.
    const auto strength = [](int) { return 1.0f; };
    EXPECT_EQ(round.Step(0.5f, strength), c.ends);
    EXPECT_EQ(round.IsEnded(), c.ends);
    // An unfinished round has no result to check, so the winner and counts in those rows are only
    // placeholders.
    if (!c.ends) continue;
    EXPECT_FALSE(round.Step(0.5f, strength)) << "a round ends once";
    EXPECT_EQ(round.Record().Round, 3);
    EXPECT_EQ(round.Record().Winner, c.winner);
    EXPECT_EQ(round.Record().EndedBy, "one_side_left");
    EXPECT_EQ(round.Record().Survivors, c.survivors);
    EXPECT_EQ(round.Record().PlayerAlive, c.playerAlive);
    EXPECT_FLOAT_EQ(round.Record().Duration, 0.5f) << "the clock stops at the end";
  }
}

TEST(ArenaRoundTest, AtTheTimeLimitTheSideWithMostOfItsBodiesLeftWinsAndATieIsADraw) {
  for (const auto& [blue, red, winner] : {std::tuple{0.8f, 0.5f, "Blue"}, std::tuple{0.3f, 0.5f, "Red"}, std::tuple{0.5f, 0.5f, ""}}) {
    ArenaRound round(1, {"Blue", "Red"}, 2.0f);
    round.AddFighter(0, true);
    round.AddFighter(1, false);
    // Nobody dies here, so strength alone picks the winner and both fighters count as survivors in
    // all three cases.
    const auto strength = [&](int side) { return side == 0 ? blue : red; };
    // Counts only the steps that return false: seven reach 1.75 s, and the eighth reaches 2 s and
    // ends the loop. Quarters add up exactly in floating point, so the count needs no tolerance.
    int steps = 0;
    while (!round.Step(0.25f, strength)) ++steps;
    EXPECT_EQ(steps, 7) << "ends in the step that reaches 2 s";
    EXPECT_EQ(round.Record().EndedBy, "time_up");
    EXPECT_EQ(round.Record().Winner, winner);
    EXPECT_EQ(round.Record().Survivors, 2);
  }
}

TEST(ArenaFighterBrainTest, ChoosesTheNearestStandingEnemyOnTheFloor) {
  // 0 and 1 are Blue, 2, 3 and 4 Red; heights do not count, only the floor distance.
  std::vector<ArenaFighterView> fighters = {
      {{0, 0, 0}, 0, true}, {{0.5f, 0, 0}, 0, true}, {{3, 0, 0}, 1, true}, {{0, 9, 2}, 1, true}, {{-1.5f, 0, 0}, 1, true},
  };
  // From fighter 0 the enemies are 3, 2 and 1.5 away on the floor, so 4 wins; fighter 1 is only
  // 0.5 away.
  EXPECT_EQ(ArenaFighterBrain::ChooseTarget(0, fighters), 4) << "its own side's nearer fighter is no enemy";
  EXPECT_EQ(ArenaFighterBrain::ChooseTarget(2, fighters), 1);
  fighters[4].Alive = false;
  // Fighter 3 is 2 away on the floor but over 9 in space, so counting its height would pick
  // fighter 2, at 3.
  EXPECT_EQ(ArenaFighterBrain::ChooseTarget(0, fighters), 3);
  fighters[4] = {{-2, 0, 0}, 1, true};
  fighters[3].Position = {2, 0, 0};
  EXPECT_EQ(ArenaFighterBrain::ChooseTarget(0, fighters), 3) << "a tie goes to the lower index";
  fighters[2].Alive = fighters[3].Alive = fighters[4].Alive = false;
  EXPECT_EQ(ArenaFighterBrain::ChooseTarget(0, fighters), -1);
  // An index past the end of the list gives no target.
  EXPECT_EQ(ArenaFighterBrain::ChooseTarget(7, fighters), -1);
}

TEST(ArenaFighterBrainTest, HoldsTowardsItsTargetInBurstsAndLetsGoWhenNoEnemyStands) {
  std::vector<ArenaFighterView> fighters = {{{0, 0, 0}, 0, true}, {{3, 0, 4}, 1, true}};
  ArenaFighterBrain::Settings settings;
  // Equal minimum and maximum fix the lengths, so the random draws cannot change the counts below.
  settings.HoldMin = settings.HoldMax = 0.5f;
  settings.RestMin = settings.RestMax = 0.2f;
  ArenaFighterBrain brain(0, settings);
  engine::Random rng(1);
  int held = 0, lifted = 0, switches = 0;
  bool last = false;
  for (int step = 0; step < 70; ++step) {  // 1.4 s: two bursts and two pauses
    const ArenaFighterBrain::Decision d = brain.Step(0.02f, fighters, rng);
    if (d.Hold) {
      ++held;
      // The offset (3, 0, 4) has length 5, which makes the unit direction (0.6, 0, 0.8).
      EXPECT_NEAR(d.Direction.x, 0.6f, 1e-5f);
      EXPECT_NEAR(d.Direction.z, 0.8f, 1e-5f);
    } else {
      ++lifted;
      EXPECT_EQ(d.Direction, glm::vec3(0.0f));
    }
    if (step > 0 && d.Hold != last) ++switches;
    last = d.Hold;
  }
  EXPECT_EQ(brain.Target(), 1);
  // A cycle is 25 held steps and 10 lifted ones, and 70 steps make two cycles. The margin of 2
  // allows for rounding where the phases change.
  EXPECT_NEAR(held, 50, 2);
  EXPECT_NEAR(lifted, 20, 2);
  EXPECT_GE(switches, 3);
  // The target is looked up afresh in the next step, so a dead enemy is dropped at once.
  fighters[1].Alive = false;
  const ArenaFighterBrain::Decision d = brain.Step(0.02f, fighters, rng);
  EXPECT_FALSE(d.Hold);
  EXPECT_EQ(brain.Target(), -1);
}

}  // namespace
