/*
 * Runs the program in a child with its own mount namespace, so that mounts made for a test, such
 * as a read-only folder, affect that child alone. Paths and arguments are built before the fork;
 * the child then makes its mounts private, calls prepare, redirects its output and starts the
 * program. When the set-up fails, the reason travels through isolation.txt with exit status 125,
 * and the caller gets status -1 and that text.
 */
#include "tests/support/isolated_run.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace mr::test {

bool canIsolateMounts() {
  return geteuid() == 0;
}

std::string remountReadOnly(const std::string& dir) {
  // A plain bind mount ignores the read-only flag, so the folder is first bound onto itself and
  // then remounted with it.
  if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    return "cannot remount " + dir + " read-only: " + std::strerror(errno);
  return {};
}

RunResult runIsolated(const ScratchDir& dir, const std::vector<std::string>& args,
                      const std::function<std::string()>& prepare) {
  const std::string errPath = (dir.path() / "stderr.txt").string();
  const std::string tracePath = (dir.path() / "trace.jsonl").string();
  const std::string whyPath = (dir.path() / "isolation.txt").string();
  std::vector<std::string> all{MILKRUN_BIN};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  RunResult r;
  const pid_t pid = fork();
  if (pid < 0) {
    r.err = std::string("fork: ") + std::strerror(errno);
    return r;
  }
  if (pid == 0) {
    const auto giveUp = [&](const std::string& why) {
      const int fd = open(whyPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0 && write(fd, why.data(), why.size()) < 0) _exit(124);
      _exit(125);
    };
    if (unshare(CLONE_NEWNS) != 0) giveUp(std::string("unshare: ") + std::strerror(errno));
    // A new namespace can still share mount events with its parent, so this must come before
    // prepare.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      giveUp(std::string("making the mounts private: ") + std::strerror(errno));
    if (std::string why = prepare(); !why.empty()) giveUp(why);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = open(tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || out < 0 || dup2(err, 2) < 0 || dup2(out, 1) < 0) _exit(126);
    execv(MILKRUN_BIN, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by signal 9 gives 128 + 9 = 137, as in a shell.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (r.status == 125) {
    std::ifstream why(whyPath);
    std::stringstream ss;
    ss << why.rdbuf();
    r.status = -1;
    r.err = ss.str();
    return r;
  }
  readRunOutput(r, errPath, tracePath);
  return r;
}

}  // namespace mr::test
