#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/Texture2D.h"

namespace MineSytem {

// The per-cell mask of a container's rock face: one RGBA8 texel per block cell, read by the face
// and wall shaders. A = 255 where rock is present and 0 where the block was broken; G = the
// block's level band, round(255 / atlasNum × (level − 1)) with halves to even; R = B = 0.
//
// Changes are batched: AddMaskPoint and SetLevelPoint only queue, and Draw writes the queued
// texels and uploads the texture once, or not at all when nothing was queued.
//
// The texture is either the controller's own (width × height), or a region of a texture shared by
// the whole field (the mine manager's), so that every container's face draws from one mask in one
// draw. Texel (x, y) of the mask is then texel origin + (x, y) of the shared texture; everything
// else is the same, and the controller writes and uploads its own region only.
class MineMaskTextureController {
 public:
  MineMaskTextureController() = default;
  MineMaskTextureController(const MineMaskTextureController&) = delete;
  MineMaskTextureController& operator=(const MineMaskTextureController&) = delete;

  // Makes the width × height texture (point filtering, clamped) of transparent black texels; the
  // owner fills it. Sizes below 1 count as 1; an atlas below 1 band counts as 1.
  void Initialize(int width, int height, int atlasNum);
  // The same in the region of `shared` from `origin` (which must fit: std::invalid_argument
  // otherwise). `shared` is observed; its owner keeps it alive as long as this controller.
  void Initialize(int width, int height, int atlasNum, engine::Texture2D& shared, glm::ivec2 origin);

  // Writes `color` to every texel and uploads at once; queued holes and levels stay queued.
  void Fill(engine::Color32 color);
  // Fill with opaque black: solid rock of level 1 everywhere.
  void Reset() { Fill(engine::Color32(0, 0, 0, 255)); }

  // Queues a hole at texel (x, y); ignored outside the texture.
  void AddMaskPoint(int x, int y);
  // Queues the level of texel (x, y), replacing an earlier one for the same texel; ignored outside
  // the texture. Levels outside 1 .. atlasNum are clamped to it so the band fits a byte.
  void SetLevelPoint(int x, int y, int level);
  // Writes holes first (alpha to 0, colour kept), then levels (G only), and uploads once if
  // anything was queued.
  void Draw();
  // Forgets the queued holes, for rock that is regenerated before its holes were drawn.
  void DiscardPendingHoles() { _maskPixelIndices.clear(); }
  int PendingHoleCount() const { return static_cast<int>(_maskPixelIndices.size()); }
  // Whether Draw has anything queued to write.
  bool HasPendingWrites() const { return !_maskPixelIndices.empty() || !_pendingLevelIndices.empty(); }

  bool IsArea(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }
  engine::Texture2D* MaskTexture() const { return _texture; }
  // Where the mask's texel (0, 0) is in MaskTexture(): (0, 0) unless shared.
  glm::ivec2 Origin() const { return _origin; }
  // Texel (x, y) of the mask; (x, y) must be in the area.
  engine::Color32 Texel(int x, int y) const { return _colorPixels[TexelIndex(x + y * _width)]; }
  int Width() const { return _width; }
  int Height() const { return _height; }
  int AtlasNum() const { return _atlasNum; }
  // The G value of a level band.
  std::uint8_t LevelBand(int level) const;

 private:
  void Touch(int index, engine::TextureRegion& region) const;
  void Setup(int width, int height, int atlasNum);
  // The texture's texel of the mask's texel index x + y × width.
  size_t TexelIndex(int index) const {
    return static_cast<size_t>(_origin.x + index % _width + (_origin.y + index / _width) * _textureWidth);
  }

  std::unique_ptr<engine::Texture2D> _maskTexture;  // own texture, when not shared
  engine::Texture2D* _texture = nullptr;            // the one written: own or shared
  glm::ivec2 _origin{0};
  int _textureWidth = 0;
  std::span<engine::Color32> _colorPixels;
  int _width = 0;
  int _height = 0;
  std::vector<int> _maskPixelIndices;
  // The queued level of every texel (0: none) and the texels that have one, so queueing and
  // drawing touch only what changed and allocate nothing once warm.
  std::vector<int> _pendingLevels;
  std::vector<int> _pendingLevelIndices;
  int _atlasNum = 1;
  std::vector<std::uint8_t> _levelBands;
};

}  // namespace MineSytem
