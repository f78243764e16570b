#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {
class AssetStore;
}

namespace Vornel::HyperCasual {

// The deployment settings of the ad and reporting services: the keys, the collector address and
// the opt-out flag. They ship in assets/Config/AdKeys.json; a file of the same name in the data
// folder overrides the fields it lists. Values are never logged.
struct AdKeysSettings {
  static constexpr const char* kAssetPath = "Config/AdKeys";
  static constexpr const char* kFileName = "AdKeys.json";

  std::string MaxSdkKey;
  std::string MaxInterstitialAdUnitId;
  std::string MaxRewardedAdUnitId;
  std::string MaxBannerAdUnitId;
  std::string AdjustAppToken;
  std::string AdjustEngagementEventToken;
  std::string AdjustGenericEventToken;
  std::string AdjustLevelEndEventToken;
  std::string AdjustLevelLoopEventToken;
  std::string AdjustLevelStartEventToken;
  std::string AdjustSessionStartEventToken;
  // Where the event journal is posted; empty: nowhere.
  std::string CollectorUrl;
  bool AnalyticsOptOut = false;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("MaxSdkKey", self.MaxSdkKey);
    visit("MaxInterstitialAdUnitId", self.MaxInterstitialAdUnitId);
    visit("MaxRewardedAdUnitId", self.MaxRewardedAdUnitId);
    visit("MaxBannerAdUnitId", self.MaxBannerAdUnitId);
    visit("AdjustAppToken", self.AdjustAppToken);
    visit("AdjustEngagementEventToken", self.AdjustEngagementEventToken);
    visit("AdjustGenericEventToken", self.AdjustGenericEventToken);
    visit("AdjustLevelEndEventToken", self.AdjustLevelEndEventToken);
    visit("AdjustLevelLoopEventToken", self.AdjustLevelLoopEventToken);
    visit("AdjustLevelStartEventToken", self.AdjustLevelStartEventToken);
    visit("AdjustSessionStartEventToken", self.AdjustSessionStartEventToken);
    visit("CollectorUrl", self.CollectorUrl);
    visit("AnalyticsOptOut", self.AnalyticsOptOut);
  }
};

// Reads the shipped file from the assets and the data folder's override (when `dataDir` is not
// empty and holds one). A missing, malformed or mistyped file gives no settings and `error`
// names the file and the field; the message never quotes a value.
std::optional<AdKeysSettings> ReadAdKeysSettings(const engine::AssetStore& assets, const std::filesystem::path& dataDir,
                                                 std::string& error);

}  // namespace Vornel::HyperCasual
