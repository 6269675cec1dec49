/*
 * Queues analytics events in memory as finished JSON lines and appends them to a file in one
 * batch. customEvent() builds a line and puts it in pending_ whether or not the service runs;
 * flush() and the destructor go through write(), which joins the lines and hands them to
 * appendWhole(). The queue is emptied after a successful write, so a failed batch stays for the
 * next try. failing_ and dropping_ keep a lasting problem from being logged at every call, and a
 * successful flush resets both.
 */
#include "platform/analytics/json_lines_analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include <nlohmann/json.hpp>

namespace mr {

namespace {

// UTC wall-clock time with milliseconds: "2026-03-01T12:00:00.250Z".
std::string utcNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  // The part below a whole second: 1250 ms since the epoch leaves 250, printed as ".250Z", and 7
  // is padded to ".007Z".
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out(buf, n);
  char ms[8];
  std::snprintf(ms, sizeof ms, ".%03dZ", static_cast<int>(millis));
  return out + ms;
}

std::string errnoText(int err) {
  return std::system_category().message(err);
}

// O_APPEND puts each write at the file's current end. O_NOFOLLOW makes the open fail with ELOOP
// when the last part of the path is a symbolic link, which appendWhole() reports in its own words.
int openForAppend(const std::filesystem::path& file) {
  return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
}

// Appends `text` to `file` whole or not at all: a write that stops part way is cut back off. A file
// that would grow past `maxBytes` is first renamed to `file`.1 (one old file is kept).
bool appendWhole(const std::filesystem::path& file, const std::string& text, std::size_t maxBytes,
                 std::string& error) {
  // A folder that cannot be made is not reported here; the open below then fails and supplies the
  // error.
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  int fd = openForAppend(file);
  if (fd < 0) {
    const int err = errno;
    error = "cannot open " + file.string() + ": " + (err == ELOOP ? "it is a symbolic link" : errnoText(err));
    return false;
  }
  struct stat st {};
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // With a limit of 1000, a file of 900 bytes is renamed before 200 more are added. An empty file
  // is not renamed, so a text larger than the limit still goes out in one piece.
  if (regular && st.st_size > 0 && static_cast<std::size_t>(st.st_size) + text.size() > maxBytes) {
    const std::filesystem::path old = file.string() + ".1";
    if (std::rename(file.c_str(), old.c_str()) != 0) {
      error = "cannot rename " + file.string() + " to " + old.string() + ": " + errnoText(errno);
      ::close(fd);
      return false;
    }
    ::close(fd);
    // The old descriptor stays with the renamed file, so the path must be opened again, and
    // measured again for the cut-back below.
    fd = openForAppend(file);
    if (fd < 0) {
      error = "cannot open " + file.string() + ": " + errnoText(errno);
      return false;
    }
    regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  }
  std::size_t done = 0;
  // write() may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // from `done`.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot write " + file.string() + ": " + errnoText(errno);
      break;
    }
    if (n == 0) {
      error = "cannot write " + file.string() + ": nothing was written";
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  const bool ok = done == text.size();
  // st.st_size is still the length from before the first write, so cutting to it removes the part
  // that got in.
  if (!ok && done > 0 && regular && ::ftruncate(fd, st.st_size) != 0)
    error += "; a part line may be left at its end";
  ::close(fd);
  return ok;
}

}  // namespace

const char* analyticsResultName(AnalyticsResult result) {
  switch (result) {
    case AnalyticsResult::Ok:
      return "ok";
    case AnalyticsResult::NotRunning:
      return "not_running";
    case AnalyticsResult::InvalidName:
      return "invalid_name";
    case AnalyticsResult::SinkFailed:
      return "sink_failed";
  }
  return "?";
}

AnalyticsService& AnalyticsService::of(App& app) {
  if (AnalyticsService* s = app.facility<AnalyticsService>()) return *s;
  return app.addFacility<AnalyticsService>(std::make_unique<JsonLinesAnalytics>(app));
}

// Must come before the first of() call, which puts the default service in place and so causes a
// refusal here.
bool AnalyticsService::install(App& app, std::unique_ptr<AnalyticsService> service) {
  if (!service) return false;
  if (app.facility<AnalyticsService>()) {
    app.log().error(
        "analytics: the app already has an analytics service; the one installed later is not used");
    return false;
  }
  app.addFacility<AnalyticsService>(std::move(service));
  return true;
}

// running_ reads config_, not the moved-from parameter; this relies on config_ being declared
// before running_.
JsonLinesAnalytics::JsonLinesAnalytics(App& app, JsonLinesAnalyticsConfig config)
    : app_(app), config_(std::move(config)), running_(config_.startAtLaunch) {}

JsonLinesAnalytics::~JsonLinesAnalytics() {
  if (!running_ || pending_.empty() || config_.file.empty()) return;
  std::string error;
  if (!write(error) && !failing_)
    app_.log().error("analytics: " + error + "; " + std::to_string(pending_.size()) +
                     " events were not written");
}

AnalyticsResult JsonLinesAnalytics::customEvent(std::string_view name, const AnalyticsParams& params) {
  if (name.empty()) {
    app_.log().error("analytics: an event without a name was dropped");
    return AnalyticsResult::InvalidName;
  }
  nlohmann::json line = nlohmann::json::object();
  line["time"] = utcNow();
  line["name"] = std::string(name);
  line["params"] = nlohmann::json::object();
  Value::Map traced;
  for (const auto& [k, v] : params) {
    line["params"][k] = v;
    traced.emplace_back(k, v);
  }
  // With 10000 lines waiting, the oldest goes before the new one is added, so the queue stays at
  // 10000.
  if (pending_.size() >= kMaxPending) {
    if (!dropping_)
      app_.log().warning("analytics: more than " + std::to_string(kMaxPending) +
                         " events are waiting to be written; the oldest are dropped");
    dropping_ = true;
    pending_.pop_front();
  }
  // Texts that are not valid UTF-8 are written with replacement characters instead of failing.
  pending_.push_back(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  app_.notices().emit("analytics", {{"event", std::string(name)}, {"params", std::move(traced)}});
  return running_ ? AnalyticsResult::Ok : AnalyticsResult::NotRunning;
}

AnalyticsResult JsonLinesAnalytics::flush() {
  if (!running_) {
    app_.notices().emit("analytics_flush",
                        {{"events", 0}, {"pending", static_cast<std::int64_t>(pending_.size())}});
    return AnalyticsResult::NotRunning;
  }
  const auto count = static_cast<std::int64_t>(pending_.size());
  std::string error;
  if (!write(error)) {
    if (!failing_)
      app_.log().error("analytics: " + error + "; the events are kept and written at a later flush");
    failing_ = true;
    app_.notices().emit("analytics_flush", {{"events", 0}, {"pending", count}, {"error", error}});
    return AnalyticsResult::SinkFailed;
  }
  if (failing_) app_.log().info("analytics: " + config_.file.string() + " is written again");
  failing_ = false;
  dropping_ = false;
  app_.notices().emit("analytics_flush", {{"events", count}, {"pending", 0}});
  return AnalyticsResult::Ok;
}

// Without a file the queue is just cleared and that counts as success, so flush() then returns Ok.
bool JsonLinesAnalytics::write(std::string& error) {
  if (pending_.empty()) return true;
  if (!config_.file.empty()) {
    std::string text;
    for (const std::string& l : pending_) text += l;
    if (!appendWhole(config_.file, text, config_.maxFileBytes, error)) return false;
  }
  pending_.clear();
  return true;
}

}  // namespace mr
