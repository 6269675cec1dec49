#include "app/game_sound.h"

#include "app/game_config.h"
#include "platform/audio/audio.h"
#include "platform/audio/sound_output.h"

namespace mr::game {

bool startSound(App& app) {
  auto output = SoundOutput::open(app, {assetsFolder() / "audio"});
  if (!output) return false;
  AudioSystem::of(app).setOutput(std::move(output));
  return true;
}

}  // namespace mr::game
