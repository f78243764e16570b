#pragma once

namespace engine {

class ComponentRegistry;

// Registers "Rigidbody", "BoxCollider", "ConfigurableJoint" and "Physics3DSettings". Template fields:
//   Rigidbody    _mass, _drag, _angularDrag, _useGravity, _isKinematic
//   BoxCollider  _isTrigger, _center [x, y, z], _size [x, y, z]
void RegisterPhysics3DComponents(ComponentRegistry& registry);

}  // namespace engine
