#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/Component.h"

namespace engine {

class RenderTexture;

// A half-line from Origin along Direction (unit length).
struct Ray {
  glm::vec3 Origin{0.0f};
  glm::vec3 Direction{0.0f, 0.0f, 1.0f};
  glm::vec3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

// A view of the scene from its object's transform: it looks along the transform's forward (+Z)
// with its up (+Y) at the top of the screen. Perspective by default (vertical field of view in
// degrees), or orthographic (half the view's height in world units).
//
// Screen points are pixels with the origin at the bottom-left and y up; the pixel size is the
// engine input's screen size unless set here or given by a target texture. The camera's scale
// plays no part.
//
// A camera with a target texture draws into it rather than onto the screen: every such camera
// that is enabled on an active object renders each frame, in the order they woke, before the
// screen's view, clearing the texture to its background colour (alpha included) first. The main
// camera shows on the screen only while it has no target. A camera must not sample its own
// target; the texture is observed and must outlive the camera's use of it.
class Camera : public Component {
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  // The first camera of `scene` (in the order they woke) that is enabled on an active object and
  // tagged "MainCamera"; null when there is none. A short walk over the scene's cameras.
  static Camera* Main(const Scene& scene);

  float FieldOfView() const { return _fieldOfView; }
  void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
  float NearClipPlane() const { return _near; }
  void SetNearClipPlane(float distance) { _near = distance; }
  float FarClipPlane() const { return _far; }
  void SetFarClipPlane(float distance) { _far = distance; }
  bool Orthographic() const { return _orthographic; }
  void SetOrthographic(bool orthographic) { _orthographic = orthographic; }
  float OrthographicSize() const { return _orthographicSize; }
  void SetOrthographicSize(float halfHeight) { _orthographicSize = halfHeight; }
  const glm::vec4& BackgroundColor() const { return _backgroundColor; }
  void SetBackgroundColor(const glm::vec4& color) { _backgroundColor = color; }

  // Width over height: the one set, else the pixel size's.
  float Aspect() const;
  // A fixed aspect; 0 or less goes back to following the pixel size.
  void SetAspect(float aspect) { _aspect = aspect; }
  // The size of the image in pixels: the one set, else the target texture's, else the screen's.
  glm::vec2 PixelSize() const;
  // A fixed pixel size (tests); a size with a side of 0 or less follows the target texture or
  // the screen.
  void SetPixelSize(const glm::vec2& size) { _pixelSize = size; }

  // Null: the camera draws onto the screen (when it is the main camera).
  RenderTexture* TargetTexture() const { return _targetTexture; }
  void SetTargetTexture(RenderTexture* texture) { _targetTexture = texture; }

  // OpenGL conventions, for renderers: the view looks down -Z, the projection maps to -1..1.
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix() const;

  // x, y in pixels; z is the distance in front of the camera along its forward axis (negative
  // behind it, where x and y have no meaning).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // The inverse: the world point at distance z in front of the camera under pixel (x, y).
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  // The ray from the near plane through the pixel; its points project back onto that pixel.
  Ray ScreenPointToRay(const glm::vec2& screen) const;

  // Fields: "fieldOfView", "nearClipPlane", "farClipPlane", "orthographic", "orthographicSize",
  // "aspect" (0 follows the screen), "backgroundColor" ([r, g, b, a]).
  void BindFields(FieldReader& fields) override;
  // Joins its scene's list of cameras, which Main() walks.
  void Awake() override;
  void OnDestroy() override;

 private:
  // Camera-space point (x right, y up, z forward) from normalised device x, y in -1..1 at depth z.
  glm::vec3 ViewPointFromNdc(float nx, float ny, float depth) const;

  float _fieldOfView = 60.0f;
  float _near = 0.3f;
  float _far = 1000.0f;
  bool _orthographic = false;
  float _orthographicSize = 5.0f;
  float _aspect = 0.0f;
  glm::vec2 _pixelSize{0.0f};
  RenderTexture* _targetTexture = nullptr;
  glm::vec4 _backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
};

}  // namespace engine
