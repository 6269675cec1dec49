/*
 * Opens a sound output on the game's clip folder and hands it over to the app's AudioSystem, if a
 * device opened.
 */
#include "app/game_sound.h"

#include "app/game_config.h"
#include "platform/audio/audio.h"
#include "platform/audio/sound_output.h"

namespace mr::game {

bool startSound(App& app, Log* log) {
  SoundOutputOptions options;
  options.clipFolder = assetsFolder() / "audio";
  options.log = log;
  auto output = SoundOutput::open(app, options);
  if (!output) return false;
  AudioSystem::of(app).setOutput(std::move(output));
  return true;
}

}  // namespace mr::game
