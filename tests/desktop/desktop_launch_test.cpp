// The game as a player starts it: `milkrun` with no arguments opens the window and plays until
// the window is closed; without a display it says so and plays the demo headless.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_binary.h"

extern char** environ;

namespace mr::test {
namespace {

struct Launched {
  pid_t pid = 0;
  std::filesystem::path err;
};

// Starts milkrun with `args` and the environment changed by `env` ("NAME=value" sets, "NAME"
// alone removes). Standard error goes to a file in `dir`.
Launched launch(const ScratchDir& dir, std::vector<std::string> args, const std::vector<std::string>& env) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    bool dropped = false;
    for (const std::string& change : env) {
      std::string name = change.substr(0, change.find('='));
      if (v.rfind(name + "=", 0) == 0) dropped = true;
    }
    if (!dropped) vars.push_back(v);
  }
  for (const std::string& change : env)
    if (change.find('=') != std::string::npos) vars.push_back(change);
  args.insert(args.begin(), MILKRUN_BIN);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  Launched l;
  l.err = dir.path() / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, l.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&l.pid, MILKRUN_BIN, &actions, nullptr, argv.data(), envp.data()) != 0) l.pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return l;
}

// Waits for the process for up to `seconds`; its exit status, or -1 when it is still running.
int waitFor(pid_t pid, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

std::string text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DesktopLaunchTest, WithoutArgumentsTheGamePlaysInAWindowUntilTheWindowCloses) {
  ScratchDir dir;
  Launched game = launch(dir, {"--save-dir", dir.path().string()}, {});
  ASSERT_NE(game.pid, 0);
  // Still playing after a few seconds: the played game does not end by itself.
  EXPECT_EQ(waitFor(game.pid, 3), -1) << text(game.err);
  // The window manager's close (SDL turns a terminate request into the same quit) ends it cleanly.
  ::kill(game.pid, SIGTERM);
  int status = waitFor(game.pid, 10);
  if (status == -1) ::kill(game.pid, SIGKILL), waitFor(game.pid, 5);
  EXPECT_EQ(status, 0) << text(game.err);
  // The player's store was opened and written: the first launch is remembered.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "prefs.sqlite3"));
}

TEST(DesktopLaunchTest, WithoutADisplayTheDemoPlaysHeadless) {
  ScratchDir dir;
  Launched game = launch(dir, {}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  ASSERT_NE(game.pid, 0);
  int status = waitFor(game.pid, 120);
  if (status == -1) ::kill(game.pid, SIGKILL), waitFor(game.pid, 5);
  EXPECT_EQ(status, 0);
  const std::string err = text(game.err);
  EXPECT_EQ(err.find("milkrun: no display"), 0u) << err;
  EXPECT_NE(err.find("the demo ran to the end"), std::string::npos) << err;
}

TEST(DesktopLaunchTest, WithoutOpenGL33TheGameSaysSoInOneLineAndEnds) {
  ScratchDir dir;
  // Mesa offering only OpenGL 3.0, as an old driver would.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--fresh"},
        std::vector<std::string>{"--window", "--fresh", "--script",
                                 dir.write("s.json", R"({"steps": []})").string()}}) {
    Launched game = launch(dir, args, {"MESA_GL_VERSION_OVERRIDE=3.0"});
    ASSERT_NE(game.pid, 0);
    int status = waitFor(game.pid, 60);
    if (status == -1) ::kill(game.pid, SIGKILL), waitFor(game.pid, 5);
    EXPECT_EQ(status, 1) << args[0];
    const std::string err = text(game.err);
    EXPECT_EQ(
        err.rfind("milkrun: the game needs OpenGL 3.3 (core profile), which this display does not offer", 0),
        0u)
        << err;
    EXPECT_EQ(err.find("the game needs OpenGL"), err.rfind("the game needs OpenGL")) << err;
  }
}

}  // namespace
}  // namespace mr::test
