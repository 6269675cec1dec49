#include "platform/audio/audio_types.h"

#include "platform/audio/audio_source.h"

namespace mr {

void registerAudioTypes(TypeRegistry& registry) {
  registry.add<AudioSource>("AudioSource");
  registry.add<AudioMixer>("AudioMixer");
}

}  // namespace mr
