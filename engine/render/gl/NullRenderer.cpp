/*
 * Builds a frame plan from a scene and counts what it holds instead of drawing it, so no graphics
 * context is needed. RenderScene plans with the current screen, preset and lighting, takes the
 * draw counts from CountPlan, then asks the upload tracker which textures would be sent.
 * BeginFrame clears the statistics, so within a frame upload counts add up over several
 * RenderScene calls, while draw counts are those of the last one.
 */
#include "engine/render/gl/NullRenderer.h"

#include <algorithm>

#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"

namespace engine {

FrameStats CountPlan(const FramePlan& plan) {
  FrameStats s;
  if (plan.View.HasShadows) {
    for (const ShadowBatch& b : plan.Shadows) {
      if (b.Instances.empty()) continue;
      ++s.DrawCalls;
      ++s.ShadowDrawCalls;
      // Both factors are widened first: 1,000,000 triangles times 3,000 instances would overflow
      // 32 bits.
      s.Triangles +=
          static_cast<std::int64_t>(b.TriangleCount()) * static_cast<std::int64_t>(b.Instances.size());
    }
  }
  for (const MeshBatch& b : plan.Meshes) {
    if (b.Main.empty()) continue;
    ++s.DrawCalls;
    s.Triangles += static_cast<std::int64_t>(b.TriangleCount()) * static_cast<std::int64_t>(b.Main.size());
    // Only this pass counts instances; a mesh that also casts shadows adds its triangles twice but
    // its instances once.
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
  // A target view is a full plan with its own shadow pass, so recursion counts it by the same
  // rules.
  for (const FramePlan& view : plan.TargetViews) {
    const FrameStats v = CountPlan(view);
    s.DrawCalls += v.DrawCalls;
    s.ShadowDrawCalls += v.ShadowDrawCalls;
    s.Triangles += v.Triangles;
    s.Instances += v.Instances;
    s.Particles += v.Particles;
    s.Glyphs += v.Glyphs;
  }
  return s;
}

NullRenderer::NullRenderer(std::filesystem::path fontPath, std::filesystem::path shaderDir)
    : _builder(std::move(shaderDir), std::move(fontPath)), _uploads(this) {}

std::vector<glm::vec4> NullRenderer::ReadTexels(const RenderTexture& texture, const TextureRegion& region) {
  // Nothing was drawn: the texture holds what was written to it.
  std::vector<glm::vec4> values;
  values.reserve(static_cast<size_t>(region.Width) * static_cast<size_t>(region.Height));
  // Row by row: a 2 × 2 region at (3, 5) yields (3, 5), (4, 5), (3, 6), (4, 6).
  for (int y = region.Y; y < region.Y + region.Height; ++y) {
    for (int x = region.X; x < region.X + region.Width; ++x) values.push_back(texture.GetTexel(x, y));
  }
  return values;
}

void NullRenderer::Forget(const RenderTexture& texture) {
  _uploads.Forget(texture);
}

void NullRenderer::Resize(int width, int height) {
  _screen = {std::max(width, 1), std::max(height, 1)};
}

void NullRenderer::BeginFrame() {
  _stats = FrameStats{};
}

void NullRenderer::RenderScene(const Scene& scene) {
  _builder.Build(scene, _screen, _preset.ShadowMapResolution > 0, _lighting, _plan);
  // CountPlan returns fresh statistics with no uploads, so the frame's running upload totals are
  // kept across the assignment.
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
