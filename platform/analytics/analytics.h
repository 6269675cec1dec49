#pragma once
// The analytics service: named custom events carrying a text-to-text dictionary, a flush that sends
// what is queued now, and the project's setting that says whether the service starts by itself at
// launch. Called from the main loop only.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/app.h"

namespace mr {

using AnalyticsParams = std::map<std::string, std::string>;

enum class AnalyticsResult {
  Ok,
  NotRunning,   // kept, and sent once the service runs
  InvalidName,  // dropped
  SinkFailed,   // kept, and tried again at the next flush
};
const char* analyticsResultName(
    AnalyticsResult result);  // "ok", "not_running", "invalid_name", "sink_failed"

class AnalyticsService : public Facility {
 public:
  // The app's service. When none was installed it is the JSON-lines one writing no file (the game's
  // front ends install one that writes to the save folder).
  static AnalyticsService& of(App& app);
  // Puts `service` in place; refused (false, error logged) when the app already has one.
  static bool install(App& app, std::unique_ptr<AnalyticsService> service);

  // Queues one event. A report made while the service is not running is kept all the same.
  virtual AnalyticsResult customEvent(std::string_view name, const AnalyticsParams& params) = 0;
  // Sends everything queued now.
  virtual AnalyticsResult flush() = 0;
  // The project setting: the service starts by itself when the app launches.
  virtual bool initializeOnStartup() const = 0;
  // Starts a service that does not start at launch; nothing when it runs already.
  virtual void start() = 0;
  virtual bool running() const = 0;
};

}  // namespace mr
