#pragma once
// A play recorded as a runner script (milkrun --record FILE): the start (the stored keys the game
// began with), then what the player did as input steps, each after the frames that ran before it
// with the frame times that were used, so that `milkrun --headless --fresh --script FILE` plays it
// again to the same scene loads, analytics and stored keys.
//
// The file is opened before the play starts, so a recording that cannot be written is said at
// once; it is written as the play goes (whole steps, flushed) and closed at the end.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/runner.h"
#include "platform/input/input.h"

namespace mr::desktop {

class Recorder {
 public:
  // Null with `error` set (one line, naming the file) when it cannot be written.
  static std::unique_ptr<Recorder> open(const std::filesystem::path& file, std::string& error);

  // The head: what the game starts from. Once, before the first frame.
  void begin(const Store& store, std::uint32_t seed);
  // A frame that ran for this long.
  void frame(double seconds);
  // Something the player did, after the frames so far.
  void step(const runner::json& step);
  // The player's input as a step; null when it leaves nothing to replay.
  static runner::json stepFor(const InputDone& done, World& world);
  // Writes the last frames and closes the file; false with `error` set when a write failed.
  bool finish(std::string& error);

 private:
  Recorder() = default;
  void writeFrames();
  void write(const std::string& text);

  std::filesystem::path file_;
  std::ofstream out_;
  std::vector<double> pending_;
  std::uint64_t frame_ = 0;
  bool begun_ = false, failed_ = false, finished_ = false;
};

}  // namespace mr::desktop
