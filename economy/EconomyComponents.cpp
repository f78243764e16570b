/*
 * Hands the scene system's registry one entry per economy component, pairing a class with the
 * string key that stands for it in templates.
 */
#include "economy/EconomyComponents.h"

#include "economy/GainKeeper.h"
#include "economy/IncomeBubbleTooltip.h"
#include "economy/MoneyViews.h"
#include "economy/PurchasableItemPresenter.h"
#include "economy/PurchasableItemView.h"
#include "economy/ViderezeVazizizivManager.h"
#include "engine/scene/ComponentRegistry.h"

namespace ViderezeVaziziziv {

void RegisterEconomyComponents(engine::ComponentRegistry& registry) {
  // Each key is a plain string separate from the type argument, so renaming a class does not
  // change it, while editing a key breaks templates that use it.
  registry.Register<GainKeeper>("GainKeeper");
  registry.Register<PurchasableItemView>("PurchasableItemView");
  registry.Register<PurchasableItemPresenter>("PurchasableItemPresenter");
  registry.Register<BankNoteIcon>("BankNoteIcon");
  registry.Register<MoneyBalanceView>("MoneyBalanceView");
  registry.Register<IncomeView>("IncomeView");
  registry.Register<IncomeBubbleTooltip>("IncomeBubbleTooltip");
  registry.Register<ViderezeVazizizivManager>("ViderezeVazizizivManager");
}

}  // namespace ViderezeVaziziziv
