#pragma once
// milkrun started beside a desktop test in its own window, with keys and the pointer sent to that
// window by xdotool as a player's would be, and the trace it wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_binary.h"

extern char** environ;

namespace mr::test {

inline void sleepFor(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A shell command's standard output, without the last newline.
inline std::string output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

inline bool haveXdotool() {
  return std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

// milkrun started beside the test, its window found and given the keyboard.
class Game {
 public:
  Game(const ScratchDir& dir, std::vector<std::string> args) : err_(dir.path() / "stderr.txt") {
    args.insert(args.begin(), MILKRUN_BIN);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, MILKRUN_BIN, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!pid_) return;
    window_ =
        output("timeout 30 xdotool search --sync --pid " + std::to_string(pid_) + " 2>/dev/null | head -n 1");
    if (!window_.empty()) xdo("windowfocus --sync " + window_);
  }
  ~Game() {
    if (pid_ && status_ == -1) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool open() const { return pid_ && !window_.empty(); }
  // Its window's X id, for xdotool.
  const std::string& window() const { return window_; }
  // Keys go to the window that has the focus: the game's.
  void xdo(const std::string& what) { std::system(("xdotool " + what + " >/dev/null 2>&1").c_str()); }
  void key(const std::string& k) { xdo("key " + k); }
  // The pointer at a point of the window (its pixels, from the top left).
  void pointTo(int x, int y) {
    xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
  }
  void click(int x, int y) {
    pointTo(x, y);
    xdo("click 1");
  }
  void down(const std::string& k) { xdo("keydown " + k); }
  void up(const std::string& k) { xdo("keyup " + k); }
  // Its exit status, or -1 when it has not ended within `seconds`.
  int wait(double seconds) {
    if (status_ != -1) return status_;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_)
        return status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      sleepFor(0.05);
    } while (std::chrono::steady_clock::now() < end);
    return -1;
  }
  void quit() { ::kill(pid_, SIGTERM); }  // as closing the window does
  bool running() { return status_ == -1 && wait(0) == -1; }
  std::string err() const {
    std::ifstream in(err_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path err_;
  pid_t pid_ = 0;
  int status_ = -1;
  std::string window_;
};

inline std::vector<nlohmann::json> traceOf(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.front() == '{') out.push_back(nlohmann::json::parse(line));
  return out;
}

#define NEED_XDOTOOL()                                                       \
  if (!haveXdotool()) {                                                      \
    if (std::getenv("CI")) FAIL() << "xdotool is missing (./scripts/setup)"; \
    GTEST_SKIP() << "xdotool is not installed";                              \
  }

// Waits until the script has written `file` (its marker that the game is ready for the next key).
inline bool waitFor(Game& game, const std::filesystem::path& file, double seconds = 120) {
  for (int i = 0; i < seconds * 10 && !std::filesystem::exists(file) && game.running(); ++i) sleepFor(0.1);
  sleepFor(0.3);  // the file is whole
  return std::filesystem::exists(file);
}

}  // namespace mr::test
