/*
 * Runs the binary as a child process and turns what it leaves behind into a RunResult. Both output
 * streams go to files in the scratch folder, so the parent can simply wait for the child to end
 * before reading. runScript adds the script file and its flags, runArgs spawns and waits, and
 * readRunOutput loads the files.
 */
#include "tests/support/run_binary.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace mr::test {

std::vector<nlohmann::json> RunResult::lines(const std::string& type) const {
  std::vector<nlohmann::json> found;
  for (const auto& l : trace)
    if (l.value("type", "") == type) found.push_back(l);
  return found;
}

RunResult runArgs(const ScratchDir& dir, const std::vector<std::string>& args) {
  auto errPath = dir.path() / "stderr.txt";
  auto tracePath = dir.path() / "trace.jsonl";
  // A folder can serve several runs: without this, a failed spawn would report the previous run's
  // trace.
  std::filesystem::remove(tracePath);
  std::vector<std::string> all{MILKRUN_BIN};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must not change until the spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  RunResult r;
  if (posix_spawn(&pid, MILKRUN_BIN, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is reported as a shell does: signal 11 gives 139. A failed spawn leaves
    // the status at -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  readRunOutput(r, errPath, tracePath);
  return r;
}

void readRunOutput(RunResult& r, const std::filesystem::path& errPath,
                   const std::filesystem::path& tracePath) {
  std::ifstream e(errPath);
  std::stringstream ss;
  ss << e.rdbuf();
  r.err = ss.str();
  std::ifstream t(tracePath);
  for (std::string line; std::getline(t, line);) {
    r.out += line + "\n";
    // Other lines go to `out` alone; one that opens with a brace but is not valid JSON throws.
    if (!line.empty() && line.front() == '{') r.trace.push_back(nlohmann::json::parse(line));
  }
}

RunResult runScript(const ScratchDir& dir, const std::string& script, const std::vector<std::string>& args) {
  auto path = dir.write("script.json", script);
  std::vector<std::string> all{"--headless", "--script", path.string()};
  all.insert(all.end(), args.begin(), args.end());
  return runArgs(dir, all);
}

}  // namespace mr::test
