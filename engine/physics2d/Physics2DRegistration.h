#pragma once

namespace engine {

class ComponentRegistry;

// Registers "Rigidbody2D", "BoxCollider2D" and "CompositeCollider2D". Template fields:
//   Rigidbody2D          _bodyType (0 dynamic, 1 kinematic, 2 static), _mass, _linearDrag,
//                        _angularDrag, _gravityScale, _freezeRotation, _isBullet
//   BoxCollider2D        _isTrigger, _offset [x, y], _size [w, h],
//                        _material {"Friction": f, "Bounciness": b} (own material; else inherited)
//   CompositeCollider2D  _material, _generationType (0 synchronous, 1 manual),
//                        _geometryType (0 outlines, 1 polygons)
void RegisterPhysics2DComponents(ComponentRegistry& registry);

}  // namespace engine
