#pragma once

namespace engine {
class ComponentRegistry;
}

namespace ViderezeVaziziziv {

// Registers the economy's components under the names templates use: "GainKeeper",
// "PurchasableItemView", "PurchasableItemPresenter", "MoneyBalanceView", "BankNoteIcon",
// "IncomeView", "IncomeBubbleTooltip", "ViderezeVazizizivManager". After the UI and render
// components, whose labels and images these refer to.
void RegisterEconomyComponents(engine::ComponentRegistry& registry);

}  // namespace ViderezeVaziziziv
