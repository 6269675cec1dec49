#pragma once
// A fresh folder of its own under the system temp folder for one test, removed again with
// everything in it.
#include <filesystem>
#include <string>

namespace mr::test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes `text` to the file `name` in the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// The one scratch folder of this test process, made at its first use and removed when the process
// ends: for a file that must keep one path for the whole process, such as a device file named in
// the environment before the device is first opened.
const ScratchDir& processScratchDir();

}  // namespace mr::test
