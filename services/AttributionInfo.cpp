/*
 * Copies the engine's attribution report into a record the game can keep, and renders that record
 * as labelled lines for the log. AdjustWrapper does both each time a report arrives.
 */
#include "services/AttributionInfo.h"

#include <fmt/format.h>

#include "engine/telemetry/AttributionSdk.h"

namespace Vornel::HyperCasual {

// The strings become this object's own, so it stays valid after the report is gone.
AttributionInfo::AttributionInfo(const engine::Attribution& attribution)
    : AdId(attribution.Adid),
      Network(attribution.Network),
      AdGroup(attribution.Adgroup),
      Campaign(attribution.Campaign),
      Creative(attribution.Creative),
      ClickLabel(attribution.ClickLabel),
      TrackerName(attribution.TrackerName),
      TrackerToken(attribution.TrackerToken),
      CostType(attribution.CostType),
      CostAmount(attribution.CostAmount),
      CostCurrency(attribution.CostCurrency) {}

std::string AttributionInfo::ToLogText() const {
  std::string text = "[AttributeionInfo]\n";
  // Appends to text by reference, so the order of the calls below is the order in the log.
  const auto line = [&text](const char* name, const std::string& value) {
    text += fmt::format("\t{}: {}\n", name, value);
  };
  line("AdId", AdId);
  line("Network", Network);
  line("AdGroup", AdGroup);
  line("Campaign", Campaign);
  line("Creative", Creative);
  line("ClickLabel", ClickLabel);
  line("TrackerName", TrackerName);
  // An empty token prints as empty, so the log still tells a missing token from a hidden one.
  line("TrackerToken", TrackerToken.empty() ? std::string() : std::string("(hidden)"));
  line("CostType", CostType);
  // An absent amount prints as nothing, like a null number.
  line("CostAmount", CostAmount ? fmt::format("{}", *CostAmount) : std::string());
  line("CostCurrency", CostCurrency);
  return text;
}

}  // namespace Vornel::HyperCasual
