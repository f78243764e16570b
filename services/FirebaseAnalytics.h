#pragma once

#include "engine/scene/Component.h"
#include "services/IFirebaseWrapper.h"

namespace engine {
class AnalyticsService;
}

namespace Vornel::HyperCasual {

// This program's analytics service for Analytics: a component beside the kit that forwards to
// the runtime's telemetry (the event journal). It is initialising while the journal opens and
// ready once it has; with no telemetry, or analytics opted out, it is neither, so events go to
// the attribution wrapper only. Each event becomes one "analytics" row: its name and its
// parameters as a JSON object, keys as the attribution form names them (parameters without a
// name are left out), numbers as numbers.
class FirebaseAnalytics final : public engine::Component, public IFirebaseWrapper {
 public:
  bool Initializing() const override;
  bool Ready() const override;
  void SendEvent(const Analytics::Event& event) override;
  void SendUserProperty(const Analytics::UserProperty& userProperty) override;

 private:
  engine::AnalyticsService* Service() const;
};

// The parameters of an event as the JSON object text the journal keeps.
std::string ParametersJson(const Analytics::Event& event);

}  // namespace Vornel::HyperCasual
