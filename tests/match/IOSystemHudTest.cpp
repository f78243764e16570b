/*
 * Tests the match HUD at two levels: first the static text builders alone, then a UI manager
 * instantiated from a prefab that the fixture writes as JSON into a temporary directory. Each
 * manager test pushes stub participants, and in one case times and kill counts, into the manager,
 * then reads back row texts, colours and visibility. The stubs carry ranks chosen by the test, so
 * what is checked is how a ranking is shown, not how it is worked out.
 */
#include <gtest/gtest.h>

#include "match/IOSystemHudText.h"

namespace {

TEST(IOSystemHudTextTest, RemainingTimeRoundsUpWhileTimeIsLeft) {
  // The rule is whole seconds plus one while time is left, not a plain ceiling: 119.3 gives 120,
  // shown as 2:00, and 9.0 gives 10, shown as 0:10. Zero is the exception and stays 0:00.
  const std::pair<float, const char*> cases[] = {
      {119.3f, "2:00"}, {59.5f, "1:00"}, {0.4f, "0:01"}, {0.0f, "0:00"}, {9.0f, "0:10"}, {70.2f, "1:11"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(IOSystem::IOSystemHudText::RemainTime(seconds), text) << seconds;
}

TEST(IOSystemHudTextTest, PlaceWordsAndRows) {
  const std::pair<int, const char*> cases[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"},
                                               {11, "11th"}, {21, "21th"}, {22, "22th"}};
  for (const auto& [place, word] : cases) EXPECT_EQ(IOSystem::IOSystemHudText::PlaceWord(place), word);
  EXPECT_EQ(IOSystem::IOSystemHudText::LeaderboardRow(1, 25, "Player"), "1st 25Pts Player");
  EXPECT_EQ(IOSystem::IOSystemHudText::KillCount(3), "3 kill");
}

}  // namespace

#include "engine/core/Log.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRegistration.h"
#include "engine/ui/UIText.h"
#include "match/IOSystemUILeaderboardParticipant.h"
#include "match/IOSystemUIManager.h"
#include "match/MatchComponents.h"
#include "tests/support/TestWorld.h"

namespace {

class RankedDigger final : public IOSystem::IOSystemIParticipant {
 public:
  // Nothing here derives the rank from the score, so a test must pass values that agree.
  RankedDigger(std::string name, int score, int rank, bool player = false)
      : _name(std::move(name)), _score(score), _rank(rank), _player(player) {}
  bool IsPlayer() const override { return _player; }
  int CurrentScore() const override { return _score; }
  int CurrentRank() const override { return _rank; }
  std::string NameLabel() const override { return _name; }
  int KillParticipantCount() const override { return 0; }
  void Join() override {}
  void Leave() override {}
  void SetName(const std::string& name) override { _name = name; }
  void SetRank(int rank) override { _rank = rank; }

 private:
  std::string _name;
  int _score, _rank;
  bool _player;
};

// Image, text and row component sit on one object, so both references use the same path, such as
// Rows/One. The name is pasted in unescaped and must be plain text. The tests compare against
// these two colours: black by default, yellow for the player.
std::string Row(const char* name) {
  return std::string(R"({"name": ")") + name + R"(", "components": [
      {"type": "UIImage"}, {"type": "UIText"},
      {"type": "IOSystemUILeaderboardParticipant", "fields": {"_bgImage": {"ref": "Rows/)" + name +
         R"("}, "_text": {"ref": "Rows/)" + name + R"("},
        "_defaultBgColor": [0, 0, 0, 1], "_playerBgColor": [1, 1, 0, 1]}}]})";
}

class IOSystemUIManagerTest : public ::testing::Test {
 protected:
  IOSystemUIManagerTest() : world(dir.Path()) {
    // The JSON names component types by string, so both registrations come before Instantiate.
    engine::RegisterUIComponents(world.registry);
    IOSystem::RegisterMatchComponents(world.registry);
    dir.Write("Hud.json", std::string(R"({"name": "Hud", "components": [{"type": "IOSystemUIManager", "fields": {
        "_remainTimeText": {"ref": "Time"}, "_killCountText": {"ref": "Kills"},
        "_leaderboardParticipantNo1": {"ref": "Rows/One"}, "_leaderboardParticipantNo2": {"ref": "Rows/Two"},
        "_leaderboardParticipantNo3": {"ref": "Rows/Three"}, "_leaderboardParticipantPlayer": {"ref": "Rows/You"}}}],
      "children": [
        {"name": "Time", "components": [{"type": "UIText"}]},
        {"name": "Kills", "components": [{"type": "UIText"}]},
        {"name": "Rows", "children": [)") + Row("One") + "," + Row("Two") + "," + Row("Three") + "," + Row("You") + "]}]}");
    hud = world.GetScene().Instantiate("Hud").GetComponent<IOSystem::IOSystemUIManager>();
  }
  // Declared before world, because members are built in this order and world's constructor takes
  // the directory's path.
  testing_support::TempDir dir;
  testing_support::TestWorld world;
  IOSystem::IOSystemUIManager* hud = nullptr;
};

TEST_F(IOSystemUIManagerTest, TwoDiggersShowTwoRowsAndNoExtraRow) {
  RankedDigger player("Player", 25, 1, true), ai("Ann", 10, 2);
  // The player already holds a top-three row, so the extra row stays hidden, as does the third,
  // which has no participant.
  hud->UpdateLeaderboard({&player, &ai}, &player);
  EXPECT_TRUE(hud->Row(0)->IsVisible());
  EXPECT_EQ(hud->Row(0)->Text()->Text(), "1st 25Pts Player");
  EXPECT_EQ(hud->Row(0)->Background()->Color(), glm::vec4(1, 1, 0, 1));
  EXPECT_EQ(hud->Row(1)->Text()->Text(), "2nd 10Pts Ann");
  EXPECT_EQ(hud->Row(1)->Background()->Color(), glm::vec4(0, 0, 0, 1));
  EXPECT_FALSE(hud->Row(2)->IsVisible());
  EXPECT_FALSE(hud->PlayerRow()->IsVisible());
}

TEST_F(IOSystemUIManagerTest, APlayerOutsideTheTopThreeGetsTheExtraRow) {
  // Rank 7 among four participants shows that the label comes from CurrentRank, not from the
  // position in the list.
  RankedDigger a("A", 50, 1), b("B", 40, 2), c("C", 30, 3), player("Player", 5, 7, true);
  hud->UpdateLeaderboard({&a, &b, &c, &player}, &player);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(hud->Row(i)->IsVisible());
  ASSERT_TRUE(hud->PlayerRow()->IsVisible());
  EXPECT_EQ(hud->PlayerRow()->Text()->Text(), "7th 5Pts Player");
  EXPECT_EQ(hud->PlayerRow()->Background()->Color(), glm::vec4(1, 1, 0, 1));
  hud->UpdateRemainTime(9.0f);
  hud->UpdateKillCount(3);
  EXPECT_EQ(hud->RemainTimeText()->Text(), "0:10");
  EXPECT_EQ(hud->KillCountText()->Text(), "3 kill");
  // Each text follows every change of what it shows, however often it is asked.
  for (const auto& [seconds, text] : std::vector<std::pair<float, std::string>>{
           {8.5f, "0:09"}, {8.1f, "0:09"}, {60.0f, "1:01"}, {0.0f, "0:00"}}) {
    // 8.5 and 8.1 share one text, while 60.0 makes the time go up again, to 61 seconds.
    hud->UpdateRemainTime(seconds);
    EXPECT_EQ(hud->RemainTimeText()->Text(), text) << seconds;
  }
  // Starts with the count already shown, repeats 4, then drops to 0.
  for (int kills : {3, 4, 4, 0}) {
    hud->UpdateKillCount(kills);
    EXPECT_EQ(hud->KillCountText()->Text(), std::to_string(kills) + " kill");
  }
}

}  // namespace
