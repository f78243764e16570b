#include "engine/render/gl/NullRenderer.h"

#include <algorithm>

#include "engine/render/Mesh.h"

namespace engine {

FrameStats CountPlan(const FramePlan& plan) {
  FrameStats s;
  if (plan.View.HasShadows) {
    for (const ShadowBatch& b : plan.Shadows) {
      if (b.Instances.empty()) continue;
      ++s.DrawCalls;
      ++s.ShadowDrawCalls;
      s.Triangles +=
          static_cast<std::int64_t>(b.TriangleCount()) * static_cast<std::int64_t>(b.Instances.size());
    }
  }
  for (const MeshBatch& b : plan.Meshes) {
    if (b.Main.empty()) continue;
    ++s.DrawCalls;
    s.Triangles += static_cast<std::int64_t>(b.TriangleCount()) * static_cast<std::int64_t>(b.Main.size());
    s.Instances += static_cast<int>(b.Main.size());
  }
  for (const ParticleBatch& b : plan.Particles) {
    if (b.Particles.empty()) continue;
    ++s.DrawCalls;
    s.Triangles += 2 * static_cast<std::int64_t>(b.Particles.size());
    s.Particles += static_cast<int>(b.Particles.size());
  }
  for (const auto* runs : {&plan.WorldText, &plan.Interface}) {
    for (const SpriteBatch& b : *runs) {
      if (b.QuadCount == 0) continue;
      ++s.DrawCalls;
      s.Triangles += 2 * static_cast<std::int64_t>(b.QuadCount);
    }
  }
  s.Glyphs = plan.Glyphs;
  return s;
}

NullRenderer::NullRenderer(std::filesystem::path fontPath, std::filesystem::path shaderDir)
    : _builder(std::move(shaderDir), std::move(fontPath)) {}

void NullRenderer::Resize(int width, int height) {
  _screen = {std::max(width, 1), std::max(height, 1)};
}

void NullRenderer::BeginFrame() {
  _stats = FrameStats{};
}

void NullRenderer::RenderScene(const Scene& scene) {
  _builder.Build(scene, _screen, _preset.ShadowMapResolution > 0, _lighting, _plan);
  const int uploads = _stats.TextureUploads;
  const std::int64_t texels = _stats.UploadedTexels;
  _stats = CountPlan(_plan);
  _stats.TextureUploads = uploads;
  _stats.UploadedTexels = texels;
  for (const Texture2D* texture : _plan.Textures) {
    const UploadDecision d = _uploads.Check(*texture);
    if (!d.Needed) continue;
    ++_stats.TextureUploads;
    _stats.UploadedTexels += static_cast<std::int64_t>(d.Region.Width) * d.Region.Height;
  }
}

void NullRenderer::EndFrame() {
  _uploads.EndFrame();
}

}  // namespace engine
