// What a player would hear now, for expectations:
//
//   {"audio": {"object": O, "playing": B, "paused": B, "audible": B}}   any of the three keys
//   {"audio_listener": {"pause": B, "volume": V}}                       either key
//
// "playing" is started and not paused by itself (the listener's pause does not count), "audible"
// is playing, not held by the listener's pause, not muted and above zero volume.
#include <cmath>
#include <string>

#include "app/runner/runner.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"

namespace mr::runner {

namespace {

void onlyKeys(const char* condition, const json& v, std::initializer_list<const char*> keys) {
  if (!v.is_object() || v.empty())
    throw StepError(std::string(condition) + ": expected an object of expected values");
  for (auto it = v.begin(); it != v.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) throw StepError(std::string(condition) + ": unknown key \"" + it.key() + "\"");
  }
}

bool flag(const char* condition, const json& v, const char* key, bool actual) {
  if (!v.contains(key)) return true;
  if (!v[key].is_boolean())
    throw StepError(std::string(condition) + ": \"" + key + "\": expected true or false");
  return v[key].get<bool>() == actual;
}

}  // namespace

void registerAudioSteps(Runner& runner) {
  runner.addCondition(
      "audio", "{\"object\": O, \"playing\": B, \"paused\": B, \"audible\": B}  what a source does",
      [](Runner& r, const json& v) {
        onlyKeys("audio", v, {"object", "playing", "paused", "audible"});
        if (!v.contains("object") || v.size() < 2)
          throw StepError(
              "audio: expected {\"object\": O} and at least one of \"playing\", \"paused\", \"audible\"");
        GameObject& o = r.object(v["object"], true);
        AudioSource* s = o.getComponent<AudioSource>();
        if (!s) throw StepError("audio: object \"" + o.name() + "\" carries no AudioSource");
        bool playing = flag("audio", v, "playing", s->isPlaying());
        bool paused = flag("audio", v, "paused", s->isPaused());
        bool audible = flag("audio", v, "audible", s->isAudible());
        return playing && paused && audible;
      });
  runner.addCondition(
      "audio_listener", "{\"pause\": B, \"volume\": V}  the listener", [](Runner& r, const json& v) {
        onlyKeys("audio_listener", v, {"pause", "volume"});
        AudioSystem& audio = AudioSystem::of(r.app());
        bool pause = flag("audio_listener", v, "pause", audio.paused());
        if (v.contains("volume") && !v["volume"].is_number())
          throw StepError("audio_listener: \"volume\": expected a number");
        bool volume = !v.contains("volume") || std::abs(v["volume"].get<double>() - audio.volume()) <= 1e-4;
        return pause && volume;
      });
}

}  // namespace mr::runner
