#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
struct Runtime;
}

namespace Vornel::HyperCasual {

// A key: absent (null) or a string that may be empty. Empty and absent tokens both switch
// their fixed-token event off.
using AdKey = std::optional<std::string>;

// The keys of the ad-mediation and attribution services. The base has every key null; a derived
// class supplies the values, and Instantiate finds it by itself: the first class registered with
// RegisterDerivedClass (the services module registers AdKeysPrototype).
class AdKeys {
 public:
  using Factory = std::function<std::unique_ptr<AdKeys>(const engine::Runtime&)>;

  virtual ~AdKeys() = default;

  virtual AdKey MaxSdkKey() const { return std::nullopt; }
  virtual AdKey MaxInterstitialAdUnitId() const { return std::nullopt; }
  virtual AdKey MaxRewardedAdUnitId() const { return std::nullopt; }
  virtual AdKey MaxBannerAdUnitId() const { return std::nullopt; }
  virtual AdKey AdjustAppToken() const { return std::nullopt; }
  virtual AdKey AdjustEngagementEventToken() const { return std::nullopt; }
  virtual AdKey AdjustGenericEventToken() const { return std::nullopt; }
  virtual AdKey AdjustLevelEndEventToken() const { return std::nullopt; }
  virtual AdKey AdjustLevelLoopEventToken() const { return std::nullopt; }
  virtual AdKey AdjustLevelStartEventToken() const { return std::nullopt; }
  virtual AdKey AdjustSessionStartEventToken() const { return std::nullopt; }

  // An instance of the first derived class registered, built from the runtime's settings; with
  // none, logs "AdKeys の派生クラスが見当たりません。" and gives a plain AdKeys.
  static std::unique_ptr<AdKeys> Instantiate(const engine::Runtime& runtime);

  // Makes a derived class known under its name; a second registration of a name changes nothing.
  static void RegisterDerivedClass(const std::string& name, Factory factory);
  // Forgets every derived class (tests of the missing-class path).
  static void ClearDerivedClasses();
};

}  // namespace Vornel::HyperCasual
