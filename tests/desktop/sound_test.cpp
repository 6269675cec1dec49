// The game in a window is heard: the menu music reaches the sound device (SDL's "disk" driver
// writes what it plays to a file), and the sound's own lines stay out of the trace, which is
// the headless one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/run_binary.h"

namespace mr::test {
namespace {

TEST(WindowSound, TheMenuMusicIsHeardInTheWindow) {
  ScratchDir dir;
  const auto device = dir.path() / "device.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
  const auto script = dir.write("menu.json", R"({"start": {"prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 1}},
    "steps": [{"frames": 60}, {"expect": {"audio": {"object": "MainMenuMusic", "audible": true}}}]})");
  RunResult r = runArgs(dir, {"--window", "--fresh", "--script", script.string()});
  ::unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(" clips made in "), std::string::npos) << r.err;
  for (const auto& line : r.lines("log"))
    EXPECT_EQ(line["text"].get<std::string>().rfind("Sound:", 0), std::string::npos);

  std::ifstream in(device, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(bytes.size(), 8192u) << "the device played";
  int loudest = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto s = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8));
    loudest = std::max(loudest, std::abs(int{s}));
  }
  EXPECT_GT(loudest, 1000) << "and what it played was the music, not silence";
}

}  // namespace
}  // namespace mr::test
