// The synthesiser: descriptions read as written, the same samples every time, clear errors, and
// a description for every clip the scenes name.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_config.h"
#include "platform/audio/synth.h"

namespace mr::synth {
namespace {

// Renders sound descriptions to samples and measures them, instead of comparing them with stored
// recordings. Most tests pass a short text to make, which parses and renders it, then check its
// length, its loudness through peak or its frequency through pitchOf. Others render the game's own
// audio folder twice to compare the results, match it against the clips named in the scene files,
// or feed parse faulty text and check the message. Times in seconds become sample positions
// through the one rate set here.
constexpr int kRate = 44100;

std::vector<float> make(const std::string& text) {
  std::string error;
  auto d = parse(text, "test.sound", error);
  EXPECT_TRUE(d) << error;
  // After a parse error the failure is already recorded, and the empty result lets the caller go
  // on to its own checks without reading a missing description.
  return d ? render(*d, kRate) : std::vector<float>();
}

float peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  float p = 0;
  // The end is cut to the number of samples, so the default range covers the whole sound, and an
  // empty sound has a peak of 0.
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(s[i]));
  return p;
}

// Rising zero crossings per second in [from, to) seconds: the pitch of a plain wave.
double pitchOf(const std::vector<float>& s, double from, double to) {
  // The count is divided by the full window even if the samples end sooner, so the window must lie
  // inside the sound. One crossing more or less shifts the result by 1 / (to - from): 2.5 Hz over
  // 0.4 s.
  const auto a = static_cast<std::size_t>(from * kRate), b = static_cast<std::size_t>(to * kRate);
  int crossings = 0;
  for (std::size_t i = a + 1; i < b && i < s.size(); ++i) crossings += s[i - 1] < 0 && s[i] >= 0;
  return crossings / (to - from);
}

TEST(Synth, NotesSoundAtTheirPitchForTheirBeats) {
  // 120 beats a minute: half a second a beat.
  const auto s = make("tempo 120\nvoice sine gain 0.5 attack 0 release 0\nnotes A4 . A5:2\n");
  // A4 takes 0 to 0.5 s, the rest 0.5 to 1 s and the two beats of A5 1 to 2 s. The windows below
  // stay clear of these borders.
  ASSERT_EQ(s.size(), static_cast<std::size_t>(2.0 * kRate));
  EXPECT_NEAR(pitchOf(s, 0.05, 0.45), 440, 5);
  EXPECT_EQ(peak(s, static_cast<std::size_t>(0.52 * kRate), static_cast<std::size_t>(0.98 * kRate)), 0.0f)
      << "the rest is silent";
  EXPECT_NEAR(pitchOf(s, 1.05, 1.95), 880, 5);
  EXPECT_NEAR(peak(s), 0.5, 0.01);
}

TEST(Synth, AGlideRunsFromItsFirstToItsLastFrequency) {
  const auto s = make("voice sine freq 200..800 length 1 attack 0 release 0\n");
  // The frequency moves on within each window, so its average is expected and not the end value. A
  // rise by equal ratios, 200 * 4^t, averages about 215 Hz in the first tenth of a second and 747
  // Hz in the last.
  EXPECT_NEAR(pitchOf(s, 0.0, 0.1), 215, 20);
  EXPECT_NEAR(pitchOf(s, 0.9, 1.0), 750, 50);
}

TEST(Synth, MusicRepeatsItsNotesToFillItsBarsAndLoopsWithoutASeam) {
  const auto s =
      make("tempo 240\nbars 2\nloop\nvoice square gain 0.3 attack 0 release 0.2\nnotes C4 E4 G4 C5\n");
  // Four beats of 0.25 s make a bar of one second, and the four notes fill one bar, so they are
  // played twice. The release adds nothing to the length of a loop.
  ASSERT_EQ(s.size(), static_cast<std::size_t>(2.0 * kRate)) << "two bars of four quarter seconds";
  // The second bar is the first again, and the release of the last note comes round to the
  // start, as it sounds into the second bar.
  const std::size_t bar = kRate;
  for (std::size_t i = 0; i < bar; i += 7) ASSERT_EQ(s[i], s[i + bar]) << i;
  const auto once =
      make("tempo 240\nbars 2\nvoice square gain 0.3 attack 0 release 0.2\nnotes C4 E4 G4 C5\n");
  // Sample 100 is about 2 ms in, well within the 0.2 s release that the loop carries over from its
  // last note.
  EXPECT_NE(s[100], once[100]) << "without loop the start has no tail";
}

TEST(Synth, AnEnvelopeRisesFallsAndDiesAway) {
  const auto s = make("voice sine freq 1000 length 0.5 attack 0.1 decay 0.1 sustain 0.5 release 0.2\n");
  // Without loop the release comes after the length: 0.5 + 0.2 s. The product is rounded because
  // 0.7 has no exact binary form, and cutting a value just under 30870 would lose a sample.
  ASSERT_EQ(s.size(), static_cast<std::size_t>(std::lround(0.7 * kRate)));
  auto window = [&](double t) {
    // 10 ms hold ten periods of the 1000 Hz wave, so the peak of a window follows the envelope and
    // not the phase of the wave.
    return peak(s, static_cast<std::size_t>(t * kRate), static_cast<std::size_t>((t + 0.01) * kRate));
  };
  EXPECT_LT(window(0.0), 0.15);
  EXPECT_NEAR(window(0.1), 1.0, 0.05);
  EXPECT_NEAR(window(0.3), 0.5, 0.05);
  // Halfway through the release, from 0.5 at 0.5 s to 0 at 0.7 s, the level is 0.25; at 0.69 s it
  // is 0.025.
  EXPECT_NEAR(window(0.6), 0.25, 0.05);
  EXPECT_LT(window(0.69), 0.03);
}

TEST(Synth, TheSameDescriptionGivesTheSameSamples) {
  std::vector<std::string> errors;
  const auto folder = game::assetsFolder() / "audio";
  const auto first = makeClips(folder, kRate, errors);
  const auto second = makeClips(folder, kRate, errors);
  EXPECT_TRUE(errors.empty());
  // With no clips at all the comparison loop would pass without checking anything.
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.size(), second.size());
  for (const auto& [name, clip] : first) {
    ASSERT_TRUE(second.count(name));
    EXPECT_EQ(clip.samples, second.at(name).samples) << name;
  }
  // Noise, too, is the same each time, and differs by its seed.
  EXPECT_EQ(make("voice noise length 0.1\n"), make("voice noise length 0.1\n"));
  EXPECT_NE(make("voice noise length 0.1 seed 7\n"), make("voice noise length 0.1 seed 8\n"));
}

// Every clip a scene names has a description that makes sound, no louder than full scale and
// no longer than the scene says the clip is.
TEST(Synth, EveryClipTheScenesNameIsDescribed) {
  std::vector<std::string> errors;
  const auto clips = makeClips(game::assetsFolder() / "audio", kRate, errors);
  for (const auto& e : errors) ADD_FAILURE() << e;
  std::set<std::string> named;
  for (const auto& entry : std::filesystem::directory_iterator(game::sceneFolder())) {
    std::ifstream in(entry.path());
    const auto scene = nlohmann::json::parse(in);
    // Every AudioSource anywhere in the object tree.
    std::vector<const nlohmann::json*> open{&scene};
    while (!open.empty()) {
      const nlohmann::json& j = *open.back();
      open.pop_back();
      if (j.is_object() && j.value("type", "") == "AudioSource" && j.contains("fields")) {
        const auto& f = j["fields"];
        const std::string name = f.value("clip", "");
        named.insert(name);
        auto it = clips.find(name);
        if (it == clips.end()) {
          // Not fatal, so one run reports every missing description.
          ADD_FAILURE() << entry.path().filename() << " names clip \"" << name << "\" with no description";
        } else {
          EXPECT_GT(peak(it->second.samples), 0.05f) << name;
          const double length = f.value("clipLength", 0.0);
          // A missing or zero clipLength states no limit. Otherwise 1 s, for example, allows at
          // most 44100 samples.
          if (length > 0) {
            EXPECT_LE(it->second.samples.size(), length * kRate) << name << " outlasts its clipLength";
          }
        }
      }
      if (j.is_structured())
        for (const auto& child : j) open.push_back(&child);
    }
  }
  // Guards against a walk that finds few sources or none and so has nothing to fail on. Names are
  // counted once however many scenes use them.
  EXPECT_GE(named.size(), 11u);
}

TEST(Synth, AMalformedDescriptionIsOneErrorNamingTheFileAndThePlace) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"voice sine freq abc\n", "f.sound:1:17: expected a frequency in Hz"},
      {"tempo 120\nvoice organ\n", "f.sound:2:7: expected a wave (sine, square, triangle, saw or noise)"},
      {"voice sine\nnotes C4 H4\n", "f.sound:2:10: expected a note (a pitch such as C4, F#5 or Bb3"},
      {"voice sine\nnotes C4 | D4\n", "f.sound:2:10: bar line after 1 beats, not on a bar of 4"},
      {"notes C4\n", "f.sound:1:1: \"notes\" before any \"voice\""},
      {"tempo\nvoice sine\n",
       "f.sound:1:6: expected a number from 1 to 1000 after \"tempo\", got the end of the line"},
      {"voice sine sustain 2\n", "f.sound:1:20: expected a number from 0 to 1 after \"sustain\", got \"2\""},
      {"voice sine loud 2\n", "f.sound:1:12: expected a voice setting"},
      {"tempo 100 120\nvoice sine\n", "f.sound:1:11: one value after \"tempo\""},
      {"voice sine\nnotes C4:x\n", "f.sound:2:10: expected a length in beats after \":\""},
      {"# nothing but a comment\n", "f.sound:1:1: expected at least one \"voice\""},
      {"speed 3\n",
       "f.sound:1:1: expected tempo, beats, bars, length, loop, gain, voice or notes, got \"speed\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.text, "f.sound", error)) << c.text;
    // rfind from position 0 tests for a prefix, so a case may leave out the end of a long message.
    // Lines and columns count from 1: in the first case "abc" starts at column 17, and a value
    // missing after "tempo" is placed at column 6, just past the word.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "for " << c.text << "got: " << error;
  }
}

}  // namespace
}  // namespace mr::synth
