#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Scene.h"
#include "engine/ui/IPointerObserver.h"
#include "engine/ui/UITypes.h"

namespace engine {

class Canvas;
class Input;
class UIButton;

// The scene's pointer events. Once per frame, at the end of the frame (the scene's system step
// after the after-frame callbacks, so no change to the loop is needed), it reads the pointer of
// the frame from the engine's input and:
//   1. passes one PointerEventData through the chain of observers, in the order they were added;
//      observers cannot consume it;
//   2. hit-tests the canvases: on a press it remembers the button under the pointer, on a release
//      it clicks that button if the pointer is still over it. A cancelled touch never clicks.
// The pointer is the first touch when there is one, else the mouse.
//
// Hit-testing takes the topmost raycast target under the point (canvases and elements in drawing
// order, see Canvas), skipping inactive objects, disabled components and disabled canvases; the
// button is the nearest enabled UIButton on the target's object or above it, up to its canvas.
//
// Owned by the scene, made on first use by Of(); canvases join it when they wake and leave when
// destroyed. Systems die after every object, so the canvases and observers never outlive it.
// Creating the first canvas (or observer) of a scene while the scene steps its systems (from a
// physics contact, or a click handler) is not allowed: Scene::AddSystem would run mid-walk. Scenes
// get it when their interface is built.
class PointerEventSystem final : public SceneSystem {
 public:
  // The topmost raycast target under a point.
  struct RaycastHit {
    SceneObject* Object = nullptr;
    Canvas* OnCanvas = nullptr;
    ScreenRect Rect;
    explicit operator bool() const { return Object != nullptr; }
  };

  explicit PointerEventSystem(Scene& scene) : _scene(scene) {}

  // The scene's system, created if it has none.
  static PointerEventSystem& Of(Scene& scene);

  // Adds an observer at the end of the chain. It stays in the chain until the returned
  // subscription is destroyed (hold it as a member of the observer).
  [[nodiscard]] EventSubscription AddObserver(IPointerObserver& observer);

  // Called by Canvas; a canvas is listed once, in the order canvases woke.
  void AddCanvas(Canvas& canvas);
  void RemoveCanvas(Canvas& canvas);
  // Active and enabled canvases, bottom first.
  std::vector<Canvas*> CanvasesInDrawOrder() const;

  RaycastHit RaycastFor(glm::vec2 screenPosition, glm::vec2 screenPixels) const;
  // For the screen the engine's input reports now.
  RaycastHit Raycast(glm::vec2 screenPosition) const;
  // Whether a raycast target of an interface layer is under the point: where the game should not
  // take a press as steering.
  bool IsPointerOverUI(glm::vec2 screenPosition) const { return static_cast<bool>(Raycast(screenPosition)); }
  // The button a press at the point goes to (interactable or not), or null.
  UIButton* ButtonAt(glm::vec2 screenPosition) const;

  // Reads one frame of pointer input and runs steps 1 and 2 above. The loop's end-of-frame step
  // calls it; a scene that calls it itself in a frame makes that step skip the frame.
  void Process(const Input& input);
  void EndFrame() override;

  // The event of the last Process.
  const PointerEventData& LastEvent() const { return _last; }

 private:
  UIButton* ButtonFor(SceneObject* hit) const;
  UIButton* PressedButton() const;

  Scene& _scene;
  std::vector<Canvas*> _canvases;
  Event<const PointerEventData&> _chain;
  PointerEventData _last;
  bool _hasLast = false;
  bool _wasHeld = false;
  // The button the current press went down on, by object id (it may be destroyed before the
  // release) and by address, compared only against the live components of that object.
  ObjectId _pressedObject = 0;
  const void* _pressedButton = nullptr;
  std::int64_t _processedFrame = -1;
};

}  // namespace engine
