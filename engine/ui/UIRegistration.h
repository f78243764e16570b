#pragma once

namespace engine {

class ComponentRegistry;

// Registers the interface components. Template fields (colours are [r, g, b, a] in 0..1; every
// component also takes _enabled):
//   Canvas    _renderMode (0 overlay, 1 drawn by a camera), _worldCamera {"ref": ...},
//             _planeDistance, _sortingOrder, _uiScaleMode (0 constant pixel size, 1 scale with
//             screen size), _scaleFactor, _referenceResolution [w, h], _matchWidthOrHeight (0..1)
//   UIRect    _anchorMin, _anchorMax, _pivot, _anchoredPosition, _sizeDelta (each [x, y])
//   UIImage   _sprite (asset path), _color, _raycastTarget
//   UIText    _text, _fontSize, _font, _color, _alignment (0..8), _raycastTarget
//   UIButton  _interactable
void RegisterUIComponents(ComponentRegistry& registry);

}  // namespace engine
