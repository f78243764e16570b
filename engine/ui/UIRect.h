#pragma once

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/ui/UITypes.h"

namespace engine {

class Canvas;

// The placement of an interface element inside its parent's rectangle, in canvas units:
//   - the anchors (fractions of the parent's rectangle, min and max corner) give the reference
//     area; equal anchors make a point, min 0 / max 1 stretch across the parent;
//   - SizeDelta is the element's size minus the anchor area's (its plain size for point anchors);
//   - the pivot (a fraction of the element's own rectangle) is the point placed at the anchor
//     area's pivot point plus AnchoredPosition, and the point local scale grows from.
// The parent is the nearest ancestor with a UIRect, or the canvas, which covers the whole screen;
// objects in between without a UIRect pass their parent's rectangle through unchanged. Of the
// transform, only the local scale (x, y) takes part, about the pivot, and it scales the children
// too; position and rotation are not used by the interface. A size below 0 counts as 0.
//
// Outside any canvas an element lays out against the whole screen at one pixel per unit.
class UIRect : public Component {
 public:
  // What placing an element gives: its rectangle on the screen, and the space its children lay
  // out in (its own rectangle before scaling, and the map from there to the screen).
  struct Placement {
    ScreenRect Screen;
    LayoutSpace Children;
  };

  glm::vec2 AnchorMin() const { return _anchorMin; }
  glm::vec2 AnchorMax() const { return _anchorMax; }
  void SetAnchors(glm::vec2 min, glm::vec2 max) {
    _anchorMin = min;
    _anchorMax = max;
  }
  glm::vec2 Pivot() const { return _pivot; }
  void SetPivot(glm::vec2 pivot) { _pivot = pivot; }
  glm::vec2 AnchoredPosition() const { return _anchoredPosition; }
  void SetAnchoredPosition(glm::vec2 position) { _anchoredPosition = position; }
  glm::vec2 SizeDelta() const { return _sizeDelta; }
  void SetSizeDelta(glm::vec2 sizeDelta) { _sizeDelta = sizeDelta; }

  // The canvas this element belongs to: the nearest one on this object or above; null outside one.
  Canvas* GetCanvas() const;

  // This element placed in `parent`; the layout step the hit-testing and drawing walks repeat
  // down the tree.
  Placement PlaceIn(const LayoutSpace& parent) const;
  // The element's rectangle in pixels for a screen of `screenPixels`, laid out from its canvas down.
  ScreenRect ScreenRectFor(glm::vec2 screenPixels) const;
  // The same for the screen the engine's input reports now.
  ScreenRect GetScreenRect() const;

  // Template fields: _anchorMin, _anchorMax, _pivot, _anchoredPosition, _sizeDelta (each [x, y]).
  void BindFields(FieldReader& fields) override;

 private:
  glm::vec2 _anchorMin{0.5f};
  glm::vec2 _anchorMax{0.5f};
  glm::vec2 _pivot{0.5f};
  glm::vec2 _anchoredPosition{0.0f};
  glm::vec2 _sizeDelta{100.0f};
};

}  // namespace engine
