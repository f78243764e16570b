#include "match/IOSystemManager.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "match/CSVReader.h"
#include "tests/support/TestWorld.h"

namespace {

using IOSystem::IOSystemIParticipant;

// Counts its joins and leaves and keeps the last rank it was given, so a test can see what the
// manager called.
class FakeDigger final : public IOSystemIParticipant {
 public:
  FakeDigger(std::string name, int score, bool player = false) : _name(std::move(name)), score(score), _player(player) {}
  bool IsPlayer() const override { return _player; }
  int CurrentScore() const override { return score; }
  int CurrentRank() const override { return rank; }
  std::string NameLabel() const override { return _name; }
  int KillParticipantCount() const override { return 0; }
  void Join() override { ++joins; }
  void Leave() override { ++leaves; }
  void SetName(const std::string& name) override { _name = name; }
  void SetRank(int r) override { rank = r; }
  std::string _name;
  int score;
  int rank = 0;
  int joins = 0, leaves = 0;
  bool _player;
};

class IOSystemManagerTest : public ::testing::Test {
 protected:
  IOSystemManagerTest() {
    manager = &world.GetScene().CreateObject("Match").AddComponent<IOSystem::IOSystemManager>();
    world.Frames(1);
  }
  // Declared before the world, so it captures messages from the world's construction on and is
  // destroyed after it.
  engine::LogCapture log;
  testing_support::TestWorld world;
  IOSystem::IOSystemManager* manager = nullptr;
};

TEST_F(IOSystemManagerTest, CsvRowsSplitPlainlyAndKeepEmptyParts) {
  // A line feed separates rows and does not end them, so the last one opens a fourth row with a
  // single empty part. In the same way ,x, has three parts.
  const auto rows = IOSystem::CSVReader::ParseCsvText("Ann,1\nBo\n,x,\n");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Ann", "1"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"", "x", ""}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{""}));
}

TEST_F(IOSystemManagerTest, NamesCycleWhenTheyRunOutAndATrailingLineFeedGivesAnEmptyName) {
  manager->SetNamesText("Ann\nBo");
  const std::string first = manager->GetParticipantName();
  const std::string second = manager->GetParticipantName();
  EXPECT_NE(first, second);
  EXPECT_EQ(manager->GetParticipantName(), first);  // a third AI digger shares the first one's name

  manager->SetNamesText("Ann\nBo\n");
  // Asking for 10 gives just the 3 there are, without repeats; the third is the empty text after
  // the last line feed.
  const auto names = manager->GetParticipantNames(10);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string()), 1);
}

TEST_F(IOSystemManagerTest, RanksRefreshAtTheIntervalAndTheLastDiggerStandingIsSeenThen) {
  FakeDigger player("Player", 5, true), ai1("A", 9), ai2("B", 1);
  manager->Join(&player);
  manager->Join(&ai1);
  manager->Join(&ai2);
  EXPECT_EQ(player.joins, 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[IOSystemManager.Join] join participant: B, participants count: 3"));
  // The first call refreshes at once, and scores 9, 5 and 1 give ranks 1, 2 and 3 whatever the
  // order of joining.
  manager->UpdateUIPlaying();
  EXPECT_EQ(ai1.rank, 1);
  EXPECT_EQ(player.rank, 2);
  EXPECT_EQ(ai2.rank, 3);
  EXPECT_FALSE(manager->IsPlayerFirstRank());

  manager->Leave(&ai1);
  manager->Leave(&ai2);
  EXPECT_EQ(ai1.leaves, 1);
  manager->UpdateUIPlaying();  // same frame: no refresh yet
  EXPECT_FALSE(manager->IsOnlyAlivePlayer());
  world.Frames(30);  // exactly 0.5 s later: still not strictly past the interval
  manager->UpdateUIPlaying();
  EXPECT_FALSE(manager->IsOnlyAlivePlayer());
  // One more frame makes 31 / 60 s, about 0.517 s, which is past the interval.
  world.Frames(1);
  manager->UpdateUIPlaying();
  EXPECT_TRUE(manager->IsOnlyAlivePlayer());
  EXPECT_EQ(ai1.rank, 1);  // a digger that left keeps its last rank
}

TEST_F(IOSystemManagerTest, CountdownEndsOnceAndRemainingTimeNeverGoesNegative) {
  // Before Begin() no time remains and yet the match has not ended, so zero seconds alone must not
  // be read as the end.
  EXPECT_EQ(manager->RemainSeconds(), 0.0f);
  EXPECT_FALSE(manager->IsEnded());
  manager->Begin();  // at time 0: the start is taken 0.01 s early, below zero, and must still end
  const float begin = world.clock.Time();
  int flaggedFrames = 0;
  float flaggedAt = -1.0f;
  // Runs 125 s, some 5 s past the end, so that a flag raised a second time would be counted.
  for (int i = 0; i < 60 * 125; ++i) {
    world.Frames(1);
    manager->ManualUpdate();
    if (manager->IsEndedFlagged()) {
      ++flaggedFrames;
      flaggedAt = world.clock.Time() - begin;
    }
    ASSERT_GE(manager->RemainSeconds(), 0.0f);
  }
  EXPECT_EQ(flaggedFrames, 1);
  // The start lies 0.01 s back, so the end is due 119.99 s after Begin(). It is noticed on the
  // first frame after that, hence the upper bound of one frame more.
  EXPECT_GT(flaggedAt, 119.99f);
  EXPECT_LT(flaggedAt, 119.99f + 1.0f / 60.0f + 1e-3f);
  EXPECT_EQ(manager->RemainSeconds(), 0.0f);
}

TEST_F(IOSystemManagerTest, AnEmptyNamesFileIsRefusedNamingTheAsset) {
  testing_support::TempDir dir;
  // Splitting this text leaves only empty names, which counts as having none, although one empty
  // name among real ones is accepted.
  dir.Write("Text/Names.csv", "\n");
  dir.Write("Levels/Match.json", R"({"name": "Match", "components": [{"type": "IOSystemManager", "fields": {
    "_dummyParticipantNamesAsset": {"text": "Text/Names.csv"}}}]})");
  testing_support::TestWorld other(dir.Path());
  other.registry.Register<IOSystem::IOSystemManager>("IOSystemManager");
  try {
    // The names are checked while the scene is being built, so the error comes from here and not
    // from the first request for a name.
    other.GetScene().Instantiate("Levels/Match");
    ADD_FAILURE() << "no error";
  } catch (const engine::AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("'Text/Names.csv' holds no names"), std::string::npos) << e.what();
  }
}

}  // namespace
