#include "platform/device/device.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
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
  if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//";
  return scheme == "market" || scheme == "itms-apps" || scheme == "itms-appss";
}

namespace {
bool findOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view p(path);
  while (!p.empty()) {
    auto colon = p.find(':');
    std::string dir(p.substr(0, colon));
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    p.remove_prefix(colon + 1);
  }
  return false;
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
  if (!findOnPath("xdg-open")) {
    log_.info("no xdg-open on this machine; link not opened: " + std::string(url));
    return false;
  }
  // Started directly, without a shell, so the link is one argument whatever it contains.
  std::string arg(url);
  std::vector<char*> argv{const_cast<char*>("xdg-open"), arg.data(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    log_.error("could not start xdg-open for " + arg);
    return false;
  }
  // Reap it in the background of the OS: we do not wait for the browser.
  int status = 0;
  ::waitpid(pid, &status, WNOHANG);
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
