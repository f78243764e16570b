#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

namespace engine {

// What to send of a texture this frame.
struct UploadDecision {
  bool Needed = false;
  // The whole image (a texture seen for the first time, or one whose size changed); otherwise
  // only Region.
  bool Full = false;
  TextureRegion Region;
};

// Which version of each texture a renderer holds, so both renderers consume upload regions by
// the same rule: a texture is sent when its UploadVersion differs from the one held, and then its
// region is taken. Textures are known by address; since an address can be reused once a texture
// dies, an entry also remembers the size, the format and the texel buffer, and a texture that does not match
// them is taken for a new one. Entries not used for a while are dropped (their GPU copies with
// them), which also retires addresses of textures that died.
//
// Render textures are the exception: what the GPU drew into one exists nowhere else, so their
// entries stay while they live. The tracker attaches its renderer (`device`) to each render
// texture it meets, so that the texture's death reaches the renderer (which calls Forget), and
// detaches it from those it still knows when it is cleared or destroyed.
class UploadTracker {
 public:
  static constexpr std::int64_t kEvictAfterFrames = 300;

  explicit UploadTracker(RenderTextureDevice* device = nullptr) : _device(device) {}
  UploadTracker(const UploadTracker&) = delete;
  UploadTracker& operator=(const UploadTracker&) = delete;
  ~UploadTracker() { Clear(); }

  UploadDecision Check(const Texture2D& texture);
  // Drops a render texture that is being destroyed.
  void Forget(const RenderTexture& texture) { _entries.erase(&texture); }
  // Advances the frame counter; returns the textures forgotten now, for their GPU copies to go.
  std::vector<const Texture2D*> EndFrame();
  void Clear();
  size_t Size() const { return _entries.size(); }

 private:
  struct Entry {
    std::uint64_t Version = 0;
    int Width = 0;
    int Height = 0;
    TextureFormat Format = TextureFormat::RGBA8;
    const void* Texels = nullptr;
    // The texture as a render texture (its entry is then kept while it lives), else null.
    RenderTexture* Target = nullptr;
    std::int64_t LastUsed = 0;
  };
  RenderTextureDevice* _device;
  std::unordered_map<const Texture2D*, Entry> _entries;
  std::int64_t _frame = 0;
};

}  // namespace engine
