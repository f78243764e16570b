#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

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
class UploadTracker {
 public:
  static constexpr std::int64_t kEvictAfterFrames = 300;

  UploadDecision Check(const Texture2D& texture);
  // Advances the frame counter; returns the textures forgotten now, for their GPU copies to go.
  std::vector<const Texture2D*> EndFrame();
  void Clear() { _entries.clear(); }
  size_t Size() const { return _entries.size(); }

 private:
  struct Entry {
    std::uint64_t Version = 0;
    int Width = 0;
    int Height = 0;
    TextureFormat Format = TextureFormat::RGBA8;
    const void* Texels = nullptr;
    std::int64_t LastUsed = 0;
  };
  std::unordered_map<const Texture2D*, Entry> _entries;
  std::int64_t _frame = 0;
};

}  // namespace engine
