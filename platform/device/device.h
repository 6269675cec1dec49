#pragma once
// The device the game runs on: links, network reachability, vibration, screen and frame rate.
#include <functional>
#include <string>
#include <string_view>

namespace mr {

class Log;
class Notifier;

enum class Reachability { None, Carrier, Local };
const char* reachabilityName(Reachability r);  // "none", "carrier", "local"
bool parseReachability(std::string_view text, Reachability& out);

struct DeviceConfig {
  bool headless = true;
  Reachability network = Reachability::Local;
  int screenWidth = 1280;
  int screenHeight = 720;
  std::string packageId = "com.milkrun.game";
};

class Device {
 public:
  Device(DeviceConfig config, Notifier& notices, Log& log);

  Reachability reachability() const { return network_; }
  void setReachability(Reachability r) { network_ = r; }

  // Opens http, https and store links ("market:", "itms-apps:"), started without a shell; any other
  // link is refused with a logged error. A web link needs a host, a store link the app's id
  // ("id=..." or a path part "id123"). Headless, links are only recorded.
  bool openUrl(std::string_view url);
  static bool isAllowedUrl(std::string_view url);

  void vibrate();
  // At the end of the frame.
  void quit();
  void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

  bool keepScreenOn() const { return keepScreenOn_; }
  void setKeepScreenOn(bool on) { keepScreenOn_ = on; }
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int vSyncCount() const { return vSyncCount_; }
  void setVSyncCount(int count) { vSyncCount_ = count; }
  bool multiTouch() const { return multiTouch_; }
  void setMultiTouch(bool on) { multiTouch_ = on; }

  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }
  void setScreenSize(int width, int height);

  const std::string& packageId() const { return packageId_; }
  bool headless() const { return headless_; }

 private:
  Notifier& notices_;
  Log& log_;
  bool headless_;
  Reachability network_;
  int width_, height_;
  std::string packageId_;
  bool keepScreenOn_ = false;
  int targetFrameRate_ = -1;
  int vSyncCount_ = 1;
  bool multiTouch_ = false;
  std::function<void()> quitHandler_;
};

}  // namespace mr
