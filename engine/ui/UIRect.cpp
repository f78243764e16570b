/*
 * Computes where an element lies on the screen from its anchors, pivot, offset and size. PlaceIn
 * does one step, from a parent's layout space to the element's rectangle and the space for its
 * children; ScreenRectFor repeats it from the canvas down to the element. The pointer hit test
 * uses the same PlaceIn, so both agree on positions.
 */
#include "engine/ui/UIRect.h"

#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

ScreenRect MapRect(const UIAffine& map, const ScreenRect& rect) {
  const glm::vec2 a = map.Apply(rect.Min);
  const glm::vec2 b = map.Apply(rect.Max);
  // A negative scale mirrors the element; its rectangle on the screen is still min to max.
  return ScreenRect{glm::min(a, b), glm::max(a, b)};
}

}  // namespace

Canvas* UIRect::GetCanvas() const {
  return Object().GetComponentInParent<Canvas>();
}

UIRect::Placement UIRect::PlaceIn(const LayoutSpace& parent) const {
  const glm::vec2 parentSize = parent.Rect.Size();
  const glm::vec2 anchorLow = parent.Rect.Min + _anchorMin * parentSize;
  const glm::vec2 anchorHigh = parent.Rect.Min + _anchorMax * parentSize;
  // The size delta is added to the anchor span, and a negative result becomes zero instead of
  // turning the rectangle inside out.
  const glm::vec2 size = glm::max((anchorHigh - anchorLow) + _sizeDelta, glm::vec2(0.0f));
  // For a parent from 0 to 100 on one axis, anchors and pivot at 0.5, size delta 40 and position
  // 10, the pivot point is 60 and the rectangle runs from 40 to 80.
  const glm::vec2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * _pivot + _anchoredPosition;
  const ScreenRect local{pivotPoint - size * _pivot, pivotPoint + size * (glm::vec2(1.0f) - _pivot)};

  const glm::vec3 scale = GetTransform().LocalScale();
  const UIAffine toScreen =
      parent.ToScreen.Then(UIAffine::ScaleAbout(pivotPoint, glm::vec2(scale.x, scale.y)));
  // Children get the unscaled rectangle together with the scaled map, so scale affects how they
  // appear on the screen but not their layout.
  return Placement{MapRect(toScreen, local), LayoutSpace{local, toScreen}};
}

ScreenRect UIRect::ScreenRectFor(glm::vec2 screenPixels) const {
  const Canvas* canvas = GetCanvas();
  const SceneObject* canvasObject = canvas ? &canvas->Object() : nullptr;
  LayoutSpace space = canvas ? canvas->RootSpaceFor(screenPixels)
                             : LayoutSpace{ScreenRect{glm::vec2(0.0f), screenPixels}, UIAffine{}};

  // The element on the canvas's own object covers the canvas.
  if (&Object() == canvasObject) return MapRect(space.ToScreen, space.Rect);

  // Collected from the element upwards but applied in reverse, because each placement needs its
  // parent's space. Objects without a UIRect are left out.
  std::vector<const UIRect*> chain{this};
  for (const Transform* t = GetTransform().Parent(); t && &t->Object() != canvasObject; t = t->Parent()) {
    if (const UIRect* rect = t->Object().GetComponent<UIRect>()) chain.push_back(rect);
  }
  ScreenRect result;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Placement placement = (*it)->PlaceIn(space);
    space = placement.Children;
    result = placement.Screen;
  }
  return result;
}

ScreenRect UIRect::GetScreenRect() const {
  const Input& input = GetRuntime().Input;
  return ScreenRectFor(
      glm::vec2(static_cast<float>(input.ScreenWidth()), static_cast<float>(input.ScreenHeight())));
}

void UIRect::BindFields(FieldReader& fields) {
  fields.Field("_anchorMin", _anchorMin);
  fields.Field("_anchorMax", _anchorMax);
  // Equal anchors are allowed: the span is then zero and the size comes from _sizeDelta alone.
  if (_anchorMin.x > _anchorMax.x || _anchorMin.y > _anchorMax.y) {
    fields.Fail("_anchorMax", "each side must be at least _anchorMin's");
  }
  fields.Field("_pivot", _pivot);
  fields.Field("_anchoredPosition", _anchoredPosition);
  fields.Field("_sizeDelta", _sizeDelta);
}

}  // namespace engine
