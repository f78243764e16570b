/*
 * Turns one frame of touch or mouse input into a pointer event, passes it to the observers and
 * then works out button clicks. Process compares the input with the state kept from its previous
 * call to find presses and releases, and a click needs both to resolve to the same button. Hit
 * tests walk the canvases bottom first, let the last match win, and climb from the object hit to a
 * button. EndFrame does nothing when Process has already run in the current frame.
 */
#include "engine/ui/PointerEventSystem.h"

#include <algorithm>
#include <optional>

#include "engine/core/Clock.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace engine {

namespace {

glm::vec2 ScreenOf(const Input& input) {
  return glm::vec2(static_cast<float>(input.ScreenWidth()), static_cast<float>(input.ScreenHeight()));
}

// Whether the object catches the pointer: an enabled image or label that is a raycast target, or a
// button with nothing drawn on its object (so a bare button still works).
bool IsRaycastTarget(const SceneObject& object) {
  // A disabled image or label still counts as a graphic, so a button whose only image is disabled
  // is not hit over its own rectangle.
  bool hasGraphic = false;
  bool hasButton = false;
  for (const auto& component : object.Components()) {
    if (component->IsDestroying()) continue;
    if (const auto* image = dynamic_cast<const UIImage*>(component.get())) {
      hasGraphic = true;
      if (image->IsEnabled() && image->IsRaycastTarget()) return true;
    } else if (const auto* text = dynamic_cast<const UIText*>(component.get())) {
      hasGraphic = true;
      if (text->IsEnabled() && text->IsRaycastTarget()) return true;
    } else if (const auto* button = dynamic_cast<const UIButton*>(component.get())) {
      hasButton = hasButton || button->IsEnabled();
    }
  }
  return hasButton && !hasGraphic;
}

void Walk(SceneObject& object, const LayoutSpace& space, Canvas& canvas, glm::vec2 point,
          PointerEventSystem::RaycastHit& best) {
  // Returning here drops the whole subtree, so children of an inactive object are not hit either.
  if (!object.IsActiveSelf() || object.IsDestroying()) return;
  const bool isRoot = &object == &canvas.Object();
  // A nested canvas is a layer of its own, walked in its own turn.
  if (!isRoot && object.GetComponent<Canvas>()) return;
  // An object without a UIRect cannot be hit itself, but it hands its parent's space on unchanged,
  // so elements below it are still placed.
  LayoutSpace children = space;
  std::optional<ScreenRect> rect;
  if (isRoot) {
    // The canvas's own object covers the whole canvas; a UIRect on it is not consulted, which
    // matches UIRect::ScreenRectFor.
    rect = ScreenRect{space.ToScreen.Apply(space.Rect.Min), space.ToScreen.Apply(space.Rect.Max)};
  } else if (const UIRect* element = object.GetComponent<UIRect>()) {
    const UIRect::Placement placement = element->PlaceIn(space);
    rect = placement.Screen;
    children = placement.Children;
  }
  // Drawing order is depth first, so a later hit is drawn over an earlier one.
  if (rect && rect->Contains(point) && IsRaycastTarget(object)) best = {&object, &canvas, *rect};
  // Children are tested even when the point is outside this object's rectangle, since they may
  // extend beyond it.
  for (Transform* child : object.GetTransform().Children())
    Walk(child->Object(), children, canvas, point, best);
}

}  // namespace

PointerEventSystem& PointerEventSystem::Of(Scene& scene) {
  if (auto* system = scene.GetSystem<PointerEventSystem>()) return *system;
  return scene.AddSystem<PointerEventSystem>(scene);
}

EventSubscription PointerEventSystem::AddObserver(IPointerObserver& observer) {
  return _chain.Subscribe([&observer](const PointerEventData& event) {
    // Tested at each event, not once at subscription, so enabling or disabling the observer takes
    // effect with the next event. The lambda holds a plain reference, so the subscription must end
    // before the observer does.
    if (const auto* component = dynamic_cast<const Component*>(&observer)) {
      if (!component->IsActiveAndEnabled()) return;
    }
    observer.OnPointerEvent(event);
  });
}

void PointerEventSystem::AddCanvas(Canvas& canvas) {
  if (std::find(_canvases.begin(), _canvases.end(), &canvas) == _canvases.end()) _canvases.push_back(&canvas);
}

void PointerEventSystem::RemoveCanvas(Canvas& canvas) {
  _canvases.erase(std::remove(_canvases.begin(), _canvases.end(), &canvas), _canvases.end());
}

std::vector<Canvas*> PointerEventSystem::CanvasesInDrawOrder() const {
  std::vector<Canvas*> order;
  for (Canvas* canvas : _canvases) {
    if (canvas->IsActiveAndEnabled()) order.push_back(canvas);
  }
  // Stable: canvases that tie keep the order they woke in.
  std::stable_sort(order.begin(), order.end(), [](const Canvas* a, const Canvas* b) {
    const bool aOverlay = a->EffectiveRenderMode() == CanvasRenderMode::ScreenSpaceOverlay;
    const bool bOverlay = b->EffectiveRenderMode() == CanvasRenderMode::ScreenSpaceOverlay;
    // The render mode outranks the sorting order: an overlay canvas with order 0 is still drawn
    // over a non-overlay canvas with order 50.
    if (aOverlay != bOverlay) return bOverlay;
    return a->SortingOrder() < b->SortingOrder();
  });
  return order;
}

PointerEventSystem::RaycastHit PointerEventSystem::RaycastFor(glm::vec2 screenPosition,
                                                              glm::vec2 screenPixels) const {
  RaycastHit best;
  for (Canvas* canvas : CanvasesInDrawOrder()) {
    Walk(canvas->Object(), canvas->RootSpaceFor(screenPixels), *canvas, screenPosition, best);
  }
  return best;
}

PointerEventSystem::RaycastHit PointerEventSystem::Raycast(glm::vec2 screenPosition) const {
  return RaycastFor(screenPosition, ScreenOf(_scene.GetRuntime().Input));
}

UIButton* PointerEventSystem::ButtonAt(glm::vec2 screenPosition) const {
  return ButtonFor(Raycast(screenPosition).Object);
}

// Climbs from the hit object towards the root and returns the first active and enabled button. It
// ignores whether the button is interactable, so a non-interactable one takes the hit instead of
// letting it through to a button above.
UIButton* PointerEventSystem::ButtonFor(SceneObject* hit) const {
  if (!hit) return nullptr;
  const Canvas* canvas = hit->GetComponentInParent<Canvas>();
  for (Transform* t = &hit->GetTransform(); t; t = t->Parent()) {
    for (const auto& component : t->Object().Components()) {
      auto* button = dynamic_cast<UIButton*>(component.get());
      if (button && button->IsActiveAndEnabled()) return button;
    }
    // The break comes after the components were checked, so a button on the canvas's own object is
    // found, but nothing above that canvas is.
    if (canvas && &t->Object() == &canvas->Object()) break;
  }
  return nullptr;
}

// Finds the remembered button again through its object's id. The stored address is only compared,
// never dereferenced, so a button destroyed since the press gives null.
UIButton* PointerEventSystem::PressedButton() const {
  SceneObject* object = _scene.Find(_pressedObject);
  if (!object) return nullptr;
  for (const auto& component : object->Components()) {
    if (component.get() == _pressedButton && !component->IsDestroying())
      return static_cast<UIButton*>(component.get());
  }
  return nullptr;
}

void PointerEventSystem::EndFrame() {
  // Process records the frame it handled, so a scene that already called it in this frame does not
  // get the same press or release twice.
  if (_processedFrame == _scene.GetRuntime().Time.FrameCount()) return;
  Process(_scene.GetRuntime().Input);
}

void PointerEventSystem::Process(const Input& input) {
  PointerEventData event;
  bool held = false;
  bool wentDown = false;
  bool wentUp = false;
  if (input.TouchCount() > 0) {
    const Touch& touch = input.GetTouch(0);
    event.PointerId = touch.FingerId;
    event.Position = touch.Position;
    held = touch.Phase == TouchPhase::Began || touch.Phase == TouchPhase::Moved ||
           touch.Phase == TouchPhase::Stationary;
    wentDown = touch.Phase == TouchPhase::Began;
    wentUp = touch.Phase == TouchPhase::Ended || touch.Phase == TouchPhase::Cancelled;
    event.IsCancelled = touch.Phase == TouchPhase::Cancelled;
  } else {
    event.PointerId = -1;
    event.Position = input.MousePosition();
    held = input.GetMouseButton();
    wentDown = input.GetMouseButtonDown();
    wentUp = input.GetMouseButtonUp();
    // A held touch that vanished without an Ended frame: the mouse position says nothing about
    // where the finger left, so the press ends without a click.
    event.IsCancelled = _wasHeld && _last.PointerId >= 0;
  }
  // Edges are taken from the source's flags and from the held state alike, so a source that skips
  // a frame of Began or Ended still gives exactly one press and one release.
  event.PressedThisFrame = wentDown || (held && !_wasHeld);
  // A release needs a press before it or in the same frame. A mouse click that starts and ends
  // within one frame has wentDown and wentUp set and held false, which gives both edges at once;
  // _wasHeld then stays false, so the next frame adds no second release.
  event.ReleasedThisFrame = (wentUp && (_wasHeld || event.PressedThisFrame)) || (_wasHeld && !held);
  event.IsCancelled = event.IsCancelled && event.ReleasedThisFrame;
  event.IsPressed = held || event.PressedThisFrame;
  event.Delta = _hasLast ? event.Position - _last.Position : glm::vec2(0.0f);
  // The press position is carried from event to event until the next press, so a release still
  // reports where its press began.
  event.PressPosition = event.PressedThisFrame ? event.Position : _last.PressPosition;
  event.ScreenSize = glm::ivec2(input.ScreenWidth(), input.ScreenHeight());
  event.Frame = _scene.GetRuntime().Time.FrameCount();
  // The state is stored before anything is called, so an observer or click handler that asks for
  // LastEvent gets this event, and the frame already counts as processed.
  _wasHeld = held;
  _last = event;
  _hasLast = true;
  _processedFrame = event.Frame;

  // 1. Observers first, whatever the buttons make of the event.
  _chain.Invoke(event);

  // 2. Buttons.
  const glm::vec2 screen = ScreenOf(input);
  if (event.PressedThisFrame) {
    // Hit-tested after the observers have run, so changes they made to the interface count. A
    // press on a button that cannot click is remembered as no button, even if it becomes clickable
    // before the release.
    UIButton* button = ButtonFor(RaycastFor(event.Position, screen).Object);
    const bool canClick = button && button->CanClick();
    _pressedObject = canClick ? button->Object().Id() : 0;
    _pressedButton = canClick ? button : nullptr;
  }
  if (event.ReleasedThisFrame) {
    // Looked up before the fields are cleared, and cleared before OnClick runs, so the press is
    // over whether or not it clicks and whatever the handler does.
    UIButton* pressed = PressedButton();
    _pressedObject = 0;
    _pressedButton = nullptr;
    // Checked again at the release: a button disabled while held does not click, and neither does
    // one the pointer has left for another button.
    if (!event.IsCancelled && pressed && pressed->CanClick() &&
        ButtonFor(RaycastFor(event.Position, screen).Object) == pressed) {
      pressed->OnClick.Invoke();
    }
  }
}

}  // namespace engine
