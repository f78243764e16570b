#pragma once

#include <cstdint>
#include <glm/vec2.hpp>

namespace engine {

// Who draws a canvas: straight onto the screen, above everything, or by a camera at a distance in
// front of it (so world effects can be drawn over the interface by that camera's later passes).
enum class CanvasRenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1 };

// How canvas units relate to pixels: one to one times a fixed factor, or scaled so that a layout
// authored for the reference resolution fills any screen.
enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

// Where a text label sits in its rectangle.
enum class TextAlignment {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// An axis-aligned rectangle in screen pixels (origin bottom-left, y up) or canvas units.
struct ScreenRect {
  glm::vec2 Min{0.0f};
  glm::vec2 Max{0.0f};

  float Width() const { return Max.x - Min.x; }
  float Height() const { return Max.y - Min.y; }
  glm::vec2 Size() const { return Max - Min; }
  glm::vec2 Center() const { return (Min + Max) * 0.5f; }
  // Edges included; a rectangle without area (a picture scaled to 0) contains nothing.
  bool Contains(glm::vec2 point) const {
    return Max.x > Min.x && Max.y > Min.y && point.x >= Min.x && point.x <= Max.x && point.y >= Min.y &&
           point.y <= Max.y;
  }
};

// A scale followed by an offset, per axis: UI elements are placed without rotation, so this is the
// whole map from an element's layout space to the screen.
struct UIAffine {
  glm::vec2 Offset{0.0f};
  glm::vec2 Scale{1.0f};

  glm::vec2 Apply(glm::vec2 p) const { return Offset + Scale * p; }
  // This map after `inner`: Then(inner).Apply(p) == Apply(inner.Apply(p)).
  UIAffine Then(const UIAffine& inner) const { return {Offset + Scale * inner.Offset, Scale * inner.Scale}; }
  // Scaling by `scale` about `point` (which stays where it is).
  static UIAffine ScaleAbout(glm::vec2 point, glm::vec2 scale) { return {point - scale * point, scale}; }
};

// The space an element lays itself out in: its parent's rectangle, and the map from that space to
// screen pixels.
struct LayoutSpace {
  ScreenRect Rect;
  UIAffine ToScreen;
};

// One pointer event as the chain of observers and the buttons see it: one per frame for the pointer
// (the first touch, else the mouse), pressed or not.
struct PointerEventData {
  // The touch's finger id, or -1 for the mouse.
  int PointerId = -1;
  // Screen pixels, origin bottom-left, y up.
  glm::vec2 Position{0.0f};
  // Movement since the previous event.
  glm::vec2 Delta{0.0f};
  // Down at some point of this frame: held now, or pressed this frame (a tap that went down and up
  // within one frame is pressed and released in the same event).
  bool IsPressed = false;
  bool PressedThisFrame = false;
  bool ReleasedThisFrame = false;
  // The platform took the touch away (an incoming call, a system gesture): released without a click.
  bool IsCancelled = false;
  // Where the current (or last) press went down.
  glm::vec2 PressPosition{0.0f};
  // The screen in pixels at the moment of the event.
  glm::ivec2 ScreenSize{0};
  std::int64_t Frame = 0;
};

}  // namespace engine
