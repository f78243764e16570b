#include "engine/render/gl/UploadTracker.h"

namespace engine {

UploadDecision UploadTracker::Check(const Texture2D& texture) {
  // The texture is only read here, but taking its region is the consumer's half of the upload
  // contract, which Texture2D leaves to the renderer.
  Texture2D& t = const_cast<Texture2D&>(texture);
  RenderTexture* target = const_cast<RenderTexture*>(texture.AsRenderTexture());
  auto [it, added] = _entries.try_emplace(&texture);
  Entry& e = it->second;
  const void* texels = texture.TexelData();
  // A render texture at the address of a plain one that died is a new texture too.
  const bool same = !added && e.Width == texture.Width() && e.Height == texture.Height() &&
                    e.Format == texture.Format() && e.Texels == texels && e.Target == target;
  if (!same && target && _device) target->Attach(*_device);
  e.LastUsed = _frame;
  UploadDecision d;
  if (same && e.Version == texture.UploadVersion()) return d;
  d.Full = !same;
  d.Region = t.TakeUploadRegion();
  if (d.Full) d.Region = TextureRegion{0, 0, texture.Width(), texture.Height()};
  // An Apply that wrote nothing moves the version but leaves nothing to send.
  d.Needed = !d.Region.IsEmpty();
  e = Entry{texture.UploadVersion(), texture.Width(), texture.Height(), texture.Format(), texels, target, _frame};
  return d;
}

void UploadTracker::Clear() {
  // Only render textures are touched: they are alive while they have an entry, while a plain
  // texture's entry may outlive it.
  for (const auto& [texture, entry] : _entries) {
    if (entry.Target && _device) entry.Target->Detach(*_device);
  }
  _entries.clear();
}

std::vector<const Texture2D*> UploadTracker::EndFrame() {
  std::vector<const Texture2D*> gone;
  for (auto it = _entries.begin(); it != _entries.end();) {
    if (_frame - it->second.LastUsed >= kEvictAfterFrames && !it->second.Target) {
      gone.push_back(it->first);
      it = _entries.erase(it);
    } else {
      ++it;
    }
  }
  ++_frame;
  return gone;
}

}  // namespace engine
