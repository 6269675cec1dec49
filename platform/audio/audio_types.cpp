/*
 * Hands the registry the four audio component types, each under a string equal to its class name.
 */
#include "platform/audio/audio_types.h"

#include "platform/audio/audio_source.h"
#include "platform/audio/motion_sounds.h"

namespace mr {

void registerAudioTypes(TypeRegistry& registry) {
  registry.add<AudioSource>("AudioSource");
  registry.add<AudioMixer>("AudioMixer");
  registry.add<EngineSound>("EngineSound");
  registry.add<ImpactSound>("ImpactSound");
}

}  // namespace mr
