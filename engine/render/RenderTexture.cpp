/*
 * Sets up a texture that cameras draw into and tells the devices holding copies of it when it
 * dies.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

namespace engine {

RenderTexture::RenderTexture(int width, int height, TextureFormat format, bool depth)
    : Texture2D(width, height, format), _depth(depth) {
  _isRenderTexture = true;
  SetWrap(WrapMode::Clamp);
}

RenderTexture::~RenderTexture() {
  // Forget may detach; walk a copy.
  const std::vector<RenderTextureDevice*> devices = _devices;
  for (RenderTextureDevice* device : devices) device->Forget(*this);
}

void RenderTexture::Attach(RenderTextureDevice& device) {
  // Removing first keeps a device listed once; attaching again moves it to the back, where
  // Device() looks.
  Detach(device);
  _devices.push_back(&device);
}

void RenderTexture::Detach(RenderTextureDevice& device) {
  _devices.erase(std::remove(_devices.begin(), _devices.end(), &device), _devices.end());
}

}  // namespace engine
