#pragma once

#include <cstdint>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/Texture2D.h"

namespace engine {

class RenderTexture;

// What holds GPU copies of render textures (a renderer). A render texture tells every device
// that holds a copy of it when it dies, and a device that dies first detaches itself, so neither
// outlives the other's knowledge of it.
class RenderTextureDevice {
 public:
  // `region` (inside the texture) of the GPU copy, row by row from its bottom, as four floats a
  // texel: exact for every format (halves and bytes are floats). Pending CPU writes reach the
  // GPU copy first.
  virtual std::vector<glm::vec4> ReadTexels(const RenderTexture& texture, const TextureRegion& region) = 0;
  // `texture` is being destroyed: drop its copy (without touching the texture).
  virtual void Forget(const RenderTexture& texture) = 0;

 protected:
  ~RenderTextureDevice() = default;
};

// A texture that cameras draw into (Camera::SetTargetTexture) and materials sample like any other,
// with a colour image in one of the texel formats and, when asked for, a depth buffer of its own.
//
// Its texels live in two places. The CPU copy is the Texture2D's: written with SetTexel, SetTexels,
// Fill or the mutable texel views and published with Apply, it reaches the GPU copy before the next
// frame draws or samples it, or before a read-back. What a camera draws goes to the GPU copy only;
// Texture2D::ReadPixels (on a destination) copies the GPU copy back out, and the CPU texels keep
// what was last written to them. Where no renderer holds a copy (headless runs, the null renderer,
// which draws nothing), the CPU copy is the texture and reads back as it is.
//
// Starts as transparent black, bilinear and clamped. A renderer keeps its GPU copy for as long as
// the texture lives, however rarely it is used. Not copyable (materials and cameras refer to it by
// address); it must be destroyed on the thread that renders, like the renderer that holds its copy.
class RenderTexture final : public Texture2D {
 public:
  RenderTexture(int width, int height, TextureFormat format = TextureFormat::RGBA8, bool depth = true);
  ~RenderTexture() override;

  // Whether drawing into it tests and writes depth (a depth buffer of its own size).
  bool HasDepth() const { return _depth; }

  // For renderers: a device that made a GPU copy attaches, and detaches when it drops it. The last
  // attached is the one read back from.
  void Attach(RenderTextureDevice& device);
  void Detach(RenderTextureDevice& device);
  RenderTextureDevice* Device() const { return _devices.empty() ? nullptr : _devices.back(); }

 private:
  bool _depth;
  std::vector<RenderTextureDevice*> _devices;
};

}  // namespace engine
