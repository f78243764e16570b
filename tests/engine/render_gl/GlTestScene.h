#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/window/SdlWindow.h"
#include "tests/support/TestWorld.h"

namespace render_gl_test {

// A small screen keeps software rendering fast; odd sizes would hide off-by-one scaling faults
// less well than these even ones.
inline constexpr int kWidth = 90;
inline constexpr int kHeight = 160;

// The game's shader folder with the tests' own programs (tests/engine/render_gl/shaders/Test) added,
// made once per test program in a scratch folder and removed when the program ends.
inline const std::filesystem::path& TestShaderDir() {
  struct Scratch {
    Scratch() {
      std::random_device rd;
      dir = std::filesystem::temp_directory_path() / ("borehole-shaders-" + std::to_string(rd()));
      std::filesystem::copy(engine::DefaultAssetRoot() / "Shaders", dir, std::filesystem::copy_options::recursive);
      std::filesystem::copy(BOREHOLE_TEST_SHADER_DIR, dir, std::filesystem::copy_options::recursive);
    }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
  };
  static const Scratch scratch;
  return scratch.dir;
}

// A hidden window with a context of the given API, and a renderer on it.
struct GlFixture {
  explicit GlFixture(engine::GlApi api = engine::GlApi::Core33, int width = kWidth, int height = kHeight) {
    engine::WindowSettings settings;
    settings.Width = width;
    settings.Height = height;
    settings.Hidden = true;
    settings.VSync = false;
    settings.Api = api;
    window = std::make_unique<engine::SdlWindow>(settings);
    renderer = std::make_unique<engine::GlRenderer>(TestShaderDir());
    renderer->Resize(width, height);
    engine::RenderPreset full;
    full.RenderScale = 1.0f;
    full.MsaaSamples = 1;
    full.ShadowMapResolution = 1024;
    renderer->SetPreset(full);
  }
  ~GlFixture() { renderer.reset(); }

  // Renders one frame and keeps its pixels.
  const engine::FrameStats& Draw(const engine::Scene& scene) {
    renderer->BeginFrame();
    renderer->RenderScene(scene);
    pixels = renderer->ReadPixels();
    renderer->EndFrame();
    return renderer->Stats();
  }
  // The pixel at (x, y), origin bottom-left, as 0..255 RGB.
  std::array<int, 3> Pixel(int x, int y) const {
    const glm::ivec2 size = renderer->ScreenSize();
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }

  std::unique_ptr<engine::SdlWindow> window;
  std::unique_ptr<engine::GlRenderer> renderer;
  std::vector<std::uint8_t> pixels;
};

// A headless world with a main camera at (0, 0, -10) looking along +Z at the origin, black
// background, and helpers for objects with shared materials the world owns.
struct SceneFixture {
  explicit SceneFixture(int width = kWidth, int height = kHeight) {
    world.input.SetScreenSize(width, height);
    engine::SceneObject& cam = world.GetScene().CreateObject("Camera");
    cam.SetTag(engine::Camera::kMainCameraTag);
    cam.GetTransform().SetPosition({0.0f, 0.0f, -10.0f});
    camera = &cam.AddComponent<engine::Camera>();
    camera->SetBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
  }

  engine::Material& NewMaterial(const char* shader, engine::Color color = engine::Color(1.0f)) {
    materials.push_back(std::make_unique<engine::Material>(shader));
    materials.back()->SetColor("_BaseColor", color);
    return *materials.back();
  }

  engine::MeshRenderer& AddMesh(engine::Mesh* mesh, engine::Material& material, glm::vec3 position,
                                glm::vec3 scale = glm::vec3(1.0f)) {
    engine::SceneObject& o = world.GetScene().CreateObject("Mesh");
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetLocalScale(scale);
    o.AddComponent<engine::MeshFilter>().SetSharedMesh(mesh);
    auto& renderer = o.AddComponent<engine::MeshRenderer>();
    renderer.SetSharedMaterial(&material);
    return renderer;
  }

  testing_support::TestWorld world;
  engine::Camera* camera = nullptr;
  std::vector<std::unique_ptr<engine::Material>> materials;
  engine::Mesh cube = engine::Mesh::Cube();
  engine::Mesh quad = engine::Mesh::Quad();
};

}  // namespace render_gl_test
