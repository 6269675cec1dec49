/*
 * Makes sound clips from small text descriptions. parse() splits each line into tokens, and a
 * Parser fills a Description from them or stops at the first mistake with a file:line:column
 * message. render() turns each voice into soundings, stretches of tone with a start, a length and
 * a frequency, and renderSounding() adds each one into a shared buffer that is scaled and clamped
 * at the end. makeClips() does this for a whole folder, and a file that fails costs only its own
 * clip.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace mr::synth {

namespace {

// text is a view into the parsed text, which must outlive the token.
struct Token {
  std::string_view text;
  int column = 1;  // 1-based
};

// Splits at blanks and keeps each word's column for error messages: "freq 440" gives freq at 1 and
// 440 at 6. A carriage return counts as a blank, so files with Windows line ends read the same.
std::vector<Token> tokenise(std::string_view line) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '#') break;  // only at the start of a word: F#4 is a pitch
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    out.push_back({line.substr(i, j - i), static_cast<int>(i) + 1});
    i = j;
  }
  return out;
}

// The whole word must be a number, so "440Hz" fails. from_chars also reads "inf" and "nan", which
// isfinite turns away.
bool toNumber(std::string_view s, double& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// A pitch name: C4, F#5, Bb3 (A4 = 440 Hz).
bool toPitch(std::string_view s, double& freq) {
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return false;
  // Semitones above C, as octave numbers change at C and not at A.
  int semitone = kSemitone[s[0] - 'A'];
  std::size_t i = 1;
  if (s[i] == '#') {
    ++semitone;
    ++i;
  } else if (s[i] == 'b') {
    --semitone;
    ++i;
  }
  int octave = 0;
  auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), octave);
  // A name with no octave, such as "C#", fails here, as does anything after the digits.
  if (ec != std::errc() || p != s.data() + s.size() || i == s.size() || octave < 0 || octave > 9)
    return false;
  // MIDI numbering: A4 is 12 * 5 + 9 = 69, which gives 440 Hz, and C4 is 60, about 261.6 Hz. Cb4
  // comes out as 59, the same as B3.
  const int midi = 12 * (octave + 1) + semitone;
  freq = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  return true;
}

// Reads one line at a time into the Description. The error goes to the caller's string, and bar
// lines are collected across all lines for checkBars() at the end.
class Parser {
 public:
  Parser(std::string_view file, std::string& error) : file_(file), error_(error) {}

  // Returns false so that a caller can report and give up in one statement.
  bool fail(int line, int column, const std::string& what) {
    error_ = std::string(file_) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what;
    return false;
  }
  static std::string got(const Token* t) {
    return t ? ", got \"" + std::string(t->text) + "\"" : ", got the end of the line";
  }

  // The number after `key` within [lo, hi].
  bool number(int line, const std::vector<Token>& ts, std::size_t& i, double lo, double hi, double& out) {
    // On success i moves past the key and its value; on failure it stays put and the error is set.
    const Token& key = ts[i];
    const Token* v = i + 1 < ts.size() ? &ts[i + 1] : nullptr;
    if (!v || !toNumber(v->text, out) || out < lo || out > hi) {
      char range[64];
      std::snprintf(range, sizeof range, " from %g to %g", lo, hi);
      return fail(
          line, v ? v->column : key.column + static_cast<int>(key.text.size()),
          "expected a number" + std::string(range) + " after \"" + std::string(key.text) + "\"" + got(v));
    }
    i += 2;
    return true;
  }

  // The voice is built aside and added only when the whole line is good.
  bool voiceLine(int line, const std::vector<Token>& ts, Description& d) {
    Voice v;
    // The first voice gets seed 1, the second 2, so noise voices differ by default. The seed must
    // not be 0, which is also why the "seed" setting starts at 1.
    v.seed = static_cast<std::uint32_t>(d.voices.size() + 1);
    static constexpr std::pair<std::string_view, Wave> kWaves[] = {{"sine", Wave::Sine},
                                                                   {"square", Wave::Square},
                                                                   {"triangle", Wave::Triangle},
                                                                   {"saw", Wave::Saw},
                                                                   {"noise", Wave::Noise}};
    const Token* w = ts.size() > 1 ? &ts[1] : nullptr;
    bool known = false;
    for (const auto& [name, wave] : kWaves)
      if (w && w->text == name) {
        v.wave = wave;
        known = true;
      }
    if (!known)
      return fail(line, w ? w->column : ts[0].column + 5,
                  "expected a wave (sine, square, triangle, saw or noise) after \"voice\"" + got(w));
    // Noise without a frequency draws a new value for every sample; a "freq" later on the line
    // sets how often the value changes instead.
    if (v.wave == Wave::Noise) v.freq = 0;
    for (std::size_t i = 2; i < ts.size();) {
      const std::string_view key = ts[i].text;
      if (key == "freq") {
        const Token* t = i + 1 < ts.size() ? &ts[i + 1] : nullptr;
        // "880..220" splits into a start of 880 and an end of 220. Without the dots b stays 0,
        // which renderSounding() takes as no glide.
        const std::size_t dots = t ? t->text.find("..") : std::string_view::npos;
        double a = 0, b = 0;
        bool ok = t && (dots == std::string_view::npos
                            ? toNumber(t->text, a)
                            : toNumber(t->text.substr(0, dots), a) && toNumber(t->text.substr(dots + 2), b));
        if (!ok || a <= 0 || a > 20000 || (dots != std::string_view::npos && (b <= 0 || b > 20000)))
          return fail(line, t ? t->column : ts[i].column + 4,
                      "expected a frequency in Hz (up to 20000) or a glide HZ..HZ after \"freq\"" + got(t));
        v.freq = a;
        v.freqEnd = b;
        i += 2;
        continue;
      }
      bool ok = true;
      double n = 0;
      if (key == "gain") {
        ok = number(line, ts, i, 0, 4, v.gain);
      } else if (key == "at") {
        ok = number(line, ts, i, 0, 60, v.at);
      } else if (key == "length") {
        ok = number(line, ts, i, 0.001, 60, v.length);
      } else if (key == "attack") {
        ok = number(line, ts, i, 0, 10, v.attack);
      } else if (key == "decay") {
        ok = number(line, ts, i, 0, 10, v.decay);
      } else if (key == "sustain") {
        ok = number(line, ts, i, 0, 1, v.sustain);
      } else if (key == "release") {
        ok = number(line, ts, i, 0, 10, v.release);
      } else if (key == "duty") {
        ok = number(line, ts, i, 0.01, 0.99, v.duty);
      } else if (key == "lowpass") {
        ok = number(line, ts, i, 1, 20000, v.lowpass);
      } else if (key == "seed") {
        // A double holds every 32-bit whole number exactly, so no seed in the range is rounded; a
        // fraction is cut off.
        ok = number(line, ts, i, 1, 4294967295.0, n);
        v.seed = static_cast<std::uint32_t>(n);
      } else {
        return fail(line, ts[i].column,
                    "expected a voice setting (freq, gain, at, length, attack, decay, sustain, release, "
                    "duty, lowpass or seed), got \"" +
                        std::string(key) + "\"");
      }
      if (!ok) return false;
    }
    d.voices.push_back(std::move(v));
    return true;
  }

  // Notes belong to the last voice read. A second "notes" line goes on from the beat where the
  // first one ended, because the count is kept in the voice.
  bool notesLine(int line, const std::vector<Token>& ts, Description& d) {
    if (d.voices.empty()) return fail(line, ts[0].column, "\"notes\" before any \"voice\"");
    Voice& v = d.voices.back();
    for (std::size_t i = 1; i < ts.size(); ++i) {
      const Token& t = ts[i];
      if (t.text == "|") {
        // Only noted for now, since the "beats" line that fixes the bar's length may come later in
        // the file.
        bars_.push_back({line, t.column, v.noteBeats});
        continue;
      }
      std::string_view name = t.text;
      // A note without ":" lasts one beat; "C4:2" lasts two.
      double beats = 1;
      if (std::size_t colon = name.find(':'); colon != std::string_view::npos) {
        if (!toNumber(name.substr(colon + 1), beats) || beats <= 0 || beats > 64)
          return fail(
              line, t.column + static_cast<int>(colon) + 1,
              "expected a length in beats after \":\", got \"" + std::string(name.substr(colon + 1)) + "\"");
        name = name.substr(0, colon);
      }
      double freq = 0;
      // A rest moves the beat on without adding a note.
      if (name == ".") {
        v.noteBeats += beats;
        continue;
      }
      // For "x" freq stays 0, and render() then uses the voice's own frequency.
      if (name != "x" && !toPitch(name, freq))
        return fail(line, t.column,
                    "expected a note (a pitch such as C4, F#5 or Bb3, \"x\" or \".\"), got \"" +
                        std::string(name) + "\"");
      v.notes.push_back({v.noteBeats, beats, freq});
      v.noteBeats += beats;
    }
    return true;
  }

  bool checkBars(const Description& d) {
    for (const Bar& b : bars_) {
      const double r = std::fmod(b.beat, static_cast<double>(d.beats));
      // Measured to the nearer bar on either side, since adding up fractions of a beat can land
      // just below a whole bar. With 4 beats to a bar, a line after 7 leaves min(3, 1) = 1 and is
      // refused.
      if (std::min(r, d.beats - r) > 1e-6)
        return fail(
            b.line, b.column,
            "bar line after " + formatBeats(b.beat) + " beats, not on a bar of " + std::to_string(d.beats));
    }
    return true;
  }

 private:
  static std::string formatBeats(double b) {
    char s[32];
    std::snprintf(s, sizeof s, "%g", b);
    return s;
  }
  // Where a "|" stood, for the error message, and how many beats its voice had by then.
  struct Bar {
    int line, column;
    double beat;
  };
  std::string_view file_;
  std::string& error_;
  std::vector<Bar> bars_;
};

// One sine period, with a guard entry for the interpolation.
const std::array<float, 4097>& sineTable() {
  // Built once, on first use, and shared by all sine soundings.
  static const std::array<float, 4097> table = [] {
    std::array<float, 4097> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<float>(std::sin(2 * std::numbers::pi * static_cast<double>(i) / 4096.0));
    return t;
  }();
  return table;
}

// Start and length in seconds from the clip's beginning, frequency in Hz.
struct Sounding {
  double start, length, freq;
};

// A xorshift generator: the same seed gives the same noise each time, and a state of 0 would stay
// 0 for good. Values lie between -1 and 1.
struct Noise {
  std::uint32_t state;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) * (2.0f / 4294967296.0f) - 1.0f;
  }
};

// Level of the envelope `t` seconds into a sounding of `length` seconds.
struct Envelope {
  // Members are initialised in this order, and atEnd calls held(), which reads the ones before it,
  // so atEnd has to stay last.
  double attack, decay, sustain, release, length, atEnd;
  Envelope(const Voice& v, double len)
      : attack(v.attack),
        decay(v.decay),
        sustain(v.sustain),
        release(v.release),
        length(len),
        atEnd(held(len)) {}
  // The level before release. A zero attack or decay makes its test false, so neither is divided
  // by. With attack 0.1, decay 0.2 and sustain 0.5, the level at 0.2 s is 1 - 0.5 * 0.1 / 0.2 =
  // 0.75.
  double held(double t) const {
    if (t < attack) return t / attack;
    if (t < attack + decay) return 1 - (1 - sustain) * (t - attack) / decay;
    return sustain;
  }
  // The release fades from the level reached, not from sustain, so a short note does not jump.
  // With attack 0.1, a note of 0.05 s ends at 0.5, and with release 0.2 it is at 0.25 a further
  // 0.1 s on.
  double at(double t) const {
    if (t < length) return held(t);
    return release > 0 ? atEnd * std::max(0.0, 1 - (t - length) / release) : 0;
  }
};

// The wave is a template parameter, so its branch is settled at compile time and not for each
// sample.
template <Wave W>
void renderSounding(const Voice& v, const Sounding& s, Noise& noise, int rate, bool loop,
                    std::vector<float>& out) {
  const std::size_t n = out.size();
  const auto first = static_cast<std::size_t>(std::llround(s.start * rate));
  // A sounding that has died away by the end of its decay needs no more samples.
  const bool diesAway = v.sustain == 0 && s.length >= v.attack + v.decay;
  const double audible = diesAway ? v.attack + v.decay : s.length + v.release;
  const auto count = static_cast<std::size_t>(std::llround(audible * rate));
  const auto held = static_cast<std::size_t>(std::llround(s.length * rate));
  // Past the end of the clip a one-shot has nothing to add, but in a loop the sounding wraps round
  // to the start.
  if (n == 0 || count == 0 || (!loop && first >= n)) return;
  const Envelope env(v, s.length);
  const auto& sine = sineTable();
  // The factor applied to the pitch for each held sample, so equal times cover equal musical
  // intervals: 880 to 220 over two samples is 0.5 each, by way of 440. It comes from the voice's
  // two frequencies, so each note glides by the same ratio from its own pitch.
  const double glide =
      v.freqEnd > 0 && v.freq > 0 && held > 0 ? std::pow(v.freqEnd / v.freq, 1.0 / held) : 1.0;
  // Phase counts periods: 441 Hz at 44100 samples a second moves it by 0.01 a sample.
  double inc = s.freq / rate, phase = 0;
  // The weight of a one-pole low-pass: 1000 Hz at 44100 gives about 0.13, while 1 lets the wave
  // through unchanged.
  const float lp =
      v.lowpass > 0 ? static_cast<float>(1 - std::exp(-2 * std::numbers::pi * v.lowpass / rate)) : 1.0f;
  float heldNoise = noise.next();
  bool primed = false;
  float filtered = 0;
  const float gain = static_cast<float>(v.gain);
  // The envelope is worked out every 32 samples and eased in between.
  constexpr std::size_t kStep = 32;
  float level = static_cast<float>(env.at(0)), levelStep = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (k % kStep == 0) {
      // The aim is the level at the end of the next 32 samples, so the straight steps meet the
      // envelope there.
      const float next = static_cast<float>(env.at(static_cast<double>(k + kStep) / rate));
      levelStep = (next - level) / kStep;
    }
    float x;
    if constexpr (W == Wave::Sine) {
      const double p = phase * 4096.0;
      // Phase stays below 1, so i is at most 4095 and i + 1 still falls inside the table.
      const auto i = static_cast<std::size_t>(p);
      const float f = static_cast<float>(p - static_cast<double>(i));
      x = sine[i] + (sine[i + 1] - sine[i]) * f;
    } else if constexpr (W == Wave::Square) {
      x = phase < v.duty ? 1.0f : -1.0f;
    } else if constexpr (W == Wave::Triangle) {
      // Starts at 1, falls to -1 at half the period and rises again.
      x = static_cast<float>(4 * std::abs(phase - 0.5) - 1);
    } else if constexpr (W == Wave::Saw) {
      x = static_cast<float>(2 * phase - 1);
    } else {
      // Noise with a frequency holds one value for a whole period, which makes it coarser and
      // lower.
      x = s.freq > 0 ? heldNoise : noise.next();
    }
    if (!primed) {
      filtered = x;  // a loop's filter starts settled, so the seam does not click
      primed = true;
    }
    filtered += lp * (x - filtered);
    std::size_t index = first + k;
    if (index >= n) {
      if (!loop) break;
      // In a loop a tail that runs past the end is added at the start, where it is heard on the
      // next time round.
      index %= n;
    }
    // Added, not assigned, so voices and overlapping notes mix.
    out[index] += gain * level * filtered;
    level += levelStep;
    phase += inc;
    if (phase >= 1) {
      // floor takes off several whole periods when the frequency is above the sample rate.
      phase -= std::floor(phase);
      if constexpr (W == Wave::Noise) heldNoise = noise.next();
    }
    // The glide ends with the held part; the release keeps the last pitch.
    if (k < held) inc *= glide;
  }
}

}  // namespace

// Empty lines and comments count towards line numbers but are otherwise skipped. On failure the
// result is empty and error is set.
std::optional<Description> parse(std::string_view text, std::string_view file, std::string& error) {
  Description d;
  Parser p(file, error);
  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack a line end; the text is then used up and the loop stops.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::vector<Token> ts = tokenise(line);
    if (ts.empty()) continue;
    const std::string_view key = ts[0].text;
    // number() moves i past the key and value, so a token still left at i afterwards is one too
    // many.
    std::size_t i = 0;
    double n = 0;
    bool ok = true;
    if (key == "voice") {
      ok = p.voiceLine(lineNo, ts, d);
    } else if (key == "notes") {
      ok = p.notesLine(lineNo, ts, d);
    } else if (key == "loop") {
      d.loop = true;
      if (ts.size() > 1)
        ok = p.fail(lineNo, ts[1].column,
                    "nothing may follow \"loop\", got \"" + std::string(ts[1].text) + "\"");
    } else {
      if (key == "tempo") {
        ok = p.number(lineNo, ts, i, 1, 1000, d.tempo);
      } else if (key == "beats") {
        ok = p.number(lineNo, ts, i, 1, 16, n);
        // A fraction is cut off, so "beats 3.5" means 3.
        d.beats = static_cast<int>(n);
      } else if (key == "bars") {
        ok = p.number(lineNo, ts, i, 1, 64, n);
        d.bars = static_cast<int>(n);
      } else if (key == "length") {
        ok = p.number(lineNo, ts, i, 0.001, 60, d.length);
      } else if (key == "gain") {
        ok = p.number(lineNo, ts, i, 0, 4, d.gain);
      } else {
        ok = p.fail(lineNo, ts[0].column,
                    "expected tempo, beats, bars, length, loop, gain, voice or notes, got \"" +
                        std::string(key) + "\"");
      }
      if (ok && i < ts.size())
        ok = p.fail(
            lineNo, ts[i].column,
            "one value after \"" + std::string(key) + "\", got also \"" + std::string(ts[i].text) + "\"");
    }
    if (!ok) return std::nullopt;
  }
  if (d.voices.empty()) {
    p.fail(lineNo > 0 ? lineNo : 1, 1, "expected at least one \"voice\"");
    return std::nullopt;
  }
  // Checked after the last line, when the number of beats in a bar is final.
  if (!p.checkBars(d)) return std::nullopt;
  return d;
}

// An explicit length wins, then the bars, then the end of the voice that lasts longest, release
// included. Two bars of 4 beats at tempo 120 are 2 * 4 * 0.5 = 4 seconds.
double lengthOf(const Description& d) {
  if (d.length > 0) return d.length;
  const double beat = 60.0 / d.tempo;
  if (d.bars > 0) return d.bars * d.beats * beat;
  double end = 0;
  for (const Voice& v : d.voices) {
    const double sounding = !v.notes.empty() ? v.noteBeats * beat : v.length;
    end = std::max(end, v.at + sounding + v.release);
  }
  return end;
}

std::vector<float> render(const Description& d, int sampleRate) {
  const double length = lengthOf(d);
  std::vector<float> out(static_cast<std::size_t>(std::llround(length * sampleRate)), 0.0f);
  const double beat = 60.0 / d.tempo;
  std::vector<Sounding> soundings;
  for (const Voice& v : d.voices) {
    soundings.clear();
    if (v.notes.empty()) {
      // A voice with neither notes nor a length sounds from its start to the end of the clip.
      soundings.push_back({v.at, v.length > 0 ? v.length : std::max(0.0, length - v.at), v.freq});
    } else {
      // With bars, the notes repeat until the clip ends.
      const double period = v.noteBeats * beat;
      for (double offset = v.at; offset < length; offset += period) {
        for (const Note& n : v.notes) {
          const double start = offset + n.beat * beat;
          // Notes are stored in order of their beat, so the ones after this start too late as
          // well.
          if (start >= length) break;
          soundings.push_back({start, n.beats * beat, n.freq > 0 ? n.freq : v.freq});
        }
        // Without bars the phrase plays once. A period of 0 would never reach the end of the clip.
        if (d.bars == 0 || period <= 0) break;
      }
    }
    // One generator for the whole voice, so repeated noise hits differ from each other while the
    // clip comes out the same on each run.
    Noise noise{v.seed};
    for (const Sounding& s : soundings) {
      switch (v.wave) {
        case Wave::Sine:
          renderSounding<Wave::Sine>(v, s, noise, sampleRate, d.loop, out);
          break;
        case Wave::Square:
          renderSounding<Wave::Square>(v, s, noise, sampleRate, d.loop, out);
          break;
        case Wave::Triangle:
          renderSounding<Wave::Triangle>(v, s, noise, sampleRate, d.loop, out);
          break;
        case Wave::Saw:
          renderSounding<Wave::Saw>(v, s, noise, sampleRate, d.loop, out);
          break;
        case Wave::Noise:
          renderSounding<Wave::Noise>(v, s, noise, sampleRate, d.loop, out);
          break;
      }
    }
  }
  const float gain = static_cast<float>(d.gain);
  // Clamped after mixing, since several voices can add up to more than 1 and the samples are later
  // scaled to 16 bits.
  for (float& s : out) s = std::clamp(s * gain, -1.0f, 1.0f);
  return out;
}

std::map<std::string, Clip> makeClips(const std::filesystem::path& folder, int sampleRate,
                                      std::vector<std::string>& errors) {
  std::map<std::string, Clip> clips;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // The error code form reports a missing folder through ec instead of throwing, and the loop then
  // sees no entries.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".sound") files.push_back(entry.path());
  if (ec) errors.push_back(folder.string() + ": cannot read the sound folder: " + ec.message());
  // Directory order is unspecified; sorting makes the order of the errors repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
      errors.push_back(file.string() + ": cannot be read");
      continue;
    }
    std::string error;
    // Held in a variable because parse() works on views into it.
    const std::string content = text.str();
    if (auto d = parse(content, file.string(), error))
      clips[file.stem().string()] = {render(*d, sampleRate), d->loop};
    else
      errors.push_back(error);
  }
  return clips;
}

}  // namespace mr::synth
