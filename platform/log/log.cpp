/*
 * Keeps the latest log lines in a bounded queue and passes each line written on to standard error,
 * when echo is on, and to the sinks.
 */
#include "platform/log/log.h"

#include <algorithm>
#include <cstdio>

namespace mr {

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void Log::write(LogLevel level, std::string_view text) {
  lines_.push_back({level, std::string(text)});
  if (lines_.size() > kKeptLines) lines_.pop_front();
  // A string_view need not end in a null, so the length is given to fprintf.
  if (echo_)
    std::fprintf(stderr, "[%s] %.*s\n", logLevelName(level), static_cast<int>(text.size()), text.data());
  // Index loop: a sink may add another sink while it runs.
  for (std::size_t i = 0; i < sinks_.size(); ++i) sinks_[i].second(level, text);
}

// Ids count up from 1 and are not reused, so an old id cannot remove a later sink.
int Log::addSink(Sink sink) {
  sinks_.emplace_back(nextSinkId_, std::move(sink));
  return nextSinkId_++;
}

void Log::removeSink(int id) {
  std::erase_if(sinks_, [id](const auto& s) { return s.first == id; });
}

bool Log::contains(LogLevel level, std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    return l.level == level && l.text.find(fragment) != std::string::npos;
  });
}

}  // namespace mr
