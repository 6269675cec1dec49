// Fuzzing the script reader and the runner: any text as a script. It is refused (status 2) or run
// against the game with a fresh in-memory store, at most 150 frames, the trace thrown
// away. Neither may crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/runner/runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                            ("milkrun-script-fuzz-" + std::to_string(::getpid()) + ".json");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  mr::runner::Options options;
  options.script = file;
  options.trace = "/dev/null";
  options.fresh = true;
  options.maxFrames = 150;
  std::ostringstream err;
  mr::runner::Runner runner(options, err);
  if (runner.load()) runner.run();
  return 0;
}
