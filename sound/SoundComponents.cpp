/*
 * Ties the component names that templates use to their classes; renaming a string here breaks the
 * templates that still use the old name.
 */
#include "sound/SoundComponents.h"

#include "engine/audio/AudioSource.h"
#include "sound/AudioController.h"
#include "sound/SoundManager.h"
#include "sound/SoundWrapper.h"

namespace Sound {

void RegisterSoundComponents(engine::ComponentRegistry& registry) {
  registry.Register<engine::AudioSource>("AudioSource");
  registry.Register<SoundManager>("SoundManager");
  registry.Register<SoundWrapper>("SoundWrapper");
  registry.Register<AudioController>("AudioController");
}

}  // namespace Sound
