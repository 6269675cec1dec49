/*
 * Collects logic, draw and whole-frame times for an entire run and turns them into one line of
 * JSON. Adding a frame only appends; sorting waits until json() is called, so measuring costs a
 * frame little. The float copy of the latest frame times is kept apart and capped, for a live
 * graph.
 */
#include "app/desktop/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mr::desktop {

namespace {
constexpr std::size_t kRecent = 240;

// Works on its own copy: sorting the kept vector would lose the frame order, and json() reads its
// front as the first frame.
std::string summary(std::vector<double> v) {
  double median = 0, p95 = 0, worst = 0;
  if (!v.empty()) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
      // Nearest rank: for 50 values, 0.95 gives ceil(47.5) - 1, index 47.
      std::size_t i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
      return v[std::min(i, v.size() - 1)];
    };
    median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    p95 = at(0.95);
    worst = v.back();
  }
  char buf[160];
  std::snprintf(buf, sizeof buf, "{\"median\": %.3f, \"p95\": %.3f, \"worst\": %.3f}", median, p95, worst);
  return buf;
}
std::string number(double ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", ms);
  return buf;
}
}  // namespace

void FrameStats::add(double logicMs, double drawMs, double frameMs) {
  logic_.push_back(logicMs);
  draw_.push_back(drawMs);
  frame_.push_back(frameMs);
  if (recent_.size() == kRecent) recent_.erase(recent_.begin());
  recent_.push_back(static_cast<float>(frameMs));
}

void FrameStats::noteDrawn(int meshes, int drawCalls) {
  meshes_ = std::max(meshes_, meshes);
  drawCalls_ = std::max(drawCalls_, drawCalls);
}

std::string FrameStats::json() const {
  return "{\"frames\": " + std::to_string(frame_.size()) + ", \"logic_ms\": " + summary(logic_) +
         ", \"draw_ms\": " + summary(draw_) + ", \"frame_ms\": " + summary(frame_) +
         ", \"first_frame_ms\": " + number(frame_.empty() ? 0.0 : frame_.front()) +
         ", \"warm_ms\": " + number(warmMs_) + ", \"most_meshes\": " + std::to_string(meshes_) +
         ", \"most_draw_calls\": " + std::to_string(drawCalls_) + "}";
}

}  // namespace mr::desktop
