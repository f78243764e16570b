#include "engine/render/gl/UploadTracker.h"

namespace engine {

UploadDecision UploadTracker::Check(const Texture2D& texture) {
  // The texture is only read here, but taking its region is the consumer's half of the upload
  // contract, which Texture2D leaves to the renderer.
  Texture2D& t = const_cast<Texture2D&>(texture);
  auto [it, added] = _entries.try_emplace(&texture);
  Entry& e = it->second;
  const void* texels = texture.TexelData();
  const bool same =
      !added && e.Width == texture.Width() && e.Height == texture.Height() && e.Format == texture.Format() &&
                    e.Texels == texels;
  e.LastUsed = _frame;
  UploadDecision d;
  if (same && e.Version == texture.UploadVersion()) return d;
  d.Full = !same;
  d.Region = t.TakeUploadRegion();
  if (d.Full) d.Region = TextureRegion{0, 0, texture.Width(), texture.Height()};
  // An Apply that wrote nothing moves the version but leaves nothing to send.
  d.Needed = !d.Region.IsEmpty();
  e = Entry{texture.UploadVersion(), texture.Width(), texture.Height(), texture.Format(), texels, _frame};
  return d;
}

std::vector<const Texture2D*> UploadTracker::EndFrame() {
  std::vector<const Texture2D*> gone;
  for (auto it = _entries.begin(); it != _entries.end();) {
    if (_frame - it->second.LastUsed >= kEvictAfterFrames) {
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
