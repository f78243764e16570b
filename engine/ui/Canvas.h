#pragma once

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UITypes.h"

namespace engine {

class PointerEventSystem;

// The root of a screen layer. The objects under it with UIRect components are its elements; they
// are laid out in canvas units, which the scale mode maps to pixels:
//   ConstantPixelSize    one unit = ScaleFactor() pixels;
//   ScaleWithScreenSize  the factor that fits the reference resolution to the screen, blending
//                        between fitting the width (match 0) and the height (match 1) on a log
//                        scale, so a layout written for 1080x1920 keeps its proportions on any
//                        portrait screen.
// The canvas itself covers the whole screen; an element with stretched anchors fills it.
//
// In ScreenSpaceCamera mode the canvas is drawn by a camera at PlaneDistance() in front of it. The
// camera is kept by object id and looked up when asked for, because cameras belong to level
// templates that are destroyed while the canvas lives on: once the camera's object is gone the
// canvas draws as an overlay until it is given another.
//
// Order of drawing (and so of hit-testing, topmost last): camera canvases below overlay canvases,
// then by sorting order (higher on top), then in the order the canvases woke. Within a canvas the
// elements are drawn depth first in child order. A canvas nested under another is a layer of its
// own with its own scaling.
//
// A canvas joins its scene's PointerEventSystem when it wakes (creating it if need be).
class Canvas : public Component {
 public:
  Canvas() = default;
  ~Canvas() override;

  CanvasRenderMode RenderMode() const { return _renderMode; }
  void SetRenderMode(CanvasRenderMode mode) { _renderMode = mode; }
  // The mode that applies now: ScreenSpaceCamera only while its camera's object is alive.
  CanvasRenderMode EffectiveRenderMode() const;

  // The object holding the camera that draws this canvas, or null (none set, or gone).
  SceneObject* WorldCamera() const;
  // Null clears it. The object is kept by id, so it may be destroyed before the canvas.
  void SetWorldCamera(const SceneObject* cameraObject);
  // Distance from the camera to the canvas plane, in world units.
  float PlaneDistance() const { return _planeDistance; }
  void SetPlaneDistance(float distance) { _planeDistance = distance; }
  int SortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int order) { _sortingOrder = order; }

  CanvasScaleMode ScaleMode() const { return _scaleMode; }
  void SetScaleMode(CanvasScaleMode mode) { _scaleMode = mode; }
  // The factor of ConstantPixelSize; must be > 0.
  float ConstantScaleFactor() const { return _scaleFactor; }
  void SetConstantScaleFactor(float factor) { _scaleFactor = factor; }
  // The resolution layouts are authored for (ScaleWithScreenSize); both sides > 0.
  glm::vec2 ReferenceResolution() const { return _referenceResolution; }
  void SetReferenceResolution(glm::vec2 resolution) { _referenceResolution = resolution; }
  // 0 fits the width, 1 the height, between blends; clamped to 0..1 when used.
  float MatchWidthOrHeight() const { return _matchWidthOrHeight; }
  void SetMatchWidthOrHeight(float match) { _matchWidthOrHeight = match; }

  // Pixels per canvas unit for a screen of `screenPixels`. A screen with a side of 0 or less
  // gives 1 (nothing is visible then, and nothing may divide by 0).
  float ScaleFactorFor(glm::vec2 screenPixels) const;
  // The canvas's size in canvas units for a screen of `screenPixels`.
  glm::vec2 SizeFor(glm::vec2 screenPixels) const;
  // The space the canvas's direct children lay out in: the whole canvas, mapped to pixels.
  LayoutSpace RootSpaceFor(glm::vec2 screenPixels) const;

  // The same for the screen the engine's input reports now.
  glm::vec2 ScreenSize() const;
  float ScaleFactor() const { return ScaleFactorFor(ScreenSize()); }
  glm::vec2 Size() const { return SizeFor(ScreenSize()); }

  void Awake() override;
  // Template fields: _enabled, _renderMode (0 overlay, 1 camera), _worldCamera {"ref": ...},
  // _planeDistance, _sortingOrder, _uiScaleMode (0 constant pixel size, 1 scale with screen size),
  // _scaleFactor, _referenceResolution [w, h], _matchWidthOrHeight.
  void BindFields(FieldReader& fields) override;

 private:
  CanvasRenderMode _renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  ObjectId _worldCameraId = 0;
  float _planeDistance = 100.0f;
  int _sortingOrder = 0;
  CanvasScaleMode _scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  float _scaleFactor = 1.0f;
  glm::vec2 _referenceResolution{1080.0f, 1920.0f};
  float _matchWidthOrHeight = 0.0f;
  // The system this canvas joined; it outlives every object of the scene.
  PointerEventSystem* _eventSystem = nullptr;
};

}  // namespace engine
