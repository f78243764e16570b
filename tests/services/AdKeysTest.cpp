/*
 * Checks how the service keys are put together: values shipped with the game, overlaid field by
 * field with an optional AdKeys.json in the data folder. Each test writes its file, if it has one,
 * before running the world, and then asks AdKeys for an instance built from the world's runtime. A
 * key comes back as an optional, and the tests keep an empty key apart from a null one, which is
 * what a bad file or a missing derived class gives. The list of derived classes belongs to AdKeys
 * itself, not to a world, so a test that clears it must fill it again.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "engine/core/Log.h"
#include "services/AdKeys.h"
#include "services/AdKeysPrototype.h"
#include "services/ServiceComponents.h"
#include "tests/services/ReportingWorld.h"

namespace {

using Vornel::HyperCasual::AdKeys;

TEST(AdKeysTest, TheShippedKeysHaveATwelveCharacterAppTokenAndEveryOtherKeyEmpty) {
  testing_support::ReportingWorld world;
  world.Run();
  const auto keys = AdKeys::Instantiate(*world.runtime);
  const auto token = keys->AdjustAppToken();
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(token->size(), 12u);
  // The cast is needed because islower and isdigit are undefined for a negative char.
  for (char c : *token) EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)));
  // Pointers to the getters let one loop call them all on the same instance.
  for (auto key : {&AdKeys::MaxSdkKey, &AdKeys::MaxInterstitialAdUnitId, &AdKeys::MaxRewardedAdUnitId,
                   &AdKeys::MaxBannerAdUnitId, &AdKeys::AdjustEngagementEventToken, &AdKeys::AdjustGenericEventToken,
                   &AdKeys::AdjustLevelEndEventToken, &AdKeys::AdjustLevelLoopEventToken,
                   &AdKeys::AdjustLevelStartEventToken, &AdKeys::AdjustSessionStartEventToken}) {
    // Compared with an optional that holds a value, so a null key fails here too.
    EXPECT_EQ(((*keys).*key)(), std::optional<std::string>("")) ;
  }
}

TEST(AdKeysTest, TheDataFolderFileOverridesTheFieldsItLists) {
  testing_support::ReportingWorld world;
  world.WriteKeys(R"({"AdjustLevelEndEventToken": "end123end123"})");
  world.Run();
  const auto keys = AdKeys::Instantiate(*world.runtime);
  // The optional is compared with plain text, so a null key would fail the check rather than crash
  // it.
  EXPECT_EQ(keys->AdjustLevelEndEventToken(), "end123end123");
  EXPECT_EQ(keys->AdjustAppToken()->size(), 12u);  // the shipped value stands
}

TEST(AdKeysTest, AMalformedKeysFileNamesTheFileAndFieldQuotesNoValueAndLeavesEveryKeyNull) {
  struct Case {
    const char* text;
    const char* fragment;
  };
  // One case for each way to fail: a value of the wrong type, a misspelt field name, and text that
  // ends inside a string.
  for (const Case& c : {Case{R"({"AdjustAppToken": 12})", "field 'AdjustAppToken': expected a string"},
                        Case{R"({"AdjustAppTokn": "abc"})", "field 'AdjustAppTokn': no such field"},
                        Case{R"({"AdjustAppToken": "secretvalue9)", "not valid JSON"}}) {
    testing_support::ReportingWorld world;
    world.WriteKeys(c.text);
    world.Run();
    // Capturing starts after Run, so start-up messages cannot upset the count of exactly one
    // error.
    engine::LogCapture log;
    const auto keys = AdKeys::Instantiate(*world.runtime);
    EXPECT_FALSE(keys->AdjustAppToken().has_value()) << c.text;
    // No case mentions this key, yet it must be null as well: one bad field rejects the whole set,
    // shipped values included.
    EXPECT_FALSE(keys->AdjustGenericEventToken().has_value()) << c.text;
    ASSERT_EQ(log.Count(engine::LogLevel::Error), 1) << c.text;
    const std::string& line = log.Entries()[0].Message;
    EXPECT_NE(line.find((world.dir.Path() / "AdKeys.json").string()), std::string::npos) << line;
    EXPECT_NE(line.find(c.fragment), std::string::npos) << line;
    // The unfinished third case holds this text, so a parser message that quotes its input would
    // fail here.
    EXPECT_EQ(line.find("secretvalue9"), std::string::npos) << line;
  }
}

TEST(AdKeysTest, WithNoDerivedClassTheBaseGivesNullKeysAndSaysSoInJapanese) {
  testing_support::ReportingWorld world;
  world.Run();
  AdKeys::ClearDerivedClasses();
  engine::LogCapture log;
  const auto keys = AdKeys::Instantiate(*world.runtime);
  // Done before the first check, so the class is registered again whatever the checks below find.
  Services::RegisterServiceComponents(world.registry);  // the other tests' keys class again
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "AdKeys の派生クラスが見当たりません。"));
  EXPECT_FALSE(keys->AdjustAppToken().has_value());
  EXPECT_FALSE(keys->AdjustSessionStartEventToken().has_value());
}

}  // namespace
