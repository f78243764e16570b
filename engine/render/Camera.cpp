/*
 * Turns a camera's settings and its object's transform into view and projection matrices, and
 * converts points between world space and screen pixels. Nothing is cached: PixelSize feeds Aspect
 * unless a fixed aspect is set, and both are worked out again on each call. The point conversions
 * do not use the matrices; they work in a camera space whose z grows forward, so a change to the
 * projection must be made in ProjectionMatrix, WorldToScreenPoint and ViewPointFromNdc alike.
 * Awake and OnDestroy bracket the time a camera is in the registry that Main searches.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Scene.h"

namespace engine {

Camera* Camera::Main(const Scene& scene) {
  const RenderRegistry* registry = RenderRegistry::Find(scene);
  if (!registry) return nullptr;
  for (Camera* c : registry->Cameras()) {
    // A camera being destroyed may still be listed here, so it is passed over explicitly.
    if (!c->IsDestroying() && c->IsActiveAndEnabled() && c->Object().CompareTag(kMainCameraTag)) return c;
  }
  return nullptr;
}

void Camera::Awake() {
  RenderRegistry::Of(GetScene()).Join(*this);
}

void Camera::OnDestroy() {
  RenderRegistry::Of(GetScene()).Leave(*this);
}

glm::vec2 Camera::PixelSize() const {
  if (_pixelSize.x > 0.0f && _pixelSize.y > 0.0f) return _pixelSize;
  if (_targetTexture) {
    return {static_cast<float>(_targetTexture->Width()), static_cast<float>(_targetTexture->Height())};
  }
  const Input& input = GetRuntime().Input;
  // At least 1 pixel a side, so that a screen without a size cannot make Aspect divide by zero.
  return {static_cast<float>(std::max(input.ScreenWidth(), 1)),
          static_cast<float>(std::max(input.ScreenHeight(), 1))};
}

float Camera::Aspect() const {
  if (_aspect > 0.0f) return _aspect;
  const glm::vec2 size = PixelSize();
  return size.x / size.y;
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  const glm::mat4 cameraToWorld =
      glm::translate(glm::mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
  // The camera looks along its +Z; OpenGL's view space looks along -Z, hence the flip.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

glm::mat4 Camera::ProjectionMatrix() const {
  const float aspect = Aspect();
  if (_orthographic) {
    const float h = _orthographicSize;
    // The size is half the height: size 5 at aspect 2 covers -10..10 across and -5..5 up.
    return glm::ortho(-h * aspect, h * aspect, -h, h, _near, _far);
  }
  return glm::perspective(glm::radians(_fieldOfView), aspect, _near, _far);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const Transform& t = GetTransform();
  const glm::vec3 local = glm::inverse(t.Rotation()) * (world - t.Position());
  const float aspect = Aspect();
  float nx, ny;
  if (_orthographic) {
    nx = local.x / (_orthographicSize * aspect);
    ny = local.y / _orthographicSize;
  } else {
    const float tanHalf = std::tan(glm::radians(_fieldOfView) * 0.5f);
    // Dividing by depth gives the perspective shrink; the orthographic branch leaves depth out.
    nx = local.x / (local.z * tanHalf * aspect);
    ny = local.y / (local.z * tanHalf);
  }
  const glm::vec2 size = PixelSize();
  // Maps -1..1 to pixels: nx = 0.5 on an 800 pixel wide view gives 1.5 * 0.5 * 800 = 600.
  return {(nx + 1.0f) * 0.5f * size.x, (ny + 1.0f) * 0.5f * size.y, local.z};
}

glm::vec3 Camera::ViewPointFromNdc(float nx, float ny, float depth) const {
  const float aspect = Aspect();
  if (_orthographic) return {nx * _orthographicSize * aspect, ny * _orthographicSize, depth};
  const float tanHalf = std::tan(glm::radians(_fieldOfView) * 0.5f);
  return {nx * tanHalf * aspect * depth, ny * tanHalf * depth, depth};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  const glm::vec2 size = PixelSize();
  const glm::vec3 local =
      ViewPointFromNdc(screen.x / size.x * 2.0f - 1.0f, screen.y / size.y * 2.0f - 1.0f, screen.z);
  const Transform& t = GetTransform();
  return t.Position() + t.Rotation() * local;
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
  const glm::vec2 size = PixelSize();
  const float nx = screen.x / size.x * 2.0f - 1.0f;
  const float ny = screen.y / size.y * 2.0f - 1.0f;
  const Transform& t = GetTransform();
  const glm::vec3 nearPoint = t.Position() + t.Rotation() * ViewPointFromNdc(nx, ny, _near);
  if (_orthographic) return {nearPoint, glm::normalize(t.Forward())};
  // A second point one unit deeper under the same pixel gives the direction. The two depths always
  // differ, so this also works with a near plane of 0, where nearPoint is the camera's own
  // position.
  const glm::vec3 farPoint = t.Position() + t.Rotation() * ViewPointFromNdc(nx, ny, _near + 1.0f);
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

void Camera::BindFields(FieldReader& fields) {
  fields.Field("fieldOfView", _fieldOfView);
  fields.Field("nearClipPlane", _near);
  fields.Field("farClipPlane", _far);
  fields.Field("orthographic", _orthographic);
  fields.Field("orthographicSize", _orthographicSize);
  fields.Field("aspect", _aspect);
  fields.Field("backgroundColor", _backgroundColor);
}

}  // namespace engine
