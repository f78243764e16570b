#pragma once

#include <optional>
#include <string>

namespace engine {
struct Attribution;
}

namespace Vornel::HyperCasual {

// Where the install came from, copied from the attribution service's report.
class AttributionInfo {
 public:
  AttributionInfo() = default;
  explicit AttributionInfo(const engine::Attribution& attribution);

  // "[AttributeionInfo]\n" and one "\t<Field>: <value>\n" line per field, in field order. A
  // tracker token is shown as "(hidden)": no token goes to the log.
  std::string ToLogText() const;

  std::string AdId;
  std::string Network;
  std::string AdGroup;
  std::string Campaign;
  std::string Creative;
  std::string ClickLabel;
  std::string TrackerName;
  std::string TrackerToken;
  std::string CostType;
  std::optional<double> CostAmount;
  std::string CostCurrency;
};

}  // namespace Vornel::HyperCasual
