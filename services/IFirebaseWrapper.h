#pragma once

#include "services/Analytics.h"

namespace Vornel::HyperCasual {

// The analytics service as Analytics sees it. The host supplies the implementation and attaches
// it with Analytics::SetFirebase; this program's own is FirebaseAnalytics.
class IFirebaseWrapper {
 public:
  virtual ~IFirebaseWrapper() = default;
  virtual bool Initializing() const = 0;
  virtual bool Ready() const = 0;
  virtual void SendEvent(const Analytics::Event& event) = 0;
  virtual void SendUserProperty(const Analytics::UserProperty& userProperty) = 0;
};

}  // namespace Vornel::HyperCasual
