/*
 * Sorts trace lines by their "type" into capped lists, a map and a flag, then prints them as an
 * indented report. Other types, and log lines whose level is not "error", leave no mark. Top-level
 * fields are read through text(), which gives an empty string for a missing key. The status passed
 * to print() only picks the opening words; the rest comes from what add() gathered.
 */
#include "app/runner/summary.h"

#include "platform/scene_io/json_text.h"

namespace mr::runner {

namespace {

std::string plain(const json& v) {
  return v.is_string() ? validUtf8(v.get_ref<const std::string&>()) : dumpLine(v);
}

std::string text(const json& line, const char* key) {
  auto it = line.find(key);
  return it != line.end() ? plain(*it) : std::string();
}

}  // namespace

void RunSummary::Capped::add(std::string item) {
  if (items.size() < kMaxItems)
    items.push_back(std::move(item));
  else
    ++more;
}

void RunSummary::add(const json& line) {
  const std::string type = text(line, "type");
  if (type == "scene") {
    scenes_.add(text(line, "name"));
  } else if (type == "analytics") {
    std::string report = text(line, "event");
    if (auto params = line.find("params"); params != line.end() && params->is_object())
      for (auto it = params->begin(); it != params->end(); ++it)
        report += " " + validUtf8(it.key()) + " = \"" + plain(it.value()) + "\"";
    reports_.add(report);
  } else if (type == "prefs") {
    // Keys are few (the game's own); a store full of strange keys is still cut at kMaxItems.
    const std::string key = text(line, "key");
    // At 200 keys, one already held still takes its new value, while a new one is dropped
    // uncounted, so the printed number of keys stops at 200.
    if (stored_.size() < kMaxItems || stored_.count(key)) stored_[key] = text(line, "value");
  } else if (type == "log" && text(line, "level") == "error") {
    errors_.add(text(line, "text"));
  } else if (type == "quit") {
    quit_ = true;
  }
}

void RunSummary::print(std::ostream& out, int status) const {
  const auto more = [&](const Capped& c) {
    if (c.more > 0) out << " (and " << c.more << " more)";
  };
  out << "milkrun: " << (status == 0 ? "the demo ran to the end" : "the run stopped early")
      << (quit_ ? ", and the game quit" : "") << "\n";
  out << "  scenes:";
  for (std::size_t i = 0; i < scenes_.items.size(); ++i) out << (i ? " -> " : " ") << scenes_.items[i];
  more(scenes_);
  out << "\n  analytics events (" << reports_.items.size() + reports_.more << "):\n";
  for (const auto& e : reports_.items) out << "    " << e << "\n";
  if (reports_.more > 0) out << "    ... and " << reports_.more << " more\n";
  out << "  stored keys (" << stored_.size() << "):";
  // Starts past the limit of 96 so that the first key opens a fresh indented line. An item is
  // never split: one too long for any line gets its own.
  std::size_t column = 100;
  for (const auto& [key, value] : stored_) {
    const std::string item = " " + key + "=" + value;
    if (column + item.size() > 96) {
      out << "\n   ";
      column = 3;
    }
    out << item;
    column += item.size();
  }
  out << "\n";
  for (const auto& e : errors_.items) out << "  error: " << e << "\n";
  if (errors_.more > 0) out << "  ... and " << errors_.more << " more errors\n";
}

}  // namespace mr::runner
