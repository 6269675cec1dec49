#pragma once
// Scripts run in a window, and their screenshots as a test reads them: the pixels of a PNG the
// screenshot step wrote, and the share of a region's pixels that pass a colour test.
#include <stb/stb_image.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_binary.h"

namespace mr::test {

struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  struct Px {
    int r, g, b;
  };
  Px at(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // The share of pixels in [x0, x1) x [y0, y1) (fractions of the image) for which `pred` holds.
  double share(double x0, double y0, double x1, double y1, const std::function<bool(Px)>& pred) const {
    int n = 0, hit = 0;
    for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); y += 2)
      for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); x += 2, ++n)
        if (pred(at(x, y))) ++hit;
    return n ? static_cast<double>(hit) / n : 0;
  }
};

inline Shot load(const std::filesystem::path& file) {
  Shot s;
  int channels = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &s.width, &s.height, &channels, 3);
  if (!data) return s;
  s.rgb.assign(data, data + static_cast<std::size_t>(s.width) * s.height * 3);
  stbi_image_free(data);
  return s;
}

inline bool sky(Shot::Px p) {
  return p.b > 150 && p.b > p.r + 20 && p.b >= p.g;
}
// The milk van's blue rear doors.
inline bool vanBlue(Shot::Px p) {
  return p.b > 150 && p.r < 70 && p.b > p.g + 70;
}
inline bool magenta(Shot::Px p) {
  return p.r > 120 && p.b > 120 && p.g < 60;
}

// The script in a window: `args` follow "--window --script FILE".
inline RunResult runWindowed(const ScratchDir& dir, const std::string& script,
                             std::vector<std::string> args) {
  auto path = dir.write("script.json", script);
  args.insert(args.begin(), {"--window", "--script", path.string()});
  return runArgs(dir, args);
}

}  // namespace mr::test
