#pragma once
// Frame times of a desktop run: the game's logic, the drawing (with the swap) and the whole
// frame, summed up as median, 95th percentile and worst.
#include <string>
#include <vector>

namespace mr::desktop {

class FrameStats {
 public:
  void add(double logicMs, double drawMs, double frameMs);
  // What the latest frame drew: mesh instances and draw calls (their most in one frame is kept).
  void noteDrawn(int meshes, int drawCalls);
  void noteWarm(double ms) { warmMs_ = ms; }
  std::size_t frames() const { return frame_.size(); }
  // {"frames": N, "logic_ms": {"median": .., "p95": .., "worst": ..}, "draw_ms": {..}, "frame_ms": {..},
  //  "first_frame_ms": F, "warm_ms": W, "most_meshes": M, "most_draw_calls": D}
  // (the first frame's whole time, and how long building the drawing's programs took at start)
  std::string json() const;
  // The last `n` whole-frame times, oldest first (the overlay's graph).
  const std::vector<float>& recent() const { return recent_; }

 private:
  std::vector<double> logic_, draw_, frame_;
  std::vector<float> recent_;
  int meshes_ = 0, drawCalls_ = 0;
  double warmMs_ = 0;
};

}  // namespace mr::desktop
