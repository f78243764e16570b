/*
 * Binds and range-checks the ignored layer pairs, then on waking passes them to the scene's world,
 * which is created if absent.
 */
#include "engine/physics3d/Physics3DSettings.h"

#include "engine/physics3d/Physics3DWorld.h"
#include "engine/scene/FieldReader.h"

namespace engine {

void Physics3DSettings::Awake() {
  Physics3DWorld& world = Physics3DWorld::Of(GetScene());
  // Order within a pair is irrelevant: {3, 5} marks both layers' masks, and repeats change
  // nothing.
  for (const auto& pair : _ignoreLayerCollisions) world.IgnoreLayerCollision(pair.Layer1, pair.Layer2);
}

void Physics3DSettings::BindFields(FieldReader& fields) {
  fields.Field("_ignoreLayerCollisions", _ignoreLayerCollisions);
  for (const auto& pair : _ignoreLayerCollisions) {
    if (pair.Layer1 < 0 || pair.Layer1 > 31 || pair.Layer2 < 0 || pair.Layer2 > 31)
      fields.Fail("_ignoreLayerCollisions", "layers are 0..31");
  }
}

}  // namespace engine
