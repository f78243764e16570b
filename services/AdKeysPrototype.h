#pragma once

#include <optional>

#include "services/AdKeys.h"
#include "services/AdKeysSettings.h"

namespace Vornel::HyperCasual {

// The keys of this deployment, read from the settings (AdKeysSettings: the shipped
// Config/AdKeys.json and the data folder's override). Settings that cannot be read are an error
// in the log naming the file and field, and every key is then null, as the base's.
class AdKeysPrototype final : public AdKeys {
 public:
  explicit AdKeysPrototype(const engine::Runtime& runtime);
  explicit AdKeysPrototype(std::optional<AdKeysSettings> settings) : _settings(std::move(settings)) {}

  AdKey MaxSdkKey() const override { return Get(&AdKeysSettings::MaxSdkKey); }
  AdKey MaxInterstitialAdUnitId() const override { return Get(&AdKeysSettings::MaxInterstitialAdUnitId); }
  AdKey MaxRewardedAdUnitId() const override { return Get(&AdKeysSettings::MaxRewardedAdUnitId); }
  AdKey MaxBannerAdUnitId() const override { return Get(&AdKeysSettings::MaxBannerAdUnitId); }
  AdKey AdjustAppToken() const override { return Get(&AdKeysSettings::AdjustAppToken); }
  AdKey AdjustEngagementEventToken() const override { return Get(&AdKeysSettings::AdjustEngagementEventToken); }
  AdKey AdjustGenericEventToken() const override { return Get(&AdKeysSettings::AdjustGenericEventToken); }
  AdKey AdjustLevelEndEventToken() const override { return Get(&AdKeysSettings::AdjustLevelEndEventToken); }
  AdKey AdjustLevelLoopEventToken() const override { return Get(&AdKeysSettings::AdjustLevelLoopEventToken); }
  AdKey AdjustLevelStartEventToken() const override { return Get(&AdKeysSettings::AdjustLevelStartEventToken); }
  AdKey AdjustSessionStartEventToken() const override { return Get(&AdKeysSettings::AdjustSessionStartEventToken); }

 private:
  AdKey Get(std::string AdKeysSettings::*key) const {
    if (!_settings) return std::nullopt;
    return (*_settings).*key;
  }

  std::optional<AdKeysSettings> _settings;
};

// The data folder of a runtime's store (where the settings' override lives); empty for a store
// that has no file.
std::filesystem::path DataDirOf(const engine::Runtime& runtime);

}  // namespace Vornel::HyperCasual
