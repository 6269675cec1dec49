#pragma once
// The sound synthesiser: a clip is made from a short text description (one file per clip in
// assets/audio/, "NAME.sound" for the clip NAME). The same description always gives the same
// samples. One line per statement, "#" starts a comment:
//
//   tempo 132          beats per minute for notes (default 120)
//   beats 4            beats in a bar (default 4)
//   bars 4             the clip lasts this many bars (music); a voice's notes repeat to fill it
//   length 0.2         the clip's length in seconds (else from the bars, else where the last
//                      voice falls silent)
//   loop               the clip is a loop: sound running past its end comes round to its start
//   gain 0.8           gain of the whole clip (default 1)
//   voice WAVE [SETTING VALUE]...
//                      a new voice; WAVE is sine, square, triangle, saw or noise. Settings:
//                      freq HZ or freq HZ..HZ (a glide over each sounding), gain G, at SECONDS
//                      (start), length SECONDS (how long it sounds without notes), attack,
//                      decay, release (seconds), sustain (level 0..1), duty (square, 0..1),
//                      lowpass HZ, seed N (noise). A noise voice with a freq is held noise:
//                      a new random value freq times a second.
//   notes TOKEN...     the last voice's notes, one after the other from its start: a pitch
//                      (C4, F#5, Bb3: A4 is 440 Hz), "x" (a hit at the voice's freq) or "."
//                      (a rest), each optionally ":BEATS" (default 1, may be a fraction);
//                      "|" marks a bar line and must fall on one.
//
// Each sounding (the voice once, or each note) rises over attack, falls over decay to the
// sustain level, holds to its end and dies away over release.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mr::synth {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Note {
  double beat = 0;   // start, in beats from the voice's start
  double beats = 1;  // length in beats
  double freq = 0;   // Hz; 0: the voice's own
};

struct Voice {
  Wave wave = Wave::Sine;
  double freq = 440, freqEnd = 0;  // freqEnd > 0: a glide from freq to freqEnd over each sounding
  double gain = 1;
  double at = 0;      // seconds
  double length = 0;  // seconds; 0: to the clip's end
  double attack = 0.005, decay = 0, sustain = 1, release = 0.01;
  double duty = 0.5;
  double lowpass = 0;  // Hz; 0: none
  std::uint32_t seed = 1;
  std::vector<Note> notes;
  double noteBeats = 0;  // the notes' total length in beats
};

struct Description {
  double tempo = 120;
  int beats = 4;
  int bars = 0;
  double length = 0;  // seconds, 0: worked out
  bool loop = false;
  double gain = 1;
  std::vector<Voice> voices;
};

// Reads a description; on a fault returns nothing and sets `error` to one line naming
// `file`, the line and column and what was expected there.
std::optional<Description> parse(std::string_view text, std::string_view file, std::string& error);

// The clip's length in seconds.
double lengthOf(const Description& d);

// Mono samples in -1..1 at `sampleRate`.
std::vector<float> render(const Description& d, int sampleRate);

struct Clip {
  std::vector<float> samples;
  bool loop = false;
};
// Every NAME.sound in `folder`, made at `sampleRate`, by name. Each file that cannot be read or
// is malformed is left out and adds one line to `errors`.
std::map<std::string, Clip> makeClips(const std::filesystem::path& folder, int sampleRate,
                                      std::vector<std::string>& errors);

}  // namespace mr::synth
