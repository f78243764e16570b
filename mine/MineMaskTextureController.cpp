/*
 * Keeps one texel per cell and changes it in two steps: the queueing calls record cell indices,
 * and Draw turns them into pixel writes followed by one upload. Both Initialize overloads choose
 * the texture and origin and then run Setup, which takes the pixel span, sizes the queues and
 * computes the level bands. Cells are handled as x + y * _width within the mask, and TexelIndex
 * converts that to a position in the texture, so the same code serves an own texture and a shared
 * one. Fill bypasses the queues and uploads immediately.
 */
#include "mine/MineMaskTextureController.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

namespace MineSytem {

void MineMaskTextureController::Initialize(int width, int height, int atlasNum) {
  const int w = std::max(width, 1);
  const int h = std::max(height, 1);
  _maskTexture = std::make_unique<engine::Texture2D>(w, h);
  _maskTexture->SetName("MineMask");
  // One texel per cell: blending neighbours would blur the holes' edges.
  _maskTexture->SetFilter(engine::FilterMode::Point);
  _maskTexture->SetWrap(engine::WrapMode::Clamp);
  _texture = _maskTexture.get();
  _origin = glm::ivec2(0);
  Setup(w, h, atlasNum);
}

void MineMaskTextureController::Initialize(int width, int height, int atlasNum, engine::Texture2D& shared,
                                           glm::ivec2 origin) {
  const int w = std::max(width, 1);
  const int h = std::max(height, 1);
  // Touching the far edge is allowed: in a texture 10 wide, a mask 4 wide fits at x = 6 but not at
  // x = 7. The check runs before any member changes, so a throw leaves the previous mask usable.
  if (origin.x < 0 || origin.y < 0 || origin.x + w > shared.Width() || origin.y + h > shared.Height()) {
    throw std::invalid_argument(fmt::format(
        "MineMaskTextureController::Initialize: a {} x {} mask at ({}, {}) does not fit a {} x {} texture", w, h,
        origin.x, origin.y, shared.Width(), shared.Height()));
  }
  _maskTexture.reset();
  _texture = &shared;
  _origin = origin;
  Setup(w, h, atlasNum);
}

// Needs _texture to be set already. The span taken here points into that texture's pixels, so it
// must be taken again whenever the texture changes.
void MineMaskTextureController::Setup(int width, int height, int atlasNum) {
  _width = width;
  _height = height;
  _atlasNum = std::max(atlasNum, 1);
  _textureWidth = _texture->Width();
  _colorPixels = _texture->MutablePixels();

  const auto cells = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  _maskPixelIndices.clear();
  _maskPixelIndices.reserve(cells);
  _pendingLevels.assign(cells, 0);
  _pendingLevelIndices.clear();
  _pendingLevelIndices.reserve(cells);

  // With 4 bands the table becomes 0, 64, 128, 191, from 0, 63.75, 127.5 and 191.25.
  _levelBands.resize(static_cast<size_t>(_atlasNum));
  for (int level = 1; level <= _atlasNum; ++level) {
    // Single precision and the default rounding mode (halves to even), as the shader's contract
    // gives the band: level 3 of 4 is 127.5, which must come out as 128.
    const float band = 255.0f / static_cast<float>(_atlasNum) * static_cast<float>(level - 1);
    _levelBands[static_cast<size_t>(level - 1)] = static_cast<std::uint8_t>(std::nearbyint(band));
  }
}

std::uint8_t MineMaskTextureController::LevelBand(int level) const {
  // The table is empty until Setup has run.
  if (_levelBands.empty()) return 0;
  const int clamped = std::clamp(level, 1, _atlasNum);
  return _levelBands[static_cast<size_t>(clamped - 1)];
}

void MineMaskTextureController::Fill(engine::Color32 color) {
  if (!_texture) return;
  for (int y = 0; y < _height; ++y) {
    // Rows are filled one by one because in a shared texture they lie _textureWidth apart. With
    // width 3, origin (2, 1) and a texture 10 wide, row 1 starts at 2 + (1 + 1) * 10 = 22.
    const auto row = _colorPixels.begin() + static_cast<std::ptrdiff_t>(TexelIndex(y * _width));
    std::fill(row, row + _width, color);
  }
  _texture->MutablePixels(engine::TextureRegion{_origin.x, _origin.y, _width, _height});
  _texture->Apply();
}

void MineMaskTextureController::AddMaskPoint(int x, int y) {
  if (!IsArea(x, y)) return;
  // Duplicates are not filtered: drawing a hole twice gives the same texel, though
  // PendingHoleCount counts both.
  _maskPixelIndices.push_back(x + y * _width);
}

void MineMaskTextureController::SetLevelPoint(int x, int y, int level) {
  if (!IsArea(x, y)) return;
  const int index = x + y * _width;
  int& pending = _pendingLevels[static_cast<size_t>(index)];
  // Zero means nothing is queued, and the clamp below never stores zero, so an index enters the
  // list once. Level 2 and then 3 for one cell leaves one entry, drawn as 3.
  if (pending == 0) _pendingLevelIndices.push_back(index);
  pending = std::clamp(level, 1, _atlasNum);
}

void MineMaskTextureController::Touch(int index, engine::TextureRegion& region) const {
  region = region.Union(engine::TextureRegion{_origin.x + index % _width, _origin.y + index / _width, 1, 1});
}

void MineMaskTextureController::Draw() {
  if (!_texture) return;
  engine::TextureRegion written;
  bool changed = false;
  if (!_maskPixelIndices.empty()) {
    for (int index : _maskPixelIndices) {
      // Only alpha changes, so the cell keeps its level band in G, and a level queued for the same
      // cell still applies below.
      _colorPixels[TexelIndex(index)].a = 0;
      Touch(index, written);
    }
    _maskPixelIndices.clear();
    changed = true;
  }
  if (!_pendingLevelIndices.empty()) {
    for (int index : _pendingLevelIndices) {
      int& level = _pendingLevels[static_cast<size_t>(index)];
      _colorPixels[TexelIndex(index)].g = LevelBand(level);
      // Back to "none queued"; otherwise the next SetLevelPoint for this cell would not list it
      // and its level would never be drawn.
      level = 0;
      Touch(index, written);
    }
    _pendingLevelIndices.clear();
    changed = true;
  }
  if (!changed) return;
  // The texels were written through the span taken at Initialize; this marks the region for the
  // renderer's partial upload.
  _texture->MutablePixels(written);
  _texture->Apply();
}

}  // namespace MineSytem
