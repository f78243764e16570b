#include "mine/MineMaskTextureController.h"

#include <algorithm>
#include <cmath>

namespace MineSytem {

void MineMaskTextureController::Initialize(int width, int height, int atlasNum) {
  _width = std::max(width, 1);
  _height = std::max(height, 1);
  _atlasNum = std::max(atlasNum, 1);
  _maskTexture = std::make_unique<engine::Texture2D>(_width, _height);
  _maskTexture->SetName("MineMask");
  // One texel per cell: blending neighbours would blur the holes' edges.
  _maskTexture->SetFilter(engine::FilterMode::Point);
  _maskTexture->SetWrap(engine::WrapMode::Clamp);
  _colorPixels = _maskTexture->MutablePixels();

  const auto cells = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  _maskPixelIndices.clear();
  _maskPixelIndices.reserve(cells);
  _pendingLevels.assign(cells, 0);
  _pendingLevelIndices.clear();
  _pendingLevelIndices.reserve(cells);

  _levelBands.resize(static_cast<size_t>(_atlasNum));
  for (int level = 1; level <= _atlasNum; ++level) {
    // Single precision and the default rounding mode (halves to even), as the shader's contract
    // gives the band: level 3 of 4 is 127.5, which must come out as 128.
    const float band = 255.0f / static_cast<float>(_atlasNum) * static_cast<float>(level - 1);
    _levelBands[static_cast<size_t>(level - 1)] = static_cast<std::uint8_t>(std::nearbyint(band));
  }
}

std::uint8_t MineMaskTextureController::LevelBand(int level) const {
  if (_levelBands.empty()) return 0;
  const int clamped = std::clamp(level, 1, _atlasNum);
  return _levelBands[static_cast<size_t>(clamped - 1)];
}

void MineMaskTextureController::Fill(engine::Color32 color) {
  if (!_maskTexture) return;
  std::span<engine::Color32> pixels = _maskTexture->MutablePixels();
  std::fill(pixels.begin(), pixels.end(), color);
  _maskTexture->Apply();
}

void MineMaskTextureController::AddMaskPoint(int x, int y) {
  if (!IsArea(x, y)) return;
  _maskPixelIndices.push_back(x + y * _width);
}

void MineMaskTextureController::SetLevelPoint(int x, int y, int level) {
  if (!IsArea(x, y)) return;
  const int index = x + y * _width;
  int& pending = _pendingLevels[static_cast<size_t>(index)];
  if (pending == 0) _pendingLevelIndices.push_back(index);
  pending = std::clamp(level, 1, _atlasNum);
}

void MineMaskTextureController::Touch(int index, engine::TextureRegion& region) const {
  region = region.Union(engine::TextureRegion{index % _width, index / _width, 1, 1});
}

void MineMaskTextureController::Draw() {
  if (!_maskTexture) return;
  engine::TextureRegion written;
  bool changed = false;
  if (!_maskPixelIndices.empty()) {
    for (int index : _maskPixelIndices) {
      _colorPixels[static_cast<size_t>(index)].a = 0;
      Touch(index, written);
    }
    _maskPixelIndices.clear();
    changed = true;
  }
  if (!_pendingLevelIndices.empty()) {
    for (int index : _pendingLevelIndices) {
      int& level = _pendingLevels[static_cast<size_t>(index)];
      _colorPixels[static_cast<size_t>(index)].g = LevelBand(level);
      level = 0;
      Touch(index, written);
    }
    _pendingLevelIndices.clear();
    changed = true;
  }
  if (!changed) return;
  // The texels were written through the span taken at Initialize; this marks the region for the
  // renderer's partial upload.
  _maskTexture->MutablePixels(written);
  _maskTexture->Apply();
}

}  // namespace MineSytem
