#pragma once
// Questions tests ask of a run's trace lines (nlohmann json or ordered_json alike).
#include <cstddef>
#include <string>
#include <vector>

namespace mr::test {

// Lines of `type` whose fields include every field of `with`, each compared whole.
template <class Json>
std::size_t countLines(const std::vector<Json>& lines, const std::string& type, const Json& with) {
  std::size_t n = 0;
  for (const Json& line : lines) {
    if (line["type"] != type) continue;
    bool all = true;
    for (auto it = with.begin(); it != with.end() && all; ++it)
      all = line.contains(it.key()) && line[it.key()] == it.value();
    n += all;
  }
  return n;
}

// The reason of the first failed step, empty when none failed.
template <class Json>
std::string firstFailure(const std::vector<Json>& lines) {
  for (const Json& line : lines)
    if (line["type"] == "step_failed") return line["reason"].template get<std::string>();
  return {};
}

}  // namespace mr::test
