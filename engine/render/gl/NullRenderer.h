#pragma once

#include <filesystem>

#include "engine/render/RenderTexture.h"
#include "engine/render/gl/FrameBuilder.h"
#include "engine/render/gl/Renderer.h"
#include "engine/render/gl/UploadTracker.h"

namespace engine {

// The renderer of headless runs and tests: it plans every frame exactly as the GPU renderer does
// (same culling, batching, text layout) and takes the same texture upload regions, but sends
// nothing anywhere. Its counts are the ones the GPU renderer reports for the same scene.
//
// Render textures it meets read back their CPU texels (it draws nothing into them).
class NullRenderer final : public Renderer, public RenderTextureDevice {
 public:
  // `shaderDir` holds the shader definitions the plan reads (see ShaderLibrary).
  explicit NullRenderer(std::filesystem::path fontPath = kDefaultFontPath,
                        std::filesystem::path shaderDir = DefaultAssetRoot() / "Shaders");

  void Resize(int width, int height) override;
  void SetPreset(const RenderPreset& preset) override { _preset = preset; }
  const RenderPreset& Preset() const override { return _preset; }
  void SetLighting(const LightingSettings& lighting) override { _lighting = lighting; }
  void BeginFrame() override;
  void RenderScene(const Scene& scene) override;
  void EndFrame() override;
  const FrameStats& Stats() const override { return _stats; }

  const FramePlan& LastPlan() const { return _plan; }

  std::vector<glm::vec4> ReadTexels(const RenderTexture& texture, const TextureRegion& region) override;
  void Forget(const RenderTexture& texture) override;

 private:
  FrameBuilder _builder;
  FramePlan _plan;
  UploadTracker _uploads;
  RenderPreset _preset;
  LightingSettings _lighting;
  glm::ivec2 _screen{540, 1170};
  FrameStats _stats;
};

// The draws a GPU renderer issues for a plan, by the rules both renderers follow: one per shadow
// batch with instances (when the plan has shadows), one per mesh batch with instances in view,
// one per particle batch, one per text or interface run. Uploads are not part of a plan and are
// left at 0.
FrameStats CountPlan(const FramePlan& plan);

}  // namespace engine
