#include "platform/device/device.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/notice.h"
#include "platform/log/log.h"

extern char** environ;

namespace mr {

const char* reachabilityName(Reachability r) {
  switch (r) {
    case Reachability::None:
      return "none";
    case Reachability::Carrier:
      return "carrier";
    case Reachability::Local:
      return "local";
  }
  return "none";
}

bool parseReachability(std::string_view text, Reachability& out) {
  for (Reachability r : {Reachability::None, Reachability::Carrier, Reachability::Local}) {
    if (text == reachabilityName(r)) {
      out = r;
      return true;
    }
  }
  return false;
}

Device::Device(DeviceConfig config, Notifier& notices, Log& log)
    : notices_(notices),
      log_(log),
      headless_(config.headless),
      network_(config.network),
      width_(config.screenWidth),
      height_(config.screenHeight),
      packageId_(std::move(config.packageId)) {}

namespace {

// The value of query parameter `name` in `url` ("" when absent).
std::string_view queryValue(std::string_view url, std::string_view name) {
  const auto q = url.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = url.substr(q + 1);
  if (const auto hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
      return pair.substr(name.size() + 1);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

// "//host[:port]/..." with a host that is there (after any "user@").
bool hasHost(std::string_view rest) {
  if (rest.size() < 3 || rest.substr(0, 2) != "//") return false;
  std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') return authority.size() > 2;  // [IPv6]
  return !authority.substr(0, authority.find(':')).empty();
}

// A store link names the app: "id=..." in its query, or a path part "id" followed by digits.
bool hasStoreId(std::string_view url) {
  if (!queryValue(url, "id").empty()) return true;
  const std::string_view path = url.substr(0, url.find_first_of("?#"));
  for (std::size_t at = path.find("/id"); at != std::string_view::npos; at = path.find("/id", at + 1)) {
    std::size_t digits = 0;
    while (at + 3 + digits < path.size() && std::isdigit(static_cast<unsigned char>(path[at + 3 + digits])))
      ++digits;
    if (digits > 0 && (at + 3 + digits == path.size() || path[at + 3 + digits] == '/')) return true;
  }
  return false;
}

}  // namespace

bool Device::isAllowedUrl(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme;
  for (char c : url.substr(0, colon))
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest = url.substr(colon + 1);
  // Control characters and spaces never belong in a link we hand on.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  if (scheme == "http" || scheme == "https") return hasHost(rest);
  if (scheme == "market" || scheme == "itms-apps" || scheme == "itms-appss") return hasStoreId(rest);
  return false;
}

namespace {
// The full path of `program` on PATH, or "".
std::string findOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view p(path);
  while (!p.empty()) {
    auto colon = p.find(':');
    std::string dir(p.substr(0, colon));
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
    if (colon == std::string_view::npos) break;
    p.remove_prefix(colon + 1);
  }
  return {};
}
}  // namespace

bool Device::openUrl(std::string_view url) {
  if (!isAllowedUrl(url)) {
    log_.error("refusing to open link \"" + std::string(url) +
               "\": only http, https and store links are opened");
    return false;
  }
  notices_.emit("open_url", {{"url", std::string(url)}});
  if (headless_) return true;
  const std::string opener = findOnPath("xdg-open");
  if (opener.empty()) {
    log_.info("no xdg-open on this machine; link not opened: " + std::string(url));
    return false;
  }
  // Started directly, without a shell, so the link is one argument whatever it contains. The game
  // does not wait for the browser: a short-lived middle process starts xdg-open and ends at once,
  // is reaped here, and leaves xdg-open to the system, so no finished opener lingers as a zombie.
  std::string arg(url);
  std::vector<char*> argv{const_cast<char*>("xdg-open"), arg.data(), nullptr};
  const pid_t middle = ::fork();
  if (middle < 0) {
    log_.error("could not start xdg-open for " + arg);
    return false;
  }
  if (middle == 0) {
    // Only async-signal-safe calls between fork and exec: other threads may hold locks.
    const pid_t opener_pid = ::fork();
    if (opener_pid == 0) {
      ::execve(opener.c_str(), argv.data(), environ);
      ::_exit(127);
    }
    ::_exit(opener_pid < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    log_.error("could not start xdg-open for " + arg);
    return false;
  }
  return true;
}

void Device::vibrate() {
  notices_.emit("vibrate");
}

void Device::quit() {
  if (quitHandler_) quitHandler_();
}

void Device::setScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    log_.error("screen size must be positive, got " + std::to_string(width) + " x " + std::to_string(height));
    return;
  }
  width_ = width;
  height_ = height;
}

}  // namespace mr
