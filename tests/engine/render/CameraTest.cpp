/*
 * Checks that the camera's conversions between pixels and world points agree with each other and
 * with its projection and view matrices, and that the main camera is looked up correctly. The
 * parameterised tests build one camera per case in a fresh world and send points through the
 * conversions in both directions, for perspective and orthographic views alike. The remaining
 * tests change tags, enabled flags and active flags to see which camera Camera::Main picks, and
 * load a camera from a JSON template.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Camera;

// In pixels. Points pass through float rotations and projections on the way out and back, so exact
// equality can't be expected.
constexpr float kPixelTolerance = 1e-2f;

struct CameraCase {
  const char* name;
  bool orthographic;
  glm::vec3 position;
  glm::vec3 eulerDegrees;
};

class CameraTest : public ::testing::TestWithParam<CameraCase> {
 protected:
  // Sets both the field of view and the orthographic size whatever the case, so each projection
  // has its own setting ready. The returned camera belongs to an object in this fixture's world.
  Camera& Make(const CameraCase& c) {
    engine::SceneObject& o = world.GetScene().CreateObject("Camera");
    o.GetTransform().SetLocalPosition(c.position);
    o.GetTransform().SetLocalEulerAngles(c.eulerDegrees);
    Camera& cam = o.AddComponent<Camera>();
    cam.SetOrthographic(c.orthographic);
    cam.SetFieldOfView(50.0f);
    cam.SetOrthographicSize(8.0f);
    return cam;
  }

  // 540 × 1170: the portrait screen of the game, so aspect mistakes show.
  testing_support::TestWorld world;
  // Runs before each test body, so the screen size is in place before Make adds a camera.
  void SetUp() override { world.input.SetScreenSize(540, 1170); }
};

TEST_P(CameraTest, RayPointsProjectBackOntoTheirPixel) {
  Camera& cam = Make(GetParam());
  // Two opposite corners, the exact centre and two uneven points, so that a flipped axis or a
  // wrong offset shows up.
  const glm::vec2 pixels[] = {{0, 0}, {540, 1170}, {270, 585}, {13.5f, 1000}, {500, 20}};
  for (const glm::vec2& p : pixels) {
    const engine::Ray ray = cam.ScreenPointToRay(p);
    EXPECT_NEAR(glm::length(ray.Direction), 1.0f, 1e-5f);
    // Every point along the ray must land on the same pixel, from its origin at distance 0 to far
    // into the scene.
    for (float distance : {0.0f, 3.0f, 40.0f}) {
      const glm::vec3 screen = cam.WorldToScreenPoint(ray.GetPoint(distance));
      EXPECT_NEAR(screen.x, p.x, kPixelTolerance) << "pixel " << p.x << "," << p.y << " at " << distance;
      EXPECT_NEAR(screen.y, p.y, kPixelTolerance) << "pixel " << p.x << "," << p.y << " at " << distance;
    }
    // The ray starts on the near plane.
    EXPECT_NEAR(cam.WorldToScreenPoint(ray.Origin).z, cam.NearClipPlane(), 1e-4f);
    // ScreenToWorldPoint is the inverse of WorldToScreenPoint.
    const glm::vec3 world = cam.ScreenToWorldPoint({p.x, p.y, 12.0f});
    // The z of a screen point is a depth from the camera in world units, so the 12 that went in
    // has to come back.
    const glm::vec3 back = cam.WorldToScreenPoint(world);
    EXPECT_NEAR(back.x, p.x, kPixelTolerance);
    EXPECT_NEAR(back.y, p.y, kPixelTolerance);
    EXPECT_NEAR(back.z, 12.0f, 1e-4f);
  }
  // The centre ray runs along the camera's forward axis.
  const engine::Ray centre = cam.ScreenPointToRay({270, 585});
  EXPECT_NEAR(glm::dot(centre.Direction, cam.GetTransform().Forward()), 1.0f, 1e-5f);
}

TEST_P(CameraTest, ScreenPointAgreesWithTheRendererMatrices) {
  Camera& cam = Make(GetParam());
  // The view matrix is applied first, then the projection, since glm multiplies column vectors
  // from the right.
  const glm::mat4 viewProjection = cam.ProjectionMatrix() * cam.ViewMatrix();
  const engine::Transform& t = cam.GetTransform();
  // Only the depth has to lie within the view. In the orthographic case the half width is 8 * 540
  // / 1170, about 3.69, so the second point, 7 to the left, falls near x = -242, and the two
  // calculations must still agree there.
  const glm::vec3 points[] = {t.Position() + t.Forward() * 10.0f + t.Right() * 2.0f + t.Up() * 3.0f,
                              t.Position() + t.Forward() * 50.0f - t.Right() * 7.0f};
  for (const glm::vec3& p : points) {
    const glm::vec4 clip = viewProjection * glm::vec4(p, 1.0f);
    // The divide by w gives the perspective foreshortening; in an orthographic projection w is 1
    // and it changes nothing.
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    const glm::vec3 screen = cam.WorldToScreenPoint(p);
    // Maps -1..1 onto 0..540, so an ndc.x of 0 is the centre column, 270.
    EXPECT_NEAR(screen.x, (ndc.x + 1.0f) * 0.5f * 540.0f, kPixelTolerance);
    EXPECT_NEAR(screen.y, (ndc.y + 1.0f) * 0.5f * 1170.0f, kPixelTolerance);
    EXPECT_GT(ndc.z, -1.0f) << "in front of the near plane";
    EXPECT_LT(ndc.z, 1.0f) << "before the far plane";
  }
  // Right of the camera is right on screen, up is up (origin bottom-left).
  const glm::vec3 rightUp = cam.WorldToScreenPoint(t.Position() + t.Forward() * 10.0f + t.Right() + t.Up());
  EXPECT_GT(rightUp.x, 270.0f);
  EXPECT_GT(rightUp.y, 585.0f);
}

// The lambda turns each case's name into the test name suffix. GoogleTest accepts only letters,
// digits and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Cameras, CameraTest,
                         ::testing::Values(CameraCase{"PerspectiveAtOrigin", false, {0, 0, 0}, {0, 0, 0}},
                                           CameraCase{
                                               "PerspectiveTilted", false, {3, 20, -15}, {35, -20, 10}},
                                           CameraCase{"Orthographic", true, {1, 2, -30}, {0, 45, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainCameraTest, IsTheFirstEnabledActiveCameraTaggedMainCamera) {
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  EXPECT_EQ(Camera::Main(scene), nullptr);

  // Created before the tagged ones, so a lookup that ignored tags would return this camera and
  // fail the checks below.
  scene.CreateObject("Untagged").AddComponent<Camera>();
  engine::SceneObject& first = scene.CreateObject("First");
  first.SetTag("MainCamera");
  Camera& firstCam = first.AddComponent<Camera>();
  engine::SceneObject& second = scene.CreateObject("Second");
  second.SetTag("MainCamera");
  Camera& secondCam = second.AddComponent<Camera>();

  EXPECT_EQ(Camera::Main(scene), &firstCam);
  // Disabling the component and deactivating its object are separate switches, and either one must
  // take the camera out of the lookup.
  firstCam.SetEnabled(false);
  EXPECT_EQ(Camera::Main(scene), &secondCam);
  firstCam.SetEnabled(true);
  first.SetActive(false);
  EXPECT_EQ(Camera::Main(scene), &secondCam);
  // With second gone and first still inactive, only the untagged camera is left, and it must not
  // be used as a fallback. secondCam is dangling from here on.
  scene.DestroyImmediate(second);
  EXPECT_EQ(Camera::Main(scene), nullptr);
  first.SetActive(true);
  EXPECT_EQ(Camera::Main(scene), &firstCam);
}

TEST(MainCameraTest, TemplateFieldsAndScreenSizeFromInput) {
  testing_support::TempDir dir;
  dir.Write("Cam.json", R"({"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "fields":
    {"fieldOfView": 40, "nearClipPlane": 1, "farClipPlane": 200, "orthographic": true, "orthographicSize": 3,
     "backgroundColor": [0, 0, 0, 1]}}]})");
  testing_support::TestWorld world(dir.Path());
  // The template names its component by the string "Camera", so the type is registered before
  // Instantiate.
  engine::RegisterRenderComponents(world.registry);
  world.input.SetScreenSize(1000, 500);
  world.GetScene().Instantiate("Cam");
  Camera* cam = Camera::Main(world.GetScene());
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->FieldOfView(), 40.0f);
  EXPECT_EQ(cam->NearClipPlane(), 1.0f);
  EXPECT_EQ(cam->FarClipPlane(), 200.0f);
  EXPECT_TRUE(cam->Orthographic());
  EXPECT_EQ(cam->BackgroundColor(), glm::vec4(0, 0, 0, 1));
  EXPECT_FLOAT_EQ(cam->Aspect(), 2.0f);
  // Orthographic, size 3, aspect 2: the top-right pixel sees (6, 3) off the axis.
  const glm::vec3 corner = cam->ScreenToWorldPoint({1000, 500, 5});
  // The template gives no position or rotation, so the offsets from the axis can be read directly
  // as world coordinates.
  EXPECT_NEAR(corner.x, 6.0f, 1e-4f);
  EXPECT_NEAR(corner.y, 3.0f, 1e-4f);
  // An explicit pixel size takes the place of the input's screen size: 100 / 100 gives 1 although
  // the screen is still 1000 by 500.
  cam->SetPixelSize({100, 100});
  EXPECT_FLOAT_EQ(cam->Aspect(), 1.0f);
}

}  // namespace
