#pragma once
// The default analytics service: each event becomes one JSON line ({"time", "name", "params"}),
// appended to a file (analytics.jsonl in the save folder) when the game flushes. A file that cannot
// be written (disk full, a folder that cannot be made) is logged once and never stops the game: the
// events stay queued (at most kMaxPending, the oldest dropped first) and are written at a later
// flush. A flush never leaves half a line in the file.
//
// Trace: an "analytics" line per event ("name", "params") and an "analytics_flush" line per flush
// ("events" written, "pending" still queued, "error" when the file could not be written).
//
// The file never grows past maxFileBytes: before a flush would take it over, it is renamed to
// analytics.jsonl.1 (replacing the one before) and a new file is started. A symbolic link in the
// file's place is not followed: the flush fails (logged) and the events stay queued.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>

#include "platform/analytics/analytics.h"

namespace mr {

struct JsonLinesAnalyticsConfig {
  std::filesystem::path file;  // empty: nothing is written, events are only traced
  bool startAtLaunch = true;
  std::size_t maxFileBytes = 4u * 1024u * 1024u;
};

class JsonLinesAnalytics : public AnalyticsService {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";
  static constexpr std::size_t kMaxPending = 10000;

  explicit JsonLinesAnalytics(App& app, JsonLinesAnalyticsConfig config = {});
  // Writes what is still queued, if the service runs.
  ~JsonLinesAnalytics() override;

  AnalyticsResult customEvent(std::string_view name, const AnalyticsParams& params) override;
  AnalyticsResult flush() override;
  bool initializeOnStartup() const override { return config_.startAtLaunch; }
  void start() override { running_ = true; }
  bool running() const override { return running_; }

  const std::filesystem::path& file() const { return config_.file; }
  void setFile(std::filesystem::path file) { config_.file = std::move(file); }
  std::size_t pending() const { return pending_.size(); }

 private:
  bool write(std::string& error);

  App& app_;
  JsonLinesAnalyticsConfig config_;
  bool running_;
  std::deque<std::string> pending_;  // finished lines, each ending in '\n'
  bool failing_ = false;             // the last write failed (and was logged)
  bool dropping_ = false;            // the queue overflowed (and was logged)
};

}  // namespace mr
