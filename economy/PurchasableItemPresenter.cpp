#include "economy/PurchasableItemPresenter.h"

#include "economy/PurchasableItemView.h"
#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/ui/UIButton.h"

namespace ViderezeVaziziziv {

void PurchasableItemPresenterBase::BindFields(engine::FieldReader& fields) {
  fields.Ref("_purchasableItemViewBase", _purchasableItemViewBase);
}

void PurchasableItemPresenter::Initialize() {
  auto model = std::make_unique<PurchasableItemModel>();
  // The model is owned here and the view is a sibling in the same template, so the handler
  // cannot outlive either.
  model->OnChangedPrice.Add([this](std::int32_t price) {
    if (_purchasableItemViewBase) _purchasableItemViewBase->SetPrice(price);
  });
  Initialize(std::move(model));
  // A second Initialize must not make one click buy twice.
  _clickSubscription.Reset();
  if (_purchasableItemViewBase && _purchasableItemViewBase->Button()) {
    _clickSubscription = _purchasableItemViewBase->Button()->OnClick.Subscribe([this] { OnClickPurchaseButton(); });
  }
}

void PurchasableItemPresenter::Purchase() {
  engine::Log::Info("[PurchasableItemPresenter.Purchase]");
  if (_purchasableItemModelBase) _purchasableItemModelBase->Buy();
}

void PurchasableItemPresenter::Update() {
  if (!_purchasableItemModelBase) return;
  _purchasableItemModelBase->UpdateCanBuyState();
  if (!_purchasableItemViewBase) return;
  _purchasableItemViewBase->SetCanBuy(_purchasableItemModelBase->CanBuy());
  _purchasableItemViewBase->UpdateCurrentLevelView(_purchasableItemModelBase->CurrentLevel(),
                                                   _purchasableItemModelBase->MaxLevel());
}

}  // namespace ViderezeVaziziziv
