#pragma once

#include <cstdint>

#include "engine/render/gl/RenderSettings.h"

namespace engine {

class Scene;

// What one frame cost the GPU side, counted as the renderer issues it. Draw calls and uploads
// depend only on the scene and the settings, never on the machine, so they are what benchmarks
// and tests compare; the null renderer counts the same numbers without a GPU.
struct FrameStats {
  int DrawCalls = 0;        // every draw command, shadow pass included
  int ShadowDrawCalls = 0;  // the part of DrawCalls spent on the shadow map
  int TextureUploads = 0;   // textures whose texels were sent this frame (whole or a region)
  std::int64_t UploadedTexels = 0;
  std::int64_t Triangles = 0;  // triangles drawn, instances multiplied out, shadow pass included
  int Instances = 0;           // mesh instances drawn in the main pass
  int Particles = 0;
  int Glyphs = 0;  // world and screen text
};

// Draws a scene. One frame is BeginFrame, RenderScene, EndFrame; the scene is only read, and
// the renderer keeps nothing of it past the frame but caches keyed by the data's versions.
//
// Texture uploads follow Texture2D's contract: a texture whose UploadVersion changed since the
// renderer last saw it has its region taken (TakeUploadRegion) and sent, so whichever renderer
// draws a scene is the one consumer of its upload regions.
class Renderer {
 public:
  virtual ~Renderer() = default;

  // The size of the screen in pixels (the window's game area). The scene is drawn at
  // RenderScale() of it and shown at this size.
  virtual void Resize(int width, int height) = 0;
  virtual void SetPreset(const RenderPreset& preset) = 0;
  virtual const RenderPreset& Preset() const = 0;
  virtual void SetLighting(const LightingSettings& lighting) = 0;

  virtual void BeginFrame() = 0;
  // Draws the main camera's view (see Camera::Main), then every canvas on top. Without a main
  // camera only the canvases are drawn, over a black screen.
  virtual void RenderScene(const Scene& scene) = 0;
  virtual void EndFrame() = 0;

  // The counts of the last frame (valid after EndFrame, until the next BeginFrame).
  virtual const FrameStats& Stats() const = 0;
};

}  // namespace engine
