#include "tests/support/scratch_dir.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace mr::test {

ScratchDir::ScratchDir() {
  // mkdtemp picks a name nobody has and makes the folder in one go.
  std::string pattern = (std::filesystem::temp_directory_path() / "milkrun-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder under " + pattern);
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path ScratchDir::write(const std::string& name, const std::string& text) const {
  auto p = path_ / name;
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

const ScratchDir& processScratchDir() {
  static const ScratchDir dir;
  return dir;
}

}  // namespace mr::test
