#pragma once

#include <memory>

#include "economy/PurchasableItemModel.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace ViderezeVaziziziv {

class PurchasableItemViewBase;

// Joins one upgrade's model to its buy button. The presenter owns the model (a new one on every
// Initialize); the view is an observer set by the template.
class PurchasableItemPresenterBase : public engine::Component {
 public:
  virtual PurchasableItemModelBase* Model() const { return _purchasableItemModelBase.get(); }
  virtual PurchasableItemViewBase* View() const { return _purchasableItemViewBase; }
  // Takes the model, dropping the one held before (and with it every handler on its events).
  virtual void Initialize(std::unique_ptr<PurchasableItemModelBase> model) {
    _purchasableItemModelBase = std::move(model);
  }

  void SetView(PurchasableItemViewBase* view) { _purchasableItemViewBase = view; }
  // Template field: _purchasableItemViewBase (ref to a PurchasableItemView).
  void BindFields(engine::FieldReader& fields) override;

 protected:
  PurchasableItemViewBase* _purchasableItemViewBase = nullptr;
  std::unique_ptr<PurchasableItemModelBase> _purchasableItemModelBase;
};

// Turns clicks into buy requests and mirrors the model into the view every frame.
class PurchasableItemPresenter final : public PurchasableItemPresenterBase {
 public:
  using PurchasableItemPresenterBase::Initialize;
  // A new PurchasableItemModel whose prices go to the view, and the view's button wired to
  // OnClickPurchaseButton (once, however often this runs). The economy initialises the model
  // afterwards, which shows the first price.
  void Initialize();
  // Logs "[PurchasableItemPresenter.Purchase]" and asks the model to buy (accepted only when
  // affordable).
  void Purchase();
  void OnClickPurchaseButton() { Purchase(); }

  // Every frame: affordability, then the view's background and level.
  void Update() override;

 private:
  engine::EventSubscription _clickSubscription;
};

}  // namespace ViderezeVaziziziv
