#pragma once
// What a player, the store and the services saw in a run, in a few readable lines: the scenes in
// the order they loaded, each analytics event, the stored keys with their last values, and any
// errors. Fed one trace line at a time, so a run of any length keeps a bounded summary.
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/runner/runner.h"

namespace mr::runner {

class RunSummary {
 public:
  // Lists longer than this keep their first items and count the rest.
  static constexpr std::size_t kMaxItems = 200;

  void add(const json& line);
  void print(std::ostream& out, int status) const;

 private:
  struct Capped {
    std::vector<std::string> items;
    std::size_t more = 0;
    void add(std::string item);
  };
  Capped scenes_, reports_, errors_;
  std::map<std::string, std::string> stored_;  // key: last value
  bool quit_ = false;
};

}  // namespace mr::runner
