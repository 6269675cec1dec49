#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context, its event pump, the clock
// and screenshots. The window itself handles closing, resizing and F11 (fullscreen); every other
// event goes to the handlers added with addEventHandler(), in the order they were added, until
// one of them takes it. F1 is only noted (overlayToggled()): the debug overlay is the caller's.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace mr {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  std::string title = "milkrun";
};

// Where the input facility takes the window's events (keys, mouse, pads, text).
class WindowEventHandler {
 public:
  virtual ~WindowEventHandler() = default;
  // True when the event was used up and the handlers after this one should not see it.
  virtual bool handleEvent(const SDL_Event& event) = 0;
};

// An image read back from the window: rows top-down, 8-bit RGB.
struct Image8 {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

class Window {
 public:
  // Whether a display server is named in the environment (DISPLAY, WAYLAND_DISPLAY, or an SDL
  // video driver chosen by hand).
  static bool displayNamed();
  // Opens the window; null with `error` set (one line) when it cannot. `noDisplay` tells why:
  // true when there is no display to open a window on, false when the display has no OpenGL 3.3.
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error, bool& noDisplay);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles the events that came in since the last call.
  void pumpEvents();
  bool closeRequested() const { return closeRequested_; }
  // True once per F1 press since the last call.
  bool overlayToggled();
  // `first`: before the handlers already added (the debug overlay takes what it wants before the
  // game sees it).
  void addEventHandler(WindowEventHandler* handler, bool first = false);
  void removeEventHandler(WindowEventHandler* handler);

  // The drawable size in pixels: the window's size as the display has it (read again on every
  // window event and after F11), which is not the screen's when a request for full screen was
  // not acted on.
  int width() const { return width_; }
  int height() const { return height_; }
  bool fullscreen() const { return fullscreen_; }
  void setFullscreen(bool on);

  void swap();
  // Seconds since the window opened, from the high-resolution clock.
  double seconds() const;
  Image8 readPixels() const;
  // Writes what was last drawn as a PNG; false with `error` set when the file cannot be written.
  bool screenshot(const std::filesystem::path& file, std::string& error) const;

  // For the debug overlay's backend: the SDL_Window* and the SDL_GLContext.
  void* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }

 private:
  Window() = default;
  void readSize();
  void coverScreen();
  void* window_ = nullptr;
  void* context_ = nullptr;
  bool closeRequested_ = false;
  bool overlayToggled_ = false;
  bool fullscreen_ = false;
  int windowedWidth_ = 0, windowedHeight_ = 0;  // the size to go back to from full screen
  int windowedX_ = 0, windowedY_ = 0;           // and the place
  int width_ = 1, height_ = 1;
  std::uint64_t start_ = 0;
  std::vector<WindowEventHandler*> handlers_;
};

bool writePng(const std::filesystem::path& file, const Image8& image, std::string& error);

}  // namespace mr
