#pragma once
// Runs the built milkrun binary on a script and collects its status, standard error and trace.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/scratch_dir.h"

namespace mr::test {

struct RunResult {
  int status = -1;
  std::string err;
  std::string out;  // standard output as text (the trace when no --trace is given)
  std::vector<nlohmann::json> trace;
  // Trace lines of one type.
  std::vector<nlohmann::json> lines(const std::string& type) const;
};

// `args` are put after the binary; the script is written to the scratch folder first.
RunResult runScript(const ScratchDir& dir, const std::string& script,
                    const std::vector<std::string>& args = {"--fresh"});
RunResult runArgs(const ScratchDir& dir, const std::vector<std::string>& args);
// Fills `r` with a finished run's standard error and the trace lines it wrote to `tracePath`.
void readRunOutput(RunResult& r, const std::filesystem::path& errPath,
                   const std::filesystem::path& tracePath);

}  // namespace mr::test
