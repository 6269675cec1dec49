#pragma once
// Plain text log lines with a level. The app owns one Log; tests and the trace read it through sinks.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mr {

enum class LogLevel { Info, Warning, Error };

const char* logLevelName(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }
  void write(LogLevel level, std::string_view text);

  // Sinks see every line as it is written; the returned id removes the sink again.
  int addSink(Sink sink);
  void removeSink(int id);

  // Echo lines to standard error (the desktop and the plain command line do; the headless runner does not).
  void setEcho(bool echo) { echo_ = echo; }

  // The most recent lines (at most kKeptLines), oldest first.
  static constexpr std::size_t kKeptLines = 4096;
  const std::deque<LogLine>& lines() const { return lines_; }
  bool contains(LogLevel level, std::string_view fragment) const;
  void clear() { lines_.clear(); }

 private:
  std::deque<LogLine> lines_;
  std::vector<std::pair<int, Sink>> sinks_;
  int nextSinkId_ = 1;
  bool echo_ = false;
};

}  // namespace mr
